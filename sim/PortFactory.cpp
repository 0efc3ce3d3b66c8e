#include "PortFactory.h"

#include "PersistentChip.h"
#include "SimChip.h"
#include "SimStateFile.h"
#include "link/SerialPortLines.h"

#include <QStringList>

std::unique_ptr<SerialLines> openPort(const QString &name, Clock &clock)
{
    const QLatin1String prefix("sim:");
    if (!name.startsWith(prefix))
        return SerialPortLines::open(name);

    // "sim:<chip>" or "sim:<chip>:<state-file>", nothing else.
    const QStringList fields = name.mid(prefix.size()).split(QLatin1Char(':'));
    if (fields.size() > 2)
        return nullptr;
    const std::optional<ChipModel> model = chipModelFromName(fields[0]);
    if (!model)
        return nullptr;
    auto chip = std::make_unique<SimChip>(*model, clock);
    if (fields.size() == 1)
        return chip;

    const QString &path = fields[1];
    if (path.isEmpty())
        return nullptr;
    switch (SimStateFile::load(path, *chip)) {
    case SimStateFile::LoadResult::Failed:
        return nullptr;
    case SimStateFile::LoadResult::Missing:
        // Create it now, so that a path that cannot be written fails here and not silently
        // when the port closes.
        if (!SimStateFile::save(path, *chip))
            return nullptr;
        break;
    case SimStateFile::LoadResult::Loaded:
        break;
    }
    return std::make_unique<PersistentChip>(std::move(chip), path, clock);
}
