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
// How late an adapter's CTS comes after the rising edge's call, in line calls, until the port
// has been measured: a lag of two round trips, the rising edge's own call one of them, as on the
// adapters modelled here.
constexpr double kUnmeasuredSettleCalls = 1;

} // namespace

RunEstimate::RunEstimate(const Link &link, const LineCosts &costs)
    : link_(link), time_(costs, link.state().timing.halfClockUs,
                         link.readsPatiently() ? kUnmeasuredSettleCalls * costs.lineCallS
                                               : link.quickLines().settleSeconds())
{
    if (link.streaming())
        time_.overStream();
}

void RunEstimate::firstAnswers(const vetorbyte *content)
{
    if (!link_.readsPatiently())
        return;
    int patient = 1;
    if (content) {
        const auto changing =
            std::find_if(content->begin(), content->end(), QuickLines::showsLateness);
        // Nothing to measure by: every answer of the operation is read patiently.
        if (changing == content->end()) {
            time_.setSettle(QuickLines::kLongestLagS);
            return;
        }
        patient = int(changing - content->begin()) + 1;
    }
    time_.add(patient * 8 * QuickLines::kLongestLagS);
    time_.instruction(instructionsFor(link_.state().targetCode).read, 0, 0, true);
}

// An operation's time: programming mode entered and the chip's answer checked, what it does
// in between, the lines released.
template <typename Passes> double RunEstimate::session(Passes passes)
{
    enter();
    connect();
    passes();
    release();
    return time_.take();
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

double RunEstimate::program(const vetorbyte &image, const PlacedBytes &placed)
{
    return session([&] {
        firstAnswers(&image);
        const ProgrammingState &state = link_.state();
        if (state.mode == kDiferencial)
            diferencialPass(image, placed);
        else if (state.targetCode == 7)
            megaFlashPasses(image, placed);
        else if (link_.codePages())
            codePagePasses(image, placed);
        else
            byteByBytePass(image, placed);
    });
}

double RunEstimate::read(int bytes, const vetorbyte *content)
{
    return session([&] {
        firstAnswers(content);
        readPass(bytes);
    });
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
        for (int start = 0; start < bytes; start += Link::kCodePageBytes)
            time_.pageRead(target.codePageRead, start, Link::kCodePageBytes);
        return;
    }
    time_.reads(target.read, 0, bytes, link_.readBatch());
}

void RunEstimate::byteReads(int address, int count)
{
    const Instruction &read = instructionsFor(link_.state().targetCode).read;
    for (int i = 0; i < count; ++i)
        time_.instruction(read, address + i, 0, true);
}

// The instruction and the write delay the byte's memory takes.
void RunEstimate::byteWrite(int address, quint8 value)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    time_.instruction(target.write, address, value, false);
    // A write delay of 0 (the AT89S8252's until a run has raised it) is shorter than any byte
    // write: on the ladder the first read-back fails, and its step adds the delay kept from
    // then on. A patient read-back comes after the write has ended.
    const int leastMs = link_.readsPatiently() ? 0 : Link::kSlowDownWriteMs;
    const int delayMs = target.writeWait == WriteWait::MegaEepromDelay
                            ? state.timing.megaEepromWriteDelayMs
                            : std::max(state.timing.writeDelayMs, leastMs);
    time_.add(delayMs / 1000.0);
}

