#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// --watch: what a file looks like now, so that a change can be told from its absence.
struct FileStamp
{
    bool exists = false;
    QByteArray digest; // of the contents: a rewrite within one mtime tick still counts

    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && digest == other.digest;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

FileStamp stampOf(const QString &fileName);

// A HEX file is whole only once its end record is there; any other file once it exists.
bool looksComplete(const QString &fileName, bool hex);

// Waits until the file differs from `last`, then stays unchanged for settleMs and looks
// complete; returns its new stamp, or nothing when stop() became true. sleepMs is how time
// passes (the tests pass their own); the file is looked at every pollMs.
std::optional<FileStamp> waitForNewVersion(const QString &fileName, bool hex, const FileStamp &last,
                                           const std::function<bool()> &stop,
                                           const std::function<void(int)> &sleepMs,
                                           int pollMs = 100, int settleMs = 500);
