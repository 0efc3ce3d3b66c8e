#pragma once

#include "resources/StringTable.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The file layer: Qt reports failures by return value, the rest of the program by exception,
// so every file access of the files library goes through here. Failures carry the system's
// reason, in Portuguese (errorReason).

// The largest file the program reads whole.
constexpr qint64 kMaxReadableSize = 10000000;

// Throws std::runtime_error with text (a string-table text with %1 = file, %2 = detail).
[[noreturn]] void throwFileError(S text, const QString &fileName, const QString &detail);

// A file that holds more than the reader's limit; its text names the limit.
class FileTooLargeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The error readWholeFile throws for a file of more than limit bytes.
[[noreturn]] void throwFileTooLarge(const QString &fileName, qint64 limit);

// "-" stands for standard input to the readers and standard output to the writers.
bool isStandardStream(const QString &fileName);

// The descriptor a name stands for when it names one the process already has open:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N (also through symbolic
// links); -1 for any other name. "-" is not one of them: its meaning depends on the direction.
int namedDescriptor(const QString &fileName);

// The whole file; one that holds more than limit bytes is an error (FileTooLargeError),
// never a short read. A read interrupted by a signal fails: the program is being stopped.
QByteArray readWholeFile(const QString &fileName, qint64 limit = kMaxReadableSize);

// Writes a file as Unix tools do, whole or not at all wherever the system allows it:
// - a regular file (or a new one) is written to a temporary file beside it, which then
//   replaces it with the old file's owner, group and mode;
// - a regular file with more than one hard link, one whose owner or group the replacement
//   could not keep (another user's file, a group this user is not in), or one in a folder
//   where no temporary file can be made, is overwritten in place, as cp does, so that links,
//   owner and group survive; its new size is reserved first, so a full disk fails before
//   the old contents are touched;
// - a device, a pipe, "-" and the names of open descriptors (/dev/stdout, /dev/fd/N) are
//   written directly, as the stream they are, never replaced.
// A blocking open or write interrupted by a signal fails rather than waiting on.
// A symbolic link is followed: the file it leads to is written, the link stays.
// The streaming form, for output that arrives piece by piece: append, then commit. Destroying
// or discarding it without a commit leaves an existing regular file as it was and removes
// the temporary file; only a device or a pipe has already received what was appended.
class OutputFile
{
public:
    // Throws FileCreateFailed when the file cannot be opened for writing.
    explicit OutputFile(const QString &fileName);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Throws FileWriteFailed and discards everything on failure.
    void append(const char *data, qint64 size);
    void append(const QByteArray &data) { append(data.constData(), data.size()); }
    void commit();
    void discard();
    // For a file its writer keeps locked (flock) while it runs: a replacement is locked
    // before it takes the old file's place, and its descriptor, still open and locked, is
    // returned for the caller to hold. -1 when the file was written without replacing it,
    // so that the lock the caller holds is still on it.
    int commitLocked();

    enum class Mode { Replace, InPlace, Direct };
    Mode mode() const { return how; }

private:
    [[noreturn]] void fail(S text, int error);
    void writeOut(const char *data, qint64 size);

    QString name;      // as the caller gave it, for the messages
    QString target;    // the file finally written, symbolic links followed
    QString temporary; // Replace only
    Mode how = Mode::Direct;
    int fd = -1;
    bool ownsFd = true;
    bool keepOpen = false;    // commitLocked: the descriptor outlives the commit
    bool createdHere = false; // a new file written directly, removed again by a discard
    QByteArray pending;       // InPlace only: held until commit so a discard changes nothing
};

// A whole file at once through OutputFile.
void writeWholeFile(const QString &fileName, const QByteArray &data);

// Writes a file that does not exist yet, whole or not at all: it appears under its name only
// with all its data, so a reader never sees it empty. False, with nothing written, when the
// name is taken (another writer got there first); throws as writeWholeFile does.
bool createNewFile(const QString &fileName, const QByteArray &data);

// True when both names lead (through any links, hard or symbolic) to one existing regular
// file: the same device and inode.
bool sameExistingFile(const QString &a, const QString &b);
