#pragma once

#include "resources/StringTable.h"

#include <QByteArray>
#include <QString>

// The file layer: Qt reports failures by return value, the rest of the program by exception,
// so every file access of the files library goes through here. Failures carry the system's
// reason, in Portuguese (errorReason).

// The largest file the program reads whole.
constexpr qint64 kMaxReadableSize = 10000000;

// Throws std::runtime_error with text (a string-table text with %1 = file, %2 = detail).
[[noreturn]] void throwFileError(S text, const QString &fileName, const QString &detail);

// "-" stands for standard input to the readers and standard output to the writers.
bool isStandardStream(const QString &fileName);

// The whole file; one that holds more than limit bytes is an error, never a short read.
QByteArray readWholeFile(const QString &fileName, qint64 limit = kMaxReadableSize);

// Writes a file as Unix tools do, whole or not at all wherever the system allows it:
// - a regular file (or a new one) is written to a temporary file beside it, which then
//   replaces it; the old file keeps its mode and, where permitted, its owner;
// - a regular file with more than one hard link, or in a folder where no temporary file can
//   be made, is overwritten in place, so that the links survive; its new size is reserved
//   first, so a full disk fails before the old contents are touched;
// - a device, a pipe or "-" is written directly.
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
    bool createdHere = false; // a new file written directly, removed again by a discard
    QByteArray pending;       // InPlace only: held until commit so a discard changes nothing
};

// A whole file at once through OutputFile.
void writeWholeFile(const QString &fileName, const QByteArray &data);

// True when both names lead to one existing file.
bool sameExistingFile(const QString &a, const QString &b);
