#pragma once

#include "lists/PlanInputs.h"
#include "production/ProductionRun.h"
#include "session/ExitCode.h"
#include "session/Plan.h"
#include "session/ZirEnvironment.h"

#include <QString>
#include <QStringList>
#include <map>

struct SerialNumbering;

// Where the serial number goes: the first write of its memory; -1 when none writes it.
int serialOperation(const Plan &plan, const SerialNumbering &numbering);
// The plan's chip's flash or EEPROM size.
int memorySize(const Plan &plan, bool eeprom);

// A memory's bytes as the passes after the run's writes read them back, for the log.
struct ReadBackLog
{
    std::map<int, quint8> bytes;
    bool written = false;
    bool complete = true; // every write to it ended with a pass over all its bytes

    void add(const std::map<int, quint8> &read);
    // Empty where the memory was not written, or not all of it was read back.
    QString crc32() const;
};

// What one chip's run left: its exit code, what it said, the cause and advice it reported,
// and its memories as read back after the last write (flash, EEPROM).
struct ChipRun
{
    int code = Failed;
    QString said;
    QString cause;
    QStringList advice;
    ReadBackLog readBack[2];
};

// One chip of a production run, as a sequence of steps: the serial number placed in its
// image, the operation list run on the chip (connect and check the part, the one erase, each
// operation, the read-back), and the outcome its log row and the table show.
class Batch
{
public:
    Batch(const ProductionOptions &options, const Plan &plan, const PlanInputs &inputs,
          const ZirEnvironment &environment, int inputAt)
        : options_(options), plan_(plan), inputs_(inputs), environment_(environment),
          inputAt_(inputAt)
    {
        if (options.serial)
            serialAt_ = serialOperation(plan, *options.serial);
    }

    PortOutcome runChip(const ChipRound &round) const;

    // The round's serial number merged into the inputs; false with the outcome failed.
    bool placeSerial(quint64 serial, const Plan &plan, PlanInputs &inputs,
                     PortOutcome &outcome) const;
    // The operation list on the round's chip, its steps told to the outcome as they come.
    ChipRun runList(const ChipRound &round, const Plan &plan, const PlanInputs &inputs,
                    PortOutcome &outcome) const;
    // What the run says for the table, the log row and the JSON progress.
    static void settle(const ChipRun &run, const Plan &plan, const PlanInputs &inputs,
                       PortOutcome &outcome);

private:
    const ProductionOptions &options_;
    const Plan &plan_;
    const PlanInputs &inputs_;
    const ZirEnvironment &environment_;
    int inputAt_; // the operation whose file the log names, -1 for none
    int serialAt_ = -1;
};
