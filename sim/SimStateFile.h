#pragma once

#include <QByteArray>
#include <QString>

class SimChip;

// A simulated chip's memories, lock and fuse bytes on disk, so that "sim:<chip>:<file>" keeps
// them across runs. The file names its chip and ends with a SHA-256 of the rest: a file that
// was cut short, changed or written for another chip is refused, never half-loaded. Saving
// goes through the file layer, so a save that fails leaves the previous state whole.
//
// A file in use is locked (flock) from its load until this object goes, as a real port is
// held exclusively: a second program on the same file is refused instead of undoing the
// first one's changes with a stale copy when it saves.
class SimStateFile
{
public:
    enum class LoadResult { Loaded, Missing, Unreadable, Corrupt, OtherChip, InUse };

    explicit SimStateFile(const QString &path);
    ~SimStateFile();
    SimStateFile(const SimStateFile &) = delete;
    SimStateFile &operator=(const SimStateFile &) = delete;

    // Locks the file, never waiting, and reads it into chip; the lock stays only when it
    // loaded. `detail` receives the system's text (Unreadable) or the other chip's name
    // (OtherChip).
    LoadResult lockAndLoad(SimChip &chip, QString *detail = nullptr);
    // Writes the chip's state and keeps the file locked; `error` receives the system's text
    // when it fails.
    bool save(const SimChip &chip, QString *error = nullptr);
    const QString &path() const { return path_; }

    // A load that keeps no lock, for looking at a file no program holds.
    static LoadResult load(const QString &path, SimChip &chip, QString *detail = nullptr);

    static QByteArray encode(const SimChip &chip);
    static bool decode(const QByteArray &data, SimChip &chip);

private:
    void unlock();

    QString path_;
    int lockFd_ = -1;
};
