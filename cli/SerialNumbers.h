#pragma once

#include "ops/ProgramAndVerify.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// --serial MEM:ADDR:START[:BYTES]: a number written into each chip, little-endian.
struct SerialNumbering
{
    bool eeprom = false;
    int address = 0;
    quint64 start = 0;
    int bytes = 2;
};

// The option's value read, or nullopt with the reason in *error.
std::optional<SerialNumbering> parseSerialOption(const QString &text, QString *error);

// A serial number with the image its memory's write carries (empty when nothing else is
// written there).
struct SerialWrite
{
    std::vector<quint8> image; // the file's bytes, the number's in place where it lies among them
    PlacedBytes placed;        // the number's bytes past the image, written on their own
};

// Puts number, little-endian, at its address: into the image where it lies among the file's
// bytes, on its own past them, so that nothing between the file's end and the number is
// written. Refuses (nullopt, reason in *error) an address outside the memory, a number too
// large for its bytes, or an address below the file's loaded length `used` unless overwrite
// is set.
std::optional<SerialWrite> mergeSerial(const SerialNumbering &numbering, quint64 number,
                                       std::vector<quint8> image, int used, int memorySize,
                                       bool overwrite, QString *error);

// Hands out numbers to the ports of a run, each number once. With a serial file the next
// unused number lives in it, taken under flock and written back as every output file, so two
// batches sharing the file never share a number and the next batch goes on from there.
class SerialCounter
{
public:
    // file may be empty: the numbers then start at start and live only in this run. Every
    // number must fit `bytes` bytes. A dry run reads the file once and never writes it.
    SerialCounter(quint64 start, QString file, int bytes = 8, bool dryRun = false);

    // Where the counter says, once, that its file did not exist and numbering starts at start.
    void setNotice(std::function<void(const QString &text)> notice) { notice_ = std::move(notice); }

    // The next number. `claim` is called with it before it is taken, under the file's lock: if
    // it throws, the number stays free for the next chip. Throws std::runtime_error, naming the
    // file, when the file cannot be read or written, is empty or holds no number, and when the
    // number does not fit its bytes (the counter is used up): nothing is taken then.
    quint64 take(const std::function<void(quint64 number)> &claim = {});

private:
    quint64 takeFromFile(const std::function<void(quint64)> &claim);
    quint64 takeFromMemory(const std::function<void(quint64)> &claim);

    std::mutex mutex_;
    quint64 next_;
    bool usedUp_ = false; // past the largest 64-bit number
    QString file_;
    int bytes_;
    bool dryRun_;
    std::function<void(const QString &)> notice_;
};
