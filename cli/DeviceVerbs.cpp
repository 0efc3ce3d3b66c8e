#include "DeviceVerbs.h"

#include "ChipSession.h"
#include "Reports.h"
#include "Stopwatch.h"
#include "files/FileAccess.h"
#include "files/FileFormat.h"
#include "link/Link.h"
#include "link/SerialPortLines.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/ConnectionTest.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "ops/SignatureBytes.h"
#include "resources/StringTable.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTextStream>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kRapida = 2;
constexpr int kRapidaVerified = 15; // Rápida reads back only the first bytes

// An operation whose result is its status text, printed on success.
int runSimple(const VerbCall &call, OpResult (*operation)(Link &, WindowSeam &))
{
    return runOnChip(call, 0, [&](const Invocation &, ChipSession &session) {
        if (!session.open())
            return int(Failed);
        const int code = session.finish(operation(session.link(), session.window()));
        if (code == Success)
            call.out << session.window().statusText(0) << '\n';
        return code;
    });
}

// A file the verb reads must be there, and be a file, before the chip is touched; "-" is
// standard input.
QString inputFileProblem(const VerbCall &call, const Invocation &invocation)
{
    const QString &file = invocation.arguments.value(0);
    const QFileInfo info(file);
    if (isStandardStream(file) || info.isFile())
        return QString();
    const QString verb = QLatin1String(call.name);
    if (info.isDir())
        return str(S::ZirIsAFolder).arg(verb, file);
    if (info.exists())
        return str(S::ZirNotARegularFile).arg(verb, file);
    return str(S::ZirNoSuchFile).arg(verb, file);
}

// A script cannot answer the window's question about a binary name holding HEX text: it is
// a usage error until --format says which.
QString formatProblem(const VerbCall &call, const Invocation &invocation)
{
    const QString &file = invocation.arguments.value(0);
    if (!binaryNameHoldsHex(file, invocation.format))
        return QString();
    return str(S::ZirBinaryNameHexContent).arg(QLatin1String(call.name), file);
}

// Runs the body unless the file it reads is missing (exit 1, a file error, before the port)
// or its format is in doubt (exit 2).
int withInputFile(const VerbCall &call, unsigned optionSet,
                  const std::function<int(const Invocation &, ChipSession &)> &body)
{
    const auto run = [&](const Invocation &invocation, ChipSession &session) {
        const QString problem = inputFileProblem(call, invocation);
        if (problem.isEmpty())
            return body(invocation, session);
        call.err << problem << '\n';
        return int(Failed);
    };
    return runOnChip(call, optionSet | FormatOption, run,
                     [&](const Invocation &invocation) { return formatProblem(call, invocation); });
}

QString portField(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

int testVerb(const VerbCall &call)
{
    return runOnChip(call, 0, [&](const Invocation &invocation, ChipSession &session) {
        if (!session.open())
            return int(Failed);
        SignatureBytes signature;
        const int code =
            session.finish(TestConnection(session.link(), session.window(), &signature));
        if (code != Success)
            return code;
        const ChipRow &given = *invocation.chip;
        if (signature.count == 0) {
            call.out << session.window().statusText(0) << '\n'
                     << str(S::ZirNoSignature).arg(chipName(given)) << '\n';
            return int(Success);
        }
        const KnownChip *known = chipBySignature(signature);
        const QString answered =
            known ? str(S::ZirChipAnswered).arg(QLatin1String(known->name), signature.hex())
                  : str(S::ZirChipUnknown).arg(signature.hex());
        if (!known || qstrcmp(known->commandLineName, given.commandLineName) != 0) {
            call.err << answered << '\n' << str(S::ZirChipMismatch).arg(chipName(given)) << '\n';
            return int(Failed);
        }
        call.out << session.window().statusText(0) << '\n' << answered << '\n';
        return int(Success);
    });
}

int eraseVerb(const VerbCall &call)
{
    return runSimple(call, ChipErase);
}

int portsVerb(const VerbCall &call)
{
    if (!call.words.isEmpty()) {
        const QString verb = QLatin1String(call.name);
        call.err << str(S::ZirWrongArguments).arg(verb, verb) << '\n';
        return UsageError;
    }
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        return a.portName() < b.portName();
    });
    if (ports.isEmpty())
        call.err << str(S::ZirNoPortsPresent) << '\n';
    for (const QSerialPortInfo &port : ports) {
        const QString usb = port.hasVendorIdentifier() && port.hasProductIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QString();
        call.out << port.portName() << '\t' << port.systemLocation() << '\t'
                 << portField(port.description()) << '\t' << portField(port.manufacturer()) << '\t'
                 << portField(usb) << '\n';
    }
    call.out.flush();
    return Success;
}

int programVerb(const VerbCall &call)
{
    return withInputFile(
        call, MemoryOption | ModeOption, [&](const Invocation &invocation, ChipSession &session) {
            if (!session.open())
                return int(Failed);
            // Pending, so the run programs it without a dialog.
            session.state().pendingFile = invocation.arguments[0];
            const Stopwatch watch(session.clock());
            const OpResult result =
                ProgramAndVerify(session.link(), session.window(), invocation.format);
            const int code = session.finish(result);
            if (code == Success) {
                call.out << session.window().statusText(0) << '\n';
                const int verified = invocation.mode == kRapida
                                         ? qMin(result.bytesDone, kRapidaVerified)
                                         : result.bytesDone;
                call.err << str(S::ZirProgramSummary)
                                .arg(result.bytesDone)
                                .arg(verified)
                                .arg(watch.secondsText())
                         << '\n';
            }
            if (code == ContentsWrong)
                reportWriteFailure(call.err, session.window().statusText(0), result);
            return code;
        });
}

int readVerb(const VerbCall &call)
{
    const auto body = [&](const Invocation &invocation, ChipSession &session) {
        TerminalWindow::Options options;
        options.saveFile = invocation.arguments[0];
        if (!session.open(options))
            return int(Failed);
        // Interrupted, zir keeps its promise: a regular file appears whole or not at all.
        const ReadOptions read{invocation.format, false};
        const int code = session.finish(ReadToFile(session.link(), session.window(), read));
        // The bytes themselves may be on standard output: then no word may follow them.
        const bool dataOnOut = isStandardStream(options.saveFile) ||
                               namedDescriptor(options.saveFile) == STDOUT_FILENO;
        if (code == Success)
            (dataOnOut ? call.err : call.out) << session.window().statusText(0) << '\n';
        return code;
    };
    return runOnChip(call, MemoryOption | FormatOption, body);
}

int compareVerb(const VerbCall &call)
{
    return withInputFile(
        call, MemoryOption, [&](const Invocation &invocation, ChipSession &session) {
            TerminalWindow::Options options;
            options.openFile = invocation.arguments[0];
            if (!session.open(options))
                return int(Failed);
            const OpResult result =
                CompareWithFile(session.link(), session.window(), invocation.format);
            const int code = session.finish(result);
            if (code == Success) {
                call.out << session.window().statusText(1) << '\n';
            } else if (code == ContentsWrong) {
                reportDifferences(call.out, result, !invocation.eeprom);
            }
            return code;
        });
}
