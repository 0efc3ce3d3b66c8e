#include "PortFactory.h"

#include "AdapterLines.h"
#include "BoardFaults.h"
#include "PersistentChip.h"
#include "SimChip.h"
#include "SimOptions.h"
#include "SimStateFile.h"
#include "link/FtdiLines.h"
#include "link/PortOpenError.h"
#include "link/SerialPortLines.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

[[noreturn]] void malformed(const QString &name)
{
    throw PortOpenError(
        str(S::SimPortMalformed).arg(name, simulatedChipNames().join(QLatin1String(", "))));
}

// The state file's own trouble, said with the file's name and what to do.
[[noreturn]] void stateFileFailed(SimStateFile::LoadResult result, const QString &path,
                                  const QString &chipName, const QString &detail)
{
    switch (result) {
    case SimStateFile::LoadResult::OtherChip:
        throw PortOpenError(str(S::SimStateOtherChip).arg(path, detail, chipName));
    case SimStateFile::LoadResult::Corrupt:
        throw PortOpenError(str(S::SimStateCorrupt).arg(path));
    case SimStateFile::LoadResult::InUse:
        throw PortOpenError(str(S::SimStateInUse).arg(path));
    default:
        throw PortOpenError(str(S::SimStateUnreadable).arg(path, detail));
    }
}

// The adapter's options put one between the program and the chip; without them the chip's
// lines are the port's, as on a serial port on the mainboard.
std::unique_ptr<SerialLines> behindAdapter(std::unique_ptr<SerialLines> lines,
                                           const SimOptions &options, Clock &clock)
{
    AdapterLines::Model model;
    model.lineCallNs = options.value("line-call");
    model.ctsReadNs = options.value("cts-read");
    model.ctsLagNs = options.value("cts-lag");
    model.heldUpNs = options.value("held-up");
    if (model.lineCallNs == 0 && model.ctsReadNs == 0 && model.ctsLagNs == 0 && model.heldUpNs == 0)
        return lines;
    return std::make_unique<AdapterLines>(std::move(lines), clock, model);
}

// The path with every link followed; for a file not made yet, its folder's.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString existing = info.canonicalFilePath();
    if (!existing.isEmpty())
        return existing;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
                           info.fileName());
}

// The chip as the program reaches it: through the board's faults, then through the adapter.
std::unique_ptr<SerialLines> wired(std::unique_ptr<SerialLines> chip, const SimOptions &options,
                                   Clock &clock)
{
    return behindAdapter(withBoardFaults(std::move(chip), options, clock), options, clock);
}

} // namespace

QString portIdentity(const QString &name)
{
    const QLatin1String prefix("sim:");
    if (name.startsWith(prefix)) {
        const QStringList fields = name.mid(prefix.size()).split(QLatin1Char(':'));
        if (fields.size() != 2 || fields[1].isEmpty())
            return fields.size() > 2 ? name : QString(); // a malformed name is refused later
        return resolvedPath(fields[1]);
    }
    QString path = SerialPortLines::systemPortName(name);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QStringLiteral("/dev/")); // Qt's short names: "ttyUSB0"
    return resolvedPath(path);
}

std::unique_ptr<SerialLines> openPort(const QString &name, Clock &clock, SimFt232r::Counts *ft232r)
{
    const QLatin1String prefix("sim:");
    if (!name.startsWith(prefix))
        return SerialPortLines::open(name);

    // "sim:<chip>[+option...]" or "sim:<chip>[+option...]:<state-file>", nothing else.
    const QStringList fields = name.mid(prefix.size()).split(QLatin1Char(':'));
    if (fields.size() > 2)
        malformed(name);
    const int plus = fields[0].indexOf(QLatin1Char('+'));
    const QString chipName = plus < 0 ? fields[0] : fields[0].left(plus);
    const std::optional<ChipModel> model = chipModelFromName(chipName);
    if (!model)
        malformed(name);
    SimOptions options;
    QString refusal;
    if (!SimOptions::parse(plus < 0 ? QString() : fields[0].mid(plus), &options, &refusal))
        throw PortOpenError(str(S::SimOptionRefused).arg(name, refusal, SimOptions::known()));
    // Behind an FT232R the chip lives on the adapter's step times; the program talks to the
    // adapter, through the same lines as to a real one.
    std::unique_ptr<SimFt232r> adapter;
    if (options.has("ft232r")) {
        adapter = std::make_unique<SimFt232r>(clock, options.value("usb-call", 1000000), ft232r);
        adapter->failAtCall(int(options.value("usb-fail")));
    }
    Clock &chipClock = adapter ? adapter->pinClock() : clock;
    const auto connected = [&](std::unique_ptr<SerialLines> lines) -> std::unique_ptr<SerialLines> {
        if (!adapter)
            return wired(std::move(lines), options, clock);
        // The FT232R is the adapter: the serial adapter's line options have no lines to act on.
        adapter->attach(withBoardFaults(std::move(lines), options, chipClock));
        return openFtdiLines(std::move(adapter), clock);
    };
    auto chip = std::make_unique<SimChip>(*model, chipClock);
    chip->setSlowOutput(int(options.value("slow-output") / 1000));
    chip->setReversePhase(options.has("reverse-phase"));
    if (options.has("byte-write"))
        chip->setFlashByteWriteUs(int(options.value("byte-write") / 1000));
    chip->setStrayWrite(int(options.value("stray-write")));
    if (options.has("stale-page-buffer"))
        chip->fillPageBuffer(quint8(options.value("stale-page-buffer")));
    if (fields.size() == 1)
        return connected(std::move(chip));

    const QString &path = fields[1];
    if (path.isEmpty())
        malformed(name);
    QString detail;
    auto file = std::make_unique<SimStateFile>(path);
    const SimStateFile::LoadResult loaded = file->lockAndLoad(*chip, &detail);
    switch (loaded) {
    case SimStateFile::LoadResult::Missing:
        // Create it now, so that a path that cannot be written fails here and not silently
        // when the port closes.
        if (!file->save(*chip, &detail))
            throw PortOpenError(str(S::SimStateNotCreated).arg(path, detail));
        break;
    case SimStateFile::LoadResult::Loaded:
        break;
    default:
        stateFileFailed(loaded, path, chipName, detail);
    }
    return connected(std::make_unique<PersistentChip>(std::move(chip), std::move(file), chipClock));
}
