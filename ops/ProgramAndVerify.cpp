#include "ProgramAndVerify.h"

#include "ChipErase.h"
#include "ChipTable.h"
#include "DeviceAccess.h"
#include "MemoryReader.h"
#include "MemoryRun.h"
#include "files/FileAccess.h"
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
    OpResult run(const vetorbyte &image, bool eraseFirst);

private:
    OpResult runLoaded();
    bool prepare();
    bool checkLoaded();
    void writeAndVerify();
    void megaFlash();
    void byteByByte();
    void codePages();
    bool pagesReadBack(int verified, bool *wroteBytes);
    bool writeUntilRight(int i);
    void diferencial();
    // A byte that reads back wrong: one rung slower, then true when it may be tried again.
    bool mayRetry();
    quint8 imageByte(int i) const { return image_[size_t(i)]; }
    // The lines released, then the cancelled or the succeeded end.
    void endPass();
    void succeeded();
    void failed(int address, quint8 read);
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
    bool eraseFirst_ = true;
};

OpResult ProgrammingRun::run()
{
    return prepare() ? runLoaded() : result_;
}

OpResult ProgrammingRun::run(const vetorbyte &image, bool eraseFirst)
{
    eraseFirst_ = eraseFirst;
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
        const bool erases = eraseFirst_ && erasesBeforeWriting(state_.targetCode, state_.mode);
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
    if (!isStandardStream(state_.pendingFile) && !QFileInfo(state_.pendingFile).isFile()) {
        state_.pendingFile.clear();
        return false;
    }
    state_.targetCode = memoryTargetCode(state_.targetCode, eepromSelected(window_));
    ImageLoad load;
    try {
        load = loadImageForRun(state_.pendingFile, image_, window_, format_);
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
    if (n_ == 0) {
        window_.setStatusText(0, str(S::NothingToProgram));
        state_.pendingFile.clear();
        return false;
    }
    if (!fitsSelectedMemory(n_, state_, window_) || !requirePort(link_, window_)) {
        state_.pendingFile.clear();
        return false;
    }
    return true;
}

void ProgrammingRun::writeAndVerify()
{
    startGauge(window_, n_);
    if (eraseFirst_ && erasesBeforeWriting(state_.targetCode, state_.mode)) {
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
    state_.pageBase = 0;
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    for (int i = 0; i < n_; ++i) {
        showByteProgress(window_, i, n_);
        link_.WriteTargetByte(i, imageByte(i));
        result_.bytesDone = i + 1;
        if (state_.cancel)
            break;
    }
    if (n_ % 2 != 0)
        link_.WriteTargetByte(n_, kOddFill); // the high byte of the last word
    // An address in another page commits the page in progress; the byte itself stays in the
    // buffer and is never written.
    const int otherPage = state_.pageBase == 0 ? state_.flashPageWords * 2 : 0;
    link_.WriteTargetByte(otherPage, imageByte(0));
    link_.ReleaseLines();
    if (state_.cancel)
        return cancelled();

    link_.EnterProgrammingMode();
    window_.setStatusText(0, str(S::Comparing));
    window_.processEvents();
    verifyCount_ = 0;
    MemoryReader reader(link_);
    for (int i = 0; i < n_; ++i) {
        showByteProgress(window_, i, n_);
        quint8 read = reader.read(i);
        if (read != imageByte(i))
            read = reader.confirm(i, read);
        if (read != imageByte(i))
            return failed(i, read);
        if (state_.mode == kRapida)
            ++verifyCount_;
        if (state_.cancel || verifyCount_ >= kRapidaVerifies)
            break;
    }
    endPass();
}

void ProgrammingRun::byteByByte()
{
    window_.setStatusText(0, str(S::WritingAndVerifying));
    window_.processEvents();
    verifyCount_ = 0;
    for (int i = 0; i < n_;) {
        showByteProgress(window_, i, n_);
        link_.WriteTargetByte(i, imageByte(i));
        if (verifyCount_ < kRapidaVerifies) {
            const quint8 read = link_.ReadTargetByte(i);
            const bool good = read == imageByte(i);
            if (good) {
                lastWriteOk_ = true;
                link_.learnCts(i, read);
            } else if (!mayRetry()) {
                return failed(i, read);
            }
            if (state_.mode == kRapida)
                ++verifyCount_;
            if (!good)
                continue; // the same byte again; the cancel flag waits for its end
        } else if (verifyCount_ == kRapidaVerifies) {
            window_.setStatusText(0, str(S::Writing));
        }
        result_.bytesDone = ++i;
        if (state_.cancel)
            break;
    }
    endPass();
}

// The AT89S51/52 flash in page mode (zir only), as the ATmega8 flash is written: a pass of
// whole pages, then a pass that reads them back after the last write (Rápida: the first bytes
// only).
void ProgrammingRun::codePages()
{
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    for (int start = 0; start < n_; start += Link::kCodePageBytes) {
        const int end = std::min(n_, start + Link::kCodePageBytes);
        showByteProgress(window_, end - 1, n_);
        // Bytes beyond the file go as 0xFF, which leaves the flash as it is.
        quint8 page[Link::kCodePageBytes];
        std::fill(std::begin(page), std::end(page), quint8(0xFF));
        std::copy(image_.begin() + start, image_.begin() + end, page);
        link_.WriteCodePage(start / Link::kCodePageBytes, page);
        result_.bytesDone = end;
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
        showByteProgress(window_, end - 1, n_);
        const auto firstWrong = [&] {
            for (int i = start; i < end; ++i) {
                if (read[i - start] != imageByte(i))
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
            failed(wrong, read[wrong - start]);
            return false;
        }
        for (int i = start; i < end; ++i) {
            const quint8 want = imageByte(i);
            if ((read[i - start] & want) != want) {
                failed(i, read[i - start]);
                return false;
            }
        }
        for (int i = start; i < end; ++i) {
            if (read[i - start] == imageByte(i))
                continue;
            *wroteBytes = true;
            if (!writeUntilRight(i))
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
bool ProgrammingRun::writeUntilRight(int i)
{
    for (;;) {
        link_.WriteTargetByte(i, imageByte(i));
        const quint8 read = link_.ReadTargetByte(i);
        if (read == imageByte(i)) {
            lastWriteOk_ = true;
            return true;
        }
        if (!mayRetry()) {
            failed(i, read);
            return false;
        }
    }
}

void ProgrammingRun::diferencial()
{
    startGauge(window_, n_);
    window_.setStatusText(0, str(S::Writing));
    window_.processEvents();
    link_.EnterProgrammingMode();
    for (int i = 0; i < n_; ++i) {
        showByteProgress(window_, i, n_);
        if (link_.ReadTargetByte(i) != imageByte(i)) {
            link_.WriteTargetByte(i, imageByte(i));
            quint8 read = link_.ReadTargetByte(i);
            while (read != imageByte(i)) {
                if (!mayRetry())
                    return failed(i, read);
                link_.WriteTargetByte(i, imageByte(i));
                read = link_.ReadTargetByte(i);
            }
            lastWriteOk_ = true;
        }
        result_.bytesDone = i + 1;
        if (state_.cancel)
            break;
    }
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
    window_.setStatusText(0, str(S::Done));
    state_.pendingFile.clear();
    result_.end = OpEnd::Succeeded;
}

void ProgrammingRun::failed(int address, quint8 read)
{
    window_.setStatusText(0, str(S::WriteFailed));
    link_.ReleaseLines();
    state_.pendingFile.clear();
    state_.timing.halfClockUs = 5;
    state_.timing.writeDelayMs = state_.timing.writeDelayRestoreMs;
    result_.end = OpEnd::Failed;
    result_.mismatches.push_back({address, imageByte(address), read});
}

// The pending file stays, so the next press programs it again without the dialog.
void ProgrammingRun::cancelled()
{
    state_.cancel = false;
    result_.end = OpEnd::Cancelled;
}

} // namespace

OpResult ProgramAndVerify(Link &link, WindowSeam &window, std::optional<FileFormat> format)
{
    return ProgrammingRun(link, window, format).run();
}

OpResult ProgramLoadedImage(Link &link, WindowSeam &window, const vetorbyte &image, bool eraseFirst)
{
    return ProgrammingRun(link, window, std::nullopt).run(image, eraseFirst);
}

bool erasesBeforeWriting(int targetCode, quint8 mode)
{
    return mode != kDiferencial && (targetCode == 3 || targetCode == 5 || targetCode == 7);
}
