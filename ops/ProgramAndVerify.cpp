#include "ProgramAndVerify.h"

#include "ChipErase.h"
#include "ChipTable.h"
#include "DeviceAccess.h"
#include "MemoryReader.h"
#include "MemoryRun.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace {

constexpr int kRapidaVerifies = 15;
constexpr quint8 kDiferencial = 1;
constexpr quint8 kRapida = 2;
constexpr quint8 kOddFill = 0xFF;
constexpr quint8 kErased = 0xFF;

// Flash whose bits only go from 1 to 0 between two erases.
bool flashNeedsErase(int targetCode)
{
    return targetCode == 3 || targetCode == 5 || targetCode == 7;
}

// One press of "Gravar", from the file choice to one of its ends.
class ProgrammingRun
{
public:
    ProgrammingRun(Link &link, WindowSeam &window, std::optional<FileFormat> format)
        : link_(link), window_(window), state_(link.state()), format_(format)
    {
    }

    // From the pending file, or from an image a caller has loaded.
    OpResult run();
    OpResult run(const vetorbyte &image, const WriteOptions &options);

private:
    OpResult runLoaded();
    bool prepare();
    bool checkLoaded();
    void writeAndVerify();
    void megaFlash();
    void byteByByte();
    void codePages();
    bool pagesReadBack(int verified, bool *wroteBytes);
    bool writeUntilRight(int address, quint8 value);
    void diferencial();
    // The placed bytes on the ATmega8 flash: each page they touch, written whole.
    void writePlacedPages();
    // Reads back the bytes written from cell `from` on, after the last write; false after
    // the failed end.
    bool readBack(int from);
    // A byte that reads back wrong: one rung slower, then true when it may be tried again.
    bool mayRetry();
    // The bytes the run writes: the image from address 0, then the placed bytes.
    int cellAddress(int k) const { return k < n_ ? k : options_.placed.address + (k - n_); }
    quint8 cellValue(int k) const
    {
        return k < n_ ? image_[size_t(k)] : options_.placed.bytes[size_t(k - n_)];
    }
    int cellCount() const { return n_ + int(options_.placed.bytes.size()); }
    // The lines released, then the cancelled or the succeeded end.
    void endPass();
    void succeeded();
    void failed(int address, quint8 expected, quint8 read);
    void cancelled();

    Link &link_;
    WindowSeam &window_;
    ProgrammingState &state_;
    std::optional<FileFormat> format_;
    vetorbyte image_;
    int n_ = 0;
    bool lastWriteOk_ = false;
    int verifyCount_ = 0;
    OpResult result_;
    WriteOptions options_;
};

OpResult ProgrammingRun::run()
{
    return prepare() ? runLoaded() : result_;
}

OpResult ProgrammingRun::run(const vetorbyte &image, const WriteOptions &options)
{
    options_ = options;
    state_.targetCode = memoryTargetCode(state_.targetCode, eepromSelected(window_));
    image_ = image;
    n_ = qint32(image_.size());
    return checkLoaded() ? runLoaded() : result_;
}

OpResult ProgrammingRun::runLoaded()
{
    const bool held = whilePortHolds(link_, window_, [this] {
        link_.EnterProgrammingMode();
        // A run that erases first can unlock a chip whose lock bits hide its signature.
        const bool erases =
            options_.eraseFirst && erasesBeforeWriting(state_.targetCode, state_.mode);
        if (!(erases ? link_.ConnectTargetOrLocked() : link_.ConnectTarget())) {
            state_.pendingFile.clear();
            state_.timing.writeDelayMs = state_.timing.writeDelayRestoreMs;
            result_.end = OpEnd::NoAnswer;
            return;
        }
        state_.cancel = false;
        if (state_.mode == kDiferencial)
            diferencial();
        else
            writeAndVerify();
    });
    if (!held) {
        state_.pendingFile.clear();
        result_.end = OpEnd::PortLost;
    }
    return result_;
}

// Everything before the chip is touched; false when the run ends there.
bool ProgrammingRun::prepare()
{
    lastWriteOk_ = false;
    if (state_.pendingFile.isEmpty()) {
        window_.setOpenFilter(str(S::FilterBinHex));
        state_.pendingFile = window_.openFileName();
        if (state_.pendingFile.isEmpty())
            return false;
    }
    if (!QFileInfo(state_.pendingFile).isFile()) {
        state_.pendingFile.clear();
        return false;
    }
    state_.targetCode = memoryTargetCode(state_.targetCode, eepromSelected(window_));
    ImageLoad load;
    try {
        load = loadImageForRun(ImageSource::file(state_.pendingFile), image_, window_, format_);
    } catch (...) {
        // The next press asks for a file again rather than failing on this one forever.
        state_.pendingFile.clear();
        throw;
    }
    n_ = load.length;
    if (!hasDataForRun(load, window_, S::NothingToProgram)) {
        state_.pendingFile.clear();
        return false;
    }
    return checkLoaded();
}

