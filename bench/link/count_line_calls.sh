#!/bin/sh
# Driver calls per bit of SpiTransfer through SerialPortLines, on a pseudo-terminal.
# Usage: count_line_calls.sh path/to/bench_line_calls [transfers]
set -eu
bench=$1
n=${2:-1000}
count() {
    strace -f -c -e trace=ioctl "$bench" "$1" 2>&1 >/dev/null | awk '$NF == "ioctl" { print $4 }'
}
base=$(count 0)
full=$(count "$n")
echo "ioctl calls: $base with 0 transfers, $full with $n transfers"
echo "per bit: $(echo "($full - $base) / ($n * 8)" | bc -l)"
