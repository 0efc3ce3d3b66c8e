#pragma once

#include "Plan.h"
#include "files/ProgramImage.h"
#include "ops/ProgramAndVerify.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Clock;
class Link;
class QTextStream;
class TerminalWindow;
struct OpResult;
struct VerbCall;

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

// Loads every file the plan writes or compares. Returns 0, or the exit code after saying
// what is wrong; a file that cannot be read throws its own error.
int loadPlanInputs(const Plan &plan, QTextStream &err, PlanInputs &inputs);

// One chip session: the link on an opened port, the window its operations talk through,
// the clock they wait on and where texts and data go.
struct PlanSession
{
    Link &link;
    TerminalWindow &window;
    Clock &clock;
    QTextStream &out;
    QTextStream &err;
    // An operation's end as an exit code, its cause said (ChipSession::finish).
    std::function<int(const OpResult &)> finish;
    // A failure's cause (said as `line` when that is given), and what to check after it
    // (ChipSession::failure, ChipSession::advise).
    std::function<void(const QString &cause, const QString &line)> failure;
    std::function<void(const QString &text)> advise;
    // For a production run's table and progress: the chip that answered, and each step as it
    // starts ("erase", "flash:w").
    std::function<void(const QString &chip, const QString &signature)> onChip = {};
    std::function<void(const QString &operation)> onOperation = {};
    // For the production log: each write to flash or EEPROM, as the pass after its last write
    // read it back (empty when no pass read every byte).
    std::function<void(Operation::Memory memory, const std::map<int, quint8> &bytes)> onReadBack =
        {};
};

// Runs the plan's operations against the chip of one session, in order, with at most one
// erase; returns the exit code of the first that fails, or 0.
int runPlan(const Plan &plan, const PlanInputs &inputs, PlanSession &session);

// zir with an operation list and no verb.
int operationListVerb(const VerbCall &call);
