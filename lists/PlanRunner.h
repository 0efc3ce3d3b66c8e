#pragma once

#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "lists/PlanInputs.h"
#include "session/Narration.h"
#include "session/Plan.h"
#include "session/PlanSession.h"

// One plan's run on one session: the part check, the one erase, then each operation.
class PlanRunner
{
public:
    PlanRunner(const Plan &plan, const PlanInputs &inputs, PlanSession &session)
        : plan_(plan), inputs_(inputs), s_(session), state_(session.link.state()),
          narration_(session.link, session.clock, session.err)
    {
    }

    // The whole run: the part check, then each operation, with the one erase before the first
    // write (or, with -e and nothing to write, at the end). 0 or the first failure's exit code.
    int run();

    // Its steps, each on its own.
    bool eraseWanted() const;
    int erase();
    int runOperation(size_t index);
    int checkSerialFits();
    int writeSerialAlone();
    int writeMemory(const Operation &operation, const vetorbyte &image,
                    const PlacedBytes &placed = {});
    int readMemory(const Operation &operation);
    int verifyMemory(const Operation &operation, const vetorbyte &image);
    int writeByte(const Operation &operation, quint8 value);
    int readByte(const Operation &operation, quint8 &value);
    int verifyByte(const Operation &operation, quint8 expected);
    int differences(const OpResult &result, bool flash);
    void select(Operation::Memory memory);
    void step(const QString &name);

private:
    const Plan &plan_;
    const PlanInputs &inputs_;
    PlanSession &s_;
    ProgrammingState &state_;
    Narration narration_;
    bool signatureHidden_ = false;
};