// The image against the memory and the port; false when the run ends there.
bool ProgrammingRun::checkLoaded()
{
    if (cellCount() == 0) {
        window_.setStatusText(0, str(S::NothingToProgram));
        state_.pendingFile.clear();
        return false;
    }
    const PlacedBytes &placed = options_.placed;
    const int end = std::max(n_, placed.address + int(placed.bytes.size()));
    if (!fitsSelectedMemory(end, state_, window_) || !requirePort(link_, window_)) {
        state_.pendingFile.clear();
        return false;
    }
    return true;
}

void ProgrammingRun::writeAndVerify()
{
    startGauge(window_, cellCount());
    if (options_.eraseFirst && erasesBeforeWriting(state_.targetCode, state_.mode)) {
        window_.setStatusText(0, str(S::Erasing));
        window_.processEvents();
        // Called directly, not clicked: the window refuses a second operation while this runs.
        state_.eraseTag = 1;
        ChipErase(link_, window_);
    }
    if (state_.targetCode == 7)
        megaFlash();
    else if (link_.codePages())
        codePages();
    else
        byteByByte();
}

// The ATmega8 flash goes through the chip's page buffer: one write pass, one verify pass.
void ProgrammingRun::megaFlash()
{
    const int total = cellCount();
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    if (n_ > 0) {
        state_.pageBase = 0;
        for (int i = 0; i < n_; ++i) {
            showByteProgress(window_, i, total);
            link_.WriteTargetByte(i, cellValue(i));
            result_.bytesDone = i + 1;
            if (state_.cancel)
                break;
        }
        if (n_ % 2 != 0)
            link_.WriteTargetByte(n_, kOddFill); // the high byte of the last word
        // An address in another page commits the page in progress; the byte itself stays in
        // the buffer and is never written.
        const int otherPage = state_.pageBase == 0 ? state_.flashPageWords * 2 : 0;
        link_.WriteTargetByte(otherPage, cellValue(0));
    }
    if (!state_.cancel)
        writePlacedPages();
    link_.ReleaseLines();
    if (state_.cancel)
        return cancelled();

    link_.EnterProgrammingMode();
    window_.setStatusText(0, str(S::Comparing));
    window_.processEvents();
    verifyCount_ = 0;
    // Rápida reads back its first bytes only: no reading ahead past them.
    MemoryReader reader(link_, state_.mode == kRapida ? std::min(n_, kRapidaVerifies) : n_);
    for (int i = 0; i < n_; ++i) {
        showByteProgress(window_, i, total);
        quint8 read = reader.read(i);
        if (read != cellValue(i))
            read = reader.confirm(i, read);
        if (read != cellValue(i))
            return failed(i, cellValue(i), read);
        result_.readBack[i] = read;
        if (state_.mode == kRapida)
            ++verifyCount_;
        if (state_.cancel)
            return endPass();
        if (verifyCount_ >= kRapidaVerifies)
            break;
    }
    if (!readBack(n_))
        return;
    endPass();
}

void ProgrammingRun::writePlacedPages()
{
    const PlacedBytes &placed = options_.placed;
    const int pageBytes = state_.flashPageWords * 2;
    vetorbyte page(size_t(pageBytes), kErased);
    for (size_t i = 0; i < placed.bytes.size();) {
        const int start = (placed.address + int(i)) / pageBytes * pageBytes;
        std::fill(page.begin(), page.end(), kErased);
        // 0xFF leaves a flash byte as it is; only the placed bytes change their page.
        for (; i < placed.bytes.size() && placed.address + int(i) < start + pageBytes; ++i)
            page[size_t(placed.address + int(i) - start)] = placed.bytes[i];
        link_.WriteWholePage(start, page.data());
    }
    result_.bytesDone = cellCount();
}

bool ProgrammingRun::readBack(int from)
{
    if (from >= cellCount())
        return true;
    window_.setStatusText(0, str(S::Comparing));
    window_.processEvents();
    // Byte reads: in page mode these are a serial number's few bytes, not worth a page.
    MemoryReader reader(link_, n_, MemoryReader::Access::Bytes);
    for (int k = from; k < cellCount(); ++k) {
        showByteProgress(window_, k, cellCount());
        const int address = cellAddress(k);
        quint8 read = reader.read(address);
        if (read != cellValue(k))
            read = reader.confirm(address, read);
        if (read != cellValue(k)) {
            failed(address, cellValue(k), read);
            return false;
        }
        result_.readBack[address] = read;
        if (state_.cancel)
            break;
    }
    return true;
}

