#include "ChipProbe.h"

#include "DeviceAccess.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Target codes whose instructions the probe borrows: every four-byte chip enters programming
// mode with AC 53 00 00; the AT89S51/52 and the AT89S8253 read their signatures in two forms.
constexpr int kAvrCode = 7;
constexpr int kAt89s5xCode = 3;
constexpr int kAt89s8253Code = 5;

void lookOnce(Link &link, ProbeLook &look)
{
    ProgrammingState &state = link.state();
    state.targetCode = kAvrCode;
    link.EnterProgrammingMode();
    look.family =
        look.transcript.empty() ? ChipFamily::None : familyAnswering(look.transcript.back());
    look.signature = {};
    look.chip = nullptr;
    if (look.family == ChipFamily::None)
        return;
    const std::initializer_list<int> avr = {kAvrCode}, at89s = {kAt89s5xCode, kAt89s8253Code};
    for (int code : look.family == ChipFamily::Avr ? avr : at89s) {
        state.targetCode = code;
        look.signature = readSignatureBytes(link);
        look.chip = chipBySignature(look.signature);
        if (look.chip)
            return;
    }
}

} // namespace

int ProbeResult::looksAnswered() const
{
    int answered = 0;
    for (const ProbeLook &look : looks)
        answered += look.chip ? 1 : 0;
    return answered;
}

const ProbeLook *ProbeResult::firstAnswer() const
{
    for (const ProbeLook &look : looks)
        if (look.chip)
            return &look;
    return nullptr;
}

std::vector<Transcript> ProbeResult::transcripts() const
{
    std::vector<Transcript> all;
    for (const ProbeLook &look : looks)
        all.push_back(look.transcript);
    return all;
}

ProbeResult probeChip(Link &link, WindowSeam &window, bool sayResult)
{
    ProbeResult result;
    ProgrammingState &state = link.state();
    // A press of "C" left over from an earlier run does not stop a look; a signal still does,
    // as the events set the flag again.
    state.cancel = false;
    if (sayResult)
        window.setStatusText(0, QString());
    window.processEvents();
    if (!requirePort(link, window))
        return result;
    const int targetCode = state.targetCode;
    const TimingState timing = state.timing;
    int foundAtUs = 0;
    const bool held = whilePortHolds(link, window, [&] {
        for (int i = 0; i < kProbeLooks && !state.cancel; ++i) {
            ProbeLook look;
            const TranscriptScope recording(link, look.transcript);
            state.timing.halfClockUs = foundAtUs > 0 ? foundAtUs : timing.halfClockUs;
            for (;;) {
                lookOnce(link, look);
                if (look.chip || foundAtUs > 0 || !link.SlowDown() || state.cancel)
                    break;
            }
            if (look.chip && foundAtUs == 0)
                foundAtUs = state.timing.halfClockUs;
            result.looks.push_back(std::move(look));
        }
        link.ReleaseLines();
    });
    state.targetCode = targetCode;
    state.timing = timing;
    if (!held || state.cancel) {
        result.end = held ? OpEnd::Cancelled : OpEnd::PortLost;
        return result;
    }
    const KnownChip *first = result.looks.front().chip;
    const bool agree = first && std::all_of(result.looks.begin(), result.looks.end(),
                                            [&](const ProbeLook &l) { return l.chip == first; });
    result.chip = agree ? first : nullptr;
    result.end = agree ? OpEnd::Succeeded : OpEnd::NoAnswer;
    if (sayResult)
        window.setStatusText(0, str(agree ? S::ConnectionOk : S::CommError));
    return result;
}
