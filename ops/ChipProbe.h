#pragma once

#include "LinkDiagnosis.h"
#include "OpResult.h"
#include "SignatureBytes.h"
#include "link/Transcript.h"

#include <vector>

class Link;
class WindowSeam;

// One look at the chip: Programming Enable from idle lines, climbing the slow-down ladder
// until a known chip answers, and what came back.
struct ProbeLook
{
    Transcript transcript;                // every instruction, as it went over the wire
    ChipFamily family = ChipFamily::None; // the family that answered, at the last rung tried
    SignatureBytes signature;             // read when a family answered
    const KnownChip *chip = nullptr;      // the chip that signature names
};

struct ProbeResult
{
    OpEnd end = OpEnd::Stopped; // Succeeded when the same chip answered every look
    std::vector<ProbeLook> looks;
    const KnownChip *chip = nullptr; // the chip of every look, when they agree

    int looksAnswered() const;
    // The first look a known chip answered, or nullptr.
    const ProbeLook *firstAnswer() const;
    std::vector<Transcript> transcripts() const;
};

constexpr int kProbeLooks = 3;

// Finds the chip without being told which: three looks, each sending Programming Enable
// (AC 53 00 00), deciding the family from its answer and sending only that family's signature
// read. A look that finds no chip climbs the slow-down ladder; once a look has found one, the
// next look at the same rung only. Sends nothing that writes, and leaves the programming state
// as it found it. Panel 0 ends "Conexão OK" when the looks agree on a chip, else "Erro de
// comunicação"; with `sayResult` false (a probe that explains a failure already said) it is
// left as it was.
ProbeResult probeChip(Link &link, WindowSeam &window, bool sayResult = true);