void ProgrammingRun::byteByByte()
{
    const int total = cellCount();
    window_.setStatusText(0, str(S::WritingAndVerifying));
    window_.processEvents();
    verifyCount_ = 0;
    for (int k = 0; k < total;) {
        showByteProgress(window_, k, total);
        const int address = cellAddress(k);
        link_.WriteTargetByte(address, cellValue(k));
        if (verifyCount_ < kRapidaVerifies) {
            const quint8 read = link_.ReadTargetByte(address);
            const bool good = read == cellValue(k);
            if (good) {
                lastWriteOk_ = true;
                link_.learnCts(address, read);
            } else if (!mayRetry()) {
                return failed(address, cellValue(k), read);
            }
            if (state_.mode == kRapida)
                ++verifyCount_;
            if (!good)
                continue; // the same byte again; the cancel flag waits for its end
        } else if (verifyCount_ == kRapidaVerifies) {
            window_.setStatusText(0, str(S::Writing));
        }
        result_.bytesDone = ++k;
        if (state_.cancel)
            break;
    }
    if (!state_.cancel && !readBack(options_.finalPass && state_.mode != kRapida ? 0 : n_))
        return;
    endPass();
}

// The AT89S51/52 flash in page mode (zir only), as the ATmega8 flash is written: a pass of
// whole pages, then a pass that reads them back after the last write (Rápida: the first bytes
// only). Placed bytes go by the byte path between the two: a serial number's few bytes, not a
// page of 0xFF, and only its own bytes are touched; they are read back after the pages.
void ProgrammingRun::codePages()
{
    const int total = cellCount();
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    for (int start = 0; start < n_; start += Link::kCodePageBytes) {
        const int end = std::min(n_, start + Link::kCodePageBytes);
        showByteProgress(window_, end - 1, total);
        // Bytes beyond the file go as 0xFF, which leaves the flash as it is.
        quint8 page[Link::kCodePageBytes];
        std::fill(std::begin(page), std::end(page), kErased);
        std::copy(image_.begin() + start, image_.begin() + end, page);
        link_.WriteCodePage(start / Link::kCodePageBytes, page);
        result_.bytesDone = end;
        if (state_.cancel) {
            link_.ReleaseLines();
            return cancelled();
        }
    }
    for (int k = n_; k < total; ++k) {
        showByteProgress(window_, k, total);
        if (!writeUntilRight(cellAddress(k), cellValue(k)))
            return;
        result_.bytesDone = k + 1;
        if (state_.cancel) {
            link_.ReleaseLines();
            return cancelled();
        }
    }
    window_.setStatusText(0, str(S::Comparing));
    window_.processEvents();
    const int verified = state_.mode == kRapida ? std::min(n_, kRapidaVerifies) : n_;
    bool wroteBytes = false;
    if (!pagesReadBack(verified, &wroteBytes))
        return;
    // Byte writes came after the pass had read other pages: one more pass after the last write.
    if (wroteBytes && !pagesReadBack(verified, nullptr))
        return;
    if (!readBack(n_))
        return;
    endPass();
}

// False when the run has ended failed (or was cancelled). A page that reads back wrong is read
// again after the port's CTS has been measured again. Given `wroteBytes`, what is still wrong
// is then written byte by byte, unless a byte holds a 0 where the file has a 1, which only an
// erase undoes; without it, any byte still wrong fails the run.
bool ProgrammingRun::pagesReadBack(int verified, bool *wroteBytes)
{
    quint8 read[Link::kCodePageBytes];
    for (int start = 0; start < verified; start += Link::kCodePageBytes) {
        const int end = std::min(verified, start + Link::kCodePageBytes);
        const int page = start / Link::kCodePageBytes;
        showByteProgress(window_, end - 1, cellCount());
        const auto firstWrong = [&] {
            for (int i = start; i < end; ++i) {
                if (read[i - start] != cellValue(i))
                    return i;
            }
            return -1;
        };
        link_.ReadCodePage(page, read);
        if (firstWrong() >= 0) {
            link_.recheckCts();
            link_.ReadCodePage(page, read);
        }
        const int wrong = firstWrong();
        if (wrong >= 0 && !wroteBytes) {
            failed(wrong, cellValue(wrong), read[wrong - start]);
            return false;
        }
        for (int i = start; i < end; ++i) {
            const quint8 want = cellValue(i);
            if ((read[i - start] & want) != want) {
                failed(i, want, read[i - start]);
                return false;
            }
        }
        for (int i = start; i < end; ++i) {
            // A byte written again below is read once more by the pass that follows.
            result_.readBack[i] = read[i - start];
            if (read[i - start] == cellValue(i))
                continue;
            *wroteBytes = true;
            if (!writeUntilRight(i, cellValue(i)))
                return false;
        }
        if (state_.cancel) {
            link_.ReleaseLines();
            cancelled();
            return false;
        }
    }
    return true;
}

