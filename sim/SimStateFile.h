#pragma once

#include <QByteArray>
#include <QString>

class SimChip;

// A simulated chip's memories, lock and fuse bytes on disk, so that "sim:<chip>:<file>" keeps
// them across runs. The file names its chip and ends with a SHA-256 of the rest: a file that
// was cut short, changed or written for another chip is refused, never half-loaded. Saving
// goes through a temporary file renamed over the old one, so an interrupted save leaves the
// previous state whole.
class SimStateFile
{
public:
    enum class LoadResult { Loaded, Missing, Unreadable, Corrupt, OtherChip };

    // `detail` receives the system's text (Unreadable) or the other chip's name (OtherChip).
    static LoadResult load(const QString &path, SimChip &chip, QString *detail = nullptr);
    // `error` receives the system's text when it fails.
    static bool save(const QString &path, const SimChip &chip, QString *error = nullptr);

    static QByteArray encode(const SimChip &chip);
    static bool decode(const QByteArray &data, SimChip &chip);
};
