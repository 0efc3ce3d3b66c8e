#include "ReadAndCompare.h"

#include "DeviceAccess.h"
#include "MemoryReader.h"
#include "MemoryRun.h"
#include "files/FileAccess.h"
#include "files/HexBinConversion.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <QCoreApplication>
#include <QtAlgorithms>

namespace {

constexpr size_t kMismatchesKept = 10;

// Connects to the chip after the port check; false when the operation ends there.
bool connect(Link &link, OpResult &result)
{
    link.EnterProgrammingMode();
    if (link.ConnectTarget())
        return true;
    result.end = OpEnd::NoAnswer;
    return false;
}

void readInto(Link &link, WindowSeam &window, const QString &fileName, const ReadOptions &options,
              OpResult &result)
{
    ProgrammingState &state = link.state();
    if (!connect(link, result))
        return;
    const int count = selectedCapacity(state, window);
    const bool hex = chooseOutputFormat(fileName, options.format) == FileFormat::Hex;
    state.cancel = false;
    try {
        // The user's file is replaced only once the whole read has gone well: a failure
        // leaves it as it was and no partial file behind.
        OutputFile file(fileName);
        QByteArray forHex; // a HEX text is written once its last byte is known
        startGauge(window, count);
        window.setStatusText(0, str(S::Reading));
        MemoryReader reader(link, count);
        for (int i = 0; i < count; ++i) {
            const char byte = char(reader.read(i));
            if (hex)
                forHex.append(byte);
            else
                file.append(&byte, 1);
            result.bytesDone = i + 1;
            window.setGaugePosition(i);
            window.setStatusText(1, QString::number(i + 1) + str(S::ProgressBytes));
            window.processEvents();
            if (state.cancel)
                break;
        }
        link.ReleaseLines();
        if (state.cancel && !options.keepPartialOnCancel) {
            file.discard();
        } else {
            if (hex)
                file.append(hexTextFromBinary(forHex));
            file.commit();
        }
    } catch (...) {
        releaseLinesQuietly(link);
        throw;
    }
    result.end = state.cancel ? OpEnd::Cancelled : OpEnd::Succeeded;
    window.setStatusText(0, str(S::Done));
}

void compareWith(Link &link, WindowSeam &window, const vetorbyte &image, int n, OpResult &result)
{
    ProgrammingState &state = link.state();
    if (!connect(link, result))
        return;
    state.cancel = false;
    window.setStatusText(0, str(S::Comparing));
    startGauge(window, n);
    MemoryReader reader(link, n);
    for (int i = 0; i < n; ++i) {
        const quint8 expected = image[size_t(i)];
        quint8 read = reader.read(i);
        if (read != expected)
            read = reader.confirm(i, read);
        if (read != expected) {
            ++result.differences;
            result.bitsReadZero += qPopulationCount(quint8(expected & ~read));
            result.bitsReadOne += qPopulationCount(quint8(read & ~expected));
            if (result.mismatches.size() < kMismatchesKept)
                result.mismatches.push_back({i, expected, read});
        }
        result.bytesDone = i + 1;
        window.setGaugePosition(i);
        window.setStatusText(1, QString::number(result.differences) + QLatin1Char(' ') +
                                    str(S::BytesDifferent));
        window.processEvents();
        if (state.cancel)
            break;
    }
    link.ReleaseLines();
    const bool complete = result.bytesDone == n;
    if (result.differences > 0)
        window.messageBox(QCoreApplication::applicationName(), str(S::FileHasDifferences),
                          WindowSeam::Icon::NoIcon, WindowSeam::Ok);
    else if (complete)
        window.setStatusText(1, str(S::DataIdentical));
    else // bytes never compared are not called identical
        window.setStatusAbridged(1, str(S::CompareStoppedShort).arg(result.bytesDone).arg(n),
                                 str(S::CompareStopped).arg(result.bytesDone).arg(n));
    window.setStatusText(0, str(S::Done));
    state.cancel = false;
    result.end = !complete            ? OpEnd::Cancelled
                 : result.differences ? OpEnd::Failed
                                      : OpEnd::Succeeded;
}

} // namespace

OpResult ReadToFile(Link &link, WindowSeam &window, const ReadOptions &options)
{
    OpResult result;
    window.setSaveFilter(str(S::FilterBin));
    window.setSaveDefaultExt(str(S::ExtBin));
    const QString fileName = window.saveFileName();
    if (fileName.isEmpty() || !requirePort(link, window))
        return result;
    if (!whilePortHolds(link, window, [&] { readInto(link, window, fileName, options, result); }))
        result.end = OpEnd::PortLost;
    return result;
}

OpResult CompareWithFile(Link &link, WindowSeam &window, std::optional<FileFormat> format)
{
    OpResult result;
    window.setOpenFilter(str(S::FilterBinHex));
    const QString fileName = window.openFileName();
    if (fileName.isEmpty())
        return result;
    vetorbyte image;
    const ImageLoad load = loadImageForRun(ImageSource::file(fileName), image, window, format);
    if (!hasDataForRun(load, window, S::NothingToCompare))
        return result;
    image.resize(size_t(load.length));
    return CompareWithImage(link, window, image);
}

OpResult CompareWithImage(Link &link, WindowSeam &window, const vetorbyte &image)
{
    OpResult result;
    const qint32 n = qint32(image.size());
    if (n == 0) {
        window.setStatusText(0, str(S::NothingToCompare));
        return result;
    }
    if (!fitsSelectedMemory(n, link.state(), window) || !requirePort(link, window))
        return result;
    if (!whilePortHolds(link, window, [&] { compareWith(link, window, image, n, result); }))
        result.end = OpEnd::PortLost;
    return result;
}
