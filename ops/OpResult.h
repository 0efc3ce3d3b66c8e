#pragma once

#include <QtGlobal>
#include <map>
#include <vector>

// How a device operation ended, for callers that act on it (zir's exit code); the window
// shows the same ends as status texts and boxes.
enum class OpEnd {
    Stopped,   // refused or given up before the chip was touched (dialog, file, no port)
    NoAnswer,  // the connection check failed
    PortLost,  // a driver call on the lines failed midway
    Failed,    // the chip does not hold what was written (verify, a write not taken)
    Cancelled, // the cancel flag ended it
    Succeeded,
};

// A byte where the chip and the file disagree.
struct ByteMismatch
{
    int address;
    quint8 expected; // the file's
    quint8 actual;   // the chip's
};

struct OpResult
{
    OpEnd end = OpEnd::Stopped;
    int bytesDone = 0;    // bytes handled by the byte loop
    int differences = 0;  // "Comparar"
    int bitsReadZero = 0; // "Comparar": bits the chip holds at 0 where the file has 1
    int bitsReadOne = 0;  // and at 1 where the file has 0
    // The verify failure of a programming run; the first ten differences of a comparison.
    std::vector<ByteMismatch> mismatches;
    // A programming run that succeeded: every byte it wrote, by address, as one pass after
    // its last write read it back; empty when no pass read them all (Rápida).
    std::map<int, quint8> readBack;
};
