#pragma once

#include "files/ProgramImage.h"
#include "ops/ProgramAndVerify.h"
#include "session/OperationList.h"

#include <QByteArray>
#include <optional>
#include <vector>

// What an operation list writes and compares, loaded and checked before any port is opened:
// one image per operation (empty for reads and immediates).
struct PlanInputs
{
    std::vector<vetorbyte> images;
    std::vector<QByteArray> sha256; // of each operation's file as it was read; empty for none
    // A serial number's bytes, written on their own: right after the image of the operation
    // that writes its memory, or, when none does (-1), in a step of their own after the list.
    struct Serial
    {
        Operation::Memory memory = Operation::Memory::Flash;
        int afterOperation = -1;
        PlacedBytes bytes;
        quint64 number = 0; // for the messages: where its bytes are, and which number it was
        int address = 0;
        int size = 0;
    };
    std::optional<Serial> serial;
};