// Into the page buffer, a page write and its delay each time a page is full; each page the
// placed bytes touch, loaded whole and written; then the lines released, and a pass that reads
// every byte back (Rápida: the first image bytes, and the placed bytes).
void RunEstimate::megaFlashPasses(const vetorbyte &image, const PlacedBytes &placed)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const double delay = state.timing.writeDelayMs / 1000.0;
    const int n = int(image.size());
    const int pageBytes = std::max(2, state.flashPageWords * 2);
    for (int i = 0; i < n; ++i)
        time_.instruction(target.write, i, image[size_t(i)], false);
    if (n % 2 != 0)
        time_.instruction(target.write, n, 0xFF, false);
    const int pages = (n + n % 2 + pageBytes - 1) / pageBytes;
    for (int page = 0; page < pages; ++page) {
        time_.instruction(target.pageWrite, page * pageBytes, 0, false);
        time_.add(delay);
    }
    if (n > 0)
        time_.instruction(target.write, 0, image[0], false);
    const int placedEnd = placed.address + int(placed.bytes.size());
    for (int start = placed.address / pageBytes * pageBytes; start < placedEnd;
         start += pageBytes) {
        for (int i = 0; i < pageBytes; ++i) {
            const int at = start + i - placed.address;
            const bool mine = at >= 0 && at < int(placed.bytes.size());
            time_.instruction(target.write, start + i, mine ? placed.bytes[size_t(at)] : 0xFF,
                              false);
        }
        time_.instruction(target.pageWrite, start, 0, false);
        time_.add(delay);
    }
    release();
    enter();
    readPass(state.mode == kRapida ? std::min(n, kRapidaVerifies) : n);
    byteReads(placed.address, int(placed.bytes.size()));
}

// Each page's bytes no faster than one per write delay and the write delay after the last,
// the placed bytes each written and read back, then the pages read back (Rápida: the first
// bytes only) and the placed bytes once more.
void RunEstimate::codePagePasses(const vetorbyte &image, const PlacedBytes &placed)
{
    const ProgrammingState &state = link_.state();
    const TargetInstructions &target = instructionsFor(state.targetCode);
    const int n = int(image.size());
    const double gap = state.timing.writeDelayMs / 1000.0;
    for (int start = 0; start < n; start += Link::kCodePageBytes) {
        quint8 page[Link::kCodePageBytes];
        for (int i = 0; i < Link::kCodePageBytes; ++i)
            page[i] = start + i < n ? image[size_t(start + i)] : 0xFF;
        time_.pageWrite(target.codePageWrite, start, page, Link::kCodePageBytes, gap);
    }
    for (size_t i = 0; i < placed.bytes.size(); ++i) {
        byteWrite(placed.address + int(i), placed.bytes[i]);
        byteReads(placed.address + int(i), 1);
    }
    readPass(state.mode == kRapida ? std::min(n, kRapidaVerifies) : n);
    byteReads(placed.address, int(placed.bytes.size()));
}

// Each byte written, its write delay, and read back (Rápida: the first ones), the placed
// bytes after the image; then the pass after the last write (Rápida: the placed bytes only).
void RunEstimate::byteByBytePass(const vetorbyte &image, const PlacedBytes &placed)
{
    const ProgrammingState &state = link_.state();
    const int n = int(image.size());
    const int cells = n + int(placed.bytes.size());
    for (int k = 0; k < cells; ++k) {
        const int address = k < n ? k : placed.address + (k - n);
        byteWrite(address, k < n ? image[size_t(k)] : placed.bytes[size_t(k - n)]);
        if (state.mode != kRapida || k < kRapidaVerifies)
            byteReads(address, 1);
    }
    if (state.mode != kRapida)
        time_.reads(instructionsFor(state.targetCode).read, 0, n, link_.readBatch());
    byteReads(placed.address, int(placed.bytes.size()));
}

// Every byte read; as the chip's contents are not known yet, every one counted as written
// and read back too: the longest the pass can take. Then the pass after the last write.
void RunEstimate::diferencialPass(const vetorbyte &image, const PlacedBytes &placed)
{
    const int n = int(image.size());
    const int cells = n + int(placed.bytes.size());
    enter();
    for (int k = 0; k < cells; ++k) {
        const int address = k < n ? k : placed.address + (k - n);
        byteReads(address, 1);
        byteWrite(address, k < n ? image[size_t(k)] : placed.bytes[size_t(k - n)]);
        byteReads(address, 1);
    }
    time_.reads(instructionsFor(link_.state().targetCode).read, 0, n, link_.readBatch());
    byteReads(placed.address, int(placed.bytes.size()));
}
