#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One port's part of a run, for the summary table, the log and the exit code.
struct PortOutcome
{
    QString port;
    QString chip;   // the chip that answered, as its signature names it; empty if none did
    QString result; // "Concluído", or what went wrong, said as its cause
    int exitCode = 1;
    qint64 bytes = 0;
    double seconds = 0;
    QString serial;
    QString signature; // as the chip read it, "1E 93 07"
    int round = 1;
    QString step; // the operation the chip ended in: "connect", "erase", "flash:w"...
    // For the log: the SHA-256 of the input file as this chip's round read it, and the CRC-32
    // of what the chip's memories held after the last write (empty where not written).
    QString inputSha256;
    QString crc32Flash;
    QString crc32Eeprom;
};

// Runs body for every port at once, each on its own thread (the first on the calling one).
// Each body owns its port, link, timing state and window; nothing is shared but what the
// body shares on purpose. The threads are QThreads: a serial port object made in a body
// lives and dies on one that Qt accepts for its notifiers.
std::vector<PortOutcome> runOnPorts(const QStringList &ports,
                                    const std::function<PortOutcome(int index)> &body);

// 130 if interrupted; else 1 if any port did not complete; else 3 if any chip's contents were
// wrong; else 0.
int combinedExitCode(const std::vector<PortOutcome> &outcomes, bool interrupted);

// The table printed at the end: port, chip, result, bytes, time, serial number.
QString summaryTable(const std::vector<PortOutcome> &outcomes);
// Every failed chip of a run, under the table: round, port, serial number, cause.
QString failedChipsTable(const std::vector<PortOutcome> &failed);

// "-P a -P b,c": every port named, in order, each once.
QStringList splitPortList(const QStringList &given);
