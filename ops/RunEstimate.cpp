#include "RunEstimate.h"

#include "link/Link.h"
#include "link/ProgrammingState.h"

#include <algorithm>

namespace {

// The sleeps the operations make, as they make them.
constexpr double kEntryS = 0.100 + 0.070; // lines idle, then after Programming Enable
constexpr double kSignatureS = 0.070;
constexpr double kReleaseS = 0.070;
constexpr double kEraseS = 0.500;
constexpr double kBitsWriteS = 2 * 0.050; // a lock or fuse write: up to two, each with its wait
constexpr int kRapidaVerifies = 15;
constexpr quint8 kDiferencial = 1;
constexpr quint8 kRapida = 2;

} // namespace

RunEstimate::RunEstimate(const Link &link, const LineCosts &costs)
    : link_(link), time_(costs, link.state().timing.halfClockUs, link.quickLines().settleSeconds())
{
}

// An operation's time: programming mode entered and the chip's answer checked, what it does
// in between, the lines released.
template <typename Passes> double RunEstimate::session(Passes passes)
{
    enter();
    connect();
    passes();
    release();
    const double seconds = time_.seconds();
    time_.add(-seconds);
    return seconds;
}

void RunEstimate::enter()
{
    time_.forgetMosi();
    time_.instruction(instructionsFor(link_.state().targetCode).enable, 0, 0, false);
    time_.add(kEntryS);
}

void RunEstimate::connect()
{
    const Instruction &signature = instructionsFor(link_.state().targetCode).signature;
    if (signature.length == 0)
        return;
    time_.instruction(signature, 0, 0, true);
    time_.add(kSignatureS);
}

void RunEstimate::release()
{
    time_.forgetMosi();
    time_.add(kReleaseS);
}

double RunEstimate::erase()
{
    return session([this] {
        time_.instruction(instructionsFor(link_.state().targetCode).chipErase, 0, 0, false);
        time_.add(kEraseS);
    });
}

double RunEstimate::program(const vetorbyte &image)
{
    return session([&] {
        const ProgrammingState &state = link_.state();
        if (state.mode == kDiferencial)
            diferencialPass(image);
        else if (state.targetCode == 7)
            megaFlashPasses(image);
        else if (link_.codePages())
            codePagePasses(image);
        else
            byteByBytePass(image);
    });
}

double RunEstimate::read(int bytes)
{
    return session([&] { readPass(bytes); });
}

double RunEstimate::bits(bool write)
{
    return session([&] {
        // Two instructions of the chip's frame: a read and a check, or a write and its
        // read-back.
        for (int i = 0; i < 2; ++i)
            time_.instruction(instructionsFor(link_.state().targetCode).read, 0, 0, true);
        if (write)
            time_.add(kBitsWriteS);
    });
}

// Every byte read once, in pages where the link has page mode.
void RunEstimate::readPass(int bytes)
{
    const TargetInstructions &target = instructionsFor(link_.state().targetCode);
    if (link_.codePages()) {
        for (int start = 0; start < bytes; start += Link::kCodePageBytes) {
            time_.instruction(target.codePageRead, start, 0, false);
            for (int i = 0; i < Link::kCodePageBytes; ++i)
                time_.add(time_.byte(0x00, true));
        }
        return;
    }
    for (int i = 0; i < bytes; ++i)
        time_.instruction(target.read, i, 0, true);
}

// Into the page buffer, a page write and its delay each time a page is full, then the lines
// released and a pass that reads every byte back (Rápida: the first ones).
void RunEstimate::megaFlashPasses(const vetorbyte &image)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const int n = int(image.size());
    const int pageBytes = std::max(2, state.flashPageWords * 2);
    for (int i = 0; i < n; ++i)
        time_.instruction(target.write, i, image[size_t(i)], false);
    if (n % 2 != 0)
        time_.instruction(target.write, n, 0xFF, false);
    const int pages = (n + n % 2 + pageBytes - 1) / pageBytes;
    for (int page = 0; page < pages; ++page) {
        time_.instruction(target.pageWrite, page * pageBytes, 0, false);
        time_.add(state.timing.writeDelayMs / 1000.0);
    }
    time_.instruction(target.write, 0, image.empty() ? 0xFF : image[0], false);
    release();
    enter();
    readPass(state.mode == kRapida ? std::min(n, kRapidaVerifies) : n);
}

// Each page's bytes no faster than one per write delay and the write delay after the last,
// then the pages read back (Rápida: the first bytes only).
void RunEstimate::codePagePasses(const vetorbyte &image)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const int n = int(image.size());
    const double gap = state.timing.writeDelayMs / 1000.0;
    for (int start = 0; start < n; start += Link::kCodePageBytes) {
        time_.instruction(target.codePageWrite, start, 0, false);
        for (int i = 0; i < Link::kCodePageBytes; ++i) {
            const int at = start + i;
            time_.add(std::max(gap, time_.byte(at < n ? image[size_t(at)] : 0xFF, false)));
        }
        time_.add(gap);
    }
    readPass(state.mode == kRapida ? std::min(n, kRapidaVerifies) : n);
}

// Each byte written, its write delay, and read back (Rápida: the first ones).
void RunEstimate::byteByBytePass(const vetorbyte &image)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const double delay =
        (target.writeWait == WriteWait::MegaEepromDelay ? state.timing.megaEepromWriteDelayMs
                                                        : state.timing.writeDelayMs) /
        1000.0;
    for (int i = 0; i < int(image.size()); ++i) {
        time_.instruction(target.write, i, image[size_t(i)], false);
        time_.add(delay);
        if (state.mode != kRapida || i < kRapidaVerifies)
            time_.instruction(target.read, i, 0, true);
    }
}

// Every byte read; as the chip's contents are not known yet, every one counted as written
// and read back too: the longest the pass can take.
void RunEstimate::diferencialPass(const vetorbyte &image)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    enter();
    for (int i = 0; i < int(image.size()); ++i) {
        time_.instruction(target.read, i, 0, true);
        time_.instruction(target.write, i, image[size_t(i)], false);
        time_.add(state.timing.writeDelayMs / 1000.0);
        time_.instruction(target.read, i, 0, true);
    }
}
