#include "DeviceVerbs.h"

#include "ChipSession.h"
#include "files/FileAccess.h"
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

// A file the verb reads must be there, and be a file, before the chip is touched.
QString inputFileProblem(const VerbCall &call, const Invocation &invocation)
{
    const QString &file = invocation.arguments.value(0);
    const QFileInfo info(file);
    if (info.isFile())
        return QString();
    const QString verb = QLatin1String(call.name);
    if (info.isDir())
        return str(S::ZirIsAFolder).arg(verb, file);
    if (info.exists())
        return str(S::ZirNotARegularFile).arg(verb, file);
    return str(S::ZirNoSuchFile).arg(verb, file);
}

// Runs the body unless the file it reads is missing (exit 1, a file error, before the port).
int withInputFile(const VerbCall &call, unsigned optionSet,
                  const std::function<int(const Invocation &, ChipSession &)> &body)
{
    return runOnChip(call, optionSet, [&](const Invocation &invocation, ChipSession &session) {
        const QString problem = inputFileProblem(call, invocation);
        if (problem.isEmpty())
            return body(invocation, session);
        call.err << problem << '\n';
        return int(Failed);
    });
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
            const OpResult result = ProgramAndVerify(session.link(), session.window());
            const int code = session.finish(result);
            if (code == Success)
                call.out << session.window().statusText(0) << '\n';
            if (code == ContentsWrong)
                call.err << session.window().statusText(0) << '\n';
            if (code == ContentsWrong && !result.mismatches.empty()) {
                const ByteMismatch &at = result.mismatches.front();
                call.err << str(S::ZirVerifyFailed)
                                .arg(hexAddress(at.address), hexByte(at.expected),
                                     hexByte(at.actual))
                         << '\n';
            }
            return code;
        });
}

int readVerb(const VerbCall &call)
{
    return runOnChip(call, MemoryOption, [&](const Invocation &invocation, ChipSession &session) {
        TerminalWindow::Options options;
        options.saveFile = invocation.arguments[0];
        if (!session.open(options))
            return int(Failed);
        const int code = session.finish(ReadToFile(session.link(), session.window()));
        // The bytes themselves may be on standard output: then no word may follow them.
        const bool dataOnOut = isStandardStream(options.saveFile) ||
                               namedDescriptor(options.saveFile) == STDOUT_FILENO;
        if (code == Success)
            (dataOnOut ? call.err : call.out) << session.window().statusText(0) << '\n';
        return code;
    });
}

int compareVerb(const VerbCall &call)
{
    return withInputFile(
        call, MemoryOption, [&](const Invocation &invocation, ChipSession &session) {
            TerminalWindow::Options options;
            options.openFile = invocation.arguments[0];
            if (!session.open(options))
                return int(Failed);
            const OpResult result = CompareWithFile(session.link(), session.window());
            const int code = session.finish(result);
            if (code == Success) {
                call.out << session.window().statusText(1) << '\n';
            } else if (code == ContentsWrong) {
                call.out << result.differences << ' ' << str(S::BytesDifferent) << '\n'
                         << str(S::ZirDifferencesHeading) << '\n';
                for (const ByteMismatch &m : result.mismatches)
                    call.out << "0x" << hexAddress(m.address) << "    " << hexByte(m.expected)
                             << "       " << hexByte(m.actual) << '\n';
            }
            return code;
        });
}