// One byte written and read back by the retry rule; false when the run has ended failed.
bool ProgrammingRun::writeUntilRight(int address, quint8 value)
{
    for (;;) {
        link_.WriteTargetByte(address, value);
        const quint8 read = link_.ReadTargetByte(address);
        if (read == value) {
            lastWriteOk_ = true;
            return true;
        }
        if (!mayRetry()) {
            failed(address, value, read);
            return false;
        }
    }
}

void ProgrammingRun::diferencial()
{
    const int total = cellCount();
    startGauge(window_, total);
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    link_.EnterProgrammingMode();
    for (int k = 0; k < total; ++k) {
        showByteProgress(window_, k, total);
        const int address = cellAddress(k);
        const quint8 value = cellValue(k);
        if (link_.ReadTargetByte(address) != value) {
            link_.WriteTargetByte(address, value);
            quint8 read = link_.ReadTargetByte(address);
            while (read != value) {
                if (!mayRetry())
                    return failed(address, value, read);
                link_.WriteTargetByte(address, value);
                read = link_.ReadTargetByte(address);
            }
            lastWriteOk_ = true;
        }
        result_.bytesDone = k + 1;
        if (state_.cancel)
            break;
    }
    if (!state_.cancel && !readBack(options_.finalPass ? 0 : n_))
        return;
    endPass();
}

// Every difference costs a rung; on the last rung one more try is left only when the
// attempt before this one was good.
bool ProgrammingRun::mayRetry()
{
    link_.recheckCts();
    const bool slower = link_.SlowDown();
    if (!slower && !lastWriteOk_)
        return false;
    link_.ReleaseLines();
    link_.EnterProgrammingMode();
    lastWriteOk_ = false;
    return true;
}

void ProgrammingRun::endPass()
{
    link_.ReleaseLines();
    if (state_.cancel)
        cancelled();
    else
        succeeded();
}

void ProgrammingRun::succeeded()
{
    // Only a pass over every byte written after the last write says what the chip holds.
    if (int(result_.readBack.size()) != cellCount())
        result_.readBack.clear();
    window_.setStatusText(0, str(S::Done));
    state_.pendingFile.clear();
    result_.end = OpEnd::Succeeded;
}

void ProgrammingRun::failed(int address, quint8 expected, quint8 read)
{
    window_.setStatusText(0, str(S::WriteFailed));
    link_.ReleaseLines();
    state_.pendingFile.clear();
    state_.timing.halfClockUs = 5;
    state_.timing.writeDelayMs = state_.timing.writeDelayRestoreMs;
    result_.end = OpEnd::Failed;
    result_.readBack.clear();
    result_.mismatches.push_back({address, expected, read});
}

// The pending file stays, so the next press programs it again without the dialog.
void ProgrammingRun::cancelled()
{
    state_.cancel = false;
    result_.end = OpEnd::Cancelled;
    result_.readBack.clear();
}

} // namespace

OpResult ProgramAndVerify(Link &link, WindowSeam &window, std::optional<FileFormat> format)
{
    return ProgrammingRun(link, window, format).run();
}

OpResult ProgramLoadedImage(Link &link, WindowSeam &window, const vetorbyte &image,
                            const WriteOptions &options)
{
    return ProgrammingRun(link, window, std::nullopt).run(image, options);
}

OpResult CheckWritableWithoutErase(Link &link, WindowSeam &window, const PlacedBytes &placed)
{
    OpResult result;
    ProgrammingState &state = link.state();
    state.targetCode = memoryTargetCode(state.targetCode, eepromSelected(window));
    if (!flashNeedsErase(state.targetCode)) {
        result.end = OpEnd::Succeeded;
        return result;
    }
    if (!requirePort(link, window))
        return result;
    const bool held = whilePortHolds(link, window, [&] {
        link.EnterProgrammingMode();
        if (!link.ConnectTarget()) {
            result.end = OpEnd::NoAnswer;
            return;
        }
        for (size_t i = 0; i < placed.bytes.size() && result.mismatches.empty(); ++i) {
            const int address = placed.address + int(i);
            const quint8 holds = link.ReadTargetByte(address);
            if ((placed.bytes[i] & ~holds) != 0)
                result.mismatches.push_back({address, placed.bytes[i], holds});
        }
        link.ReleaseLines();
        result.end = result.mismatches.empty() ? OpEnd::Succeeded : OpEnd::Failed;
    });
    if (!held)
        result.end = OpEnd::PortLost;
    return result;
}

bool erasesBeforeWriting(int targetCode, quint8 mode)
{
    return mode != kDiferencial && flashNeedsErase(targetCode);
}
