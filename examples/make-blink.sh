#!/bin/sh
# Rebuilds blink.hex from blink.c. Needs gcc-avr, avr-libc and binutils-avr.
set -eu
cd "$(dirname "$0")"
avr-gcc -mmcu=atmega8 -Os -DF_CPU=1000000UL -o blink.elf blink.c
avr-objcopy -O ihex -R .eeprom blink.elf blink.hex
rm blink.elf
