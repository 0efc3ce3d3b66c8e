#include "verbs/DeviceVerbs.h"

#include "files/FileAccess.h"
#include "files/FileFormat.h"
#include "link/Link.h"
#include "link/SerialPortLines.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/ConnectionTest.h"
#include "ops/MemoryRun.h"
#include "ops/PartNames.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "ops/SignatureBytes.h"
#include "resources/StringTable.h"
#include "session/ChipDiagnosis.h"
#include "session/ChipFinder.h"
#include "session/ChipSession.h"
#include "session/ChipTexts.h"
#include "session/Narration.h"
#include "session/Reports.h"
#include "session/RunOnChip.h"
#include "session/Stopwatch.h"
#include "session/ZirEnvironment.h"
#include "session/ZirPorts.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTextStream>
#include <algorithm>
#include <unistd.h>

namespace {

constexpr int kRapida = 2;
constexpr int kRapidaVerified = 15; // Rápida reads back only the first bytes

// The operation a verb stands for, as -v names it.
Operation verbOperation(const Invocation &invocation, Operation::Kind kind)
{
    Operation operation;
    operation.memory = invocation.eeprom ? Operation::Memory::Eeprom : Operation::Memory::Flash;
    operation.kind = kind;
    return operation;
}

// The verb's file, read once before the port is opened.
struct VerbInput
{
    ImageLoad load;
    vetorbyte image;
};

// Checks the verb's file as "Gravar" and "Comparar" do, before the chip is touched: false
// after saying why there is nothing to put against it.
bool acceptVerbImage(VerbInput &input, ChipSession &session, S empty, vetorbyte &image)
{
    if (input.load.end == ImageLoad::End::TooLarge)
        showTooLargeBox(session.window());
    if (!hasDataForRun(input.load, session.window(), empty) ||
        !fitsSelectedMemory(input.load.length, session.state(), session.window()))
        return false;
    image.swap(input.image);
    image.resize(size_t(input.load.length));
    return true;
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

// Reads the verb's file, then runs the body, unless the file is missing (exit 1, a file
// error) or its format is in doubt (exit 2): a script cannot answer the window's question
// about a binary name holding HEX text, so it is a usage error until --format says which.
// Either way the port stays closed.
int withInputFile(const VerbCall &call, unsigned optionSet,
                  const std::function<int(const Invocation &, ChipSession &, VerbInput &)> &body)
{
    const auto run = [&](const Invocation &invocation, ChipSession &session) {
        const QString problem = inputFileProblem(call, invocation);
        if (!problem.isEmpty()) {
            call.err << problem << '\n';
            return int(Failed);
        }
        const QString &file = invocation.arguments[0];
        VerbInput input;
        input.load =
            loadProgramFile(ImageSource::argument(file), invocation.format, input.image, {});
        if (input.load.end == ImageLoad::End::Declined) {
            call.err << str(S::ZirBinaryNameHexContent).arg(QLatin1String(call.name), file) << '\n';
            return int(UsageError);
        }
        return body(invocation, session, input);
    };
    return runOnChip(call, optionSet | FormatOption, run);
}

QString portField(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

} // namespace

int testVerb(const VerbCall &call)
{
    const unsigned options = FindsChipItself; // without -p it looks for the chip
    return runOnChip(call, options, [&](const Invocation &invocation, ChipSession &session) {
        if (const int code = session.start({}, ChipCheck::None))
            return code;
        if (invocation.autoPart)
            return findChipForTest(session, invocation.verbose, call.out, call.err);
        SignatureBytes signature;
        const int code =
            session.finish(TestConnection(session.link(), session.window(), &signature));
        if (code != Success)
            return code;
        if (invocation.verbose)
            call.err << settleText(session.link()) << '\n';
        const QLatin1String given(invocation.part->name);
        if (signature.count == 0) {
            call.out << session.window().statusText(0) << '\n'
                     << str(S::ZirNoSignature).arg(given) << '\n';
            return int(Success);
        }
        const KnownChip *known = chipBySignature(signature);
        const QString answered =
            known ? str(S::ZirChipAnswered).arg(QLatin1String(known->name), signature.hex())
                  : str(S::ZirChipUnknown).arg(signature.hex());
        // The ATmega8, 8515 and 8535 share their instructions but not their fuses.
        if (!known || given != QLatin1String(known->name)) {
            call.err << answered << '\n' << str(S::ZirChipMismatch).arg(given) << '\n';
            return int(Failed);
        }
        call.out << session.window().statusText(0) << '\n' << answered << '\n';
        return int(Success);
    });
}

int eraseVerb(const VerbCall &call)
{
    return runOnChip(call, OverrideOption, [&](const Invocation &, ChipSession &session) {
        if (const int code = session.start({}, ChipCheck::ErasesFirst))
            return code;
        if (const int code = session.erase())
            return code;
        call.out << session.window().statusText(0) << '\n';
        return session.checkAfterErase();
    });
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
    const std::vector<FtdiAdapter> adapters = ftdiAdapters(call.environment);
    if (ports.isEmpty() && adapters.empty())
        call.err << str(S::ZirNoPortsPresent) << '\n';
    for (const QSerialPortInfo &port : ports) {
        const QString usb = port.hasVendorIdentifier() && port.hasProductIdentifier()
                                ? QStringLiteral("%1:%2")
                                      .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                                      .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'))
                                : QString();
        call.out << port.portName() << '\t' << port.systemLocation() << '\t'
                 << portField(port.description()) << '\t' << portField(port.manufacturer()) << '\t'
                 << portField(usb) << '\t'
                 << portField(SerialPortLines::driverName(port.portName())) << '\n';
    }
    // Each FT232R once more, as zir drives it in bit-bang mode, beside the tty it also is.
    for (const FtdiAdapter &adapter : adapters)
        call.out << ftdiPortName(adapter) << '\t'
                 << portField(adapter.tty.isEmpty() ? QString() : "/dev/" + adapter.tty) << '\t'
                 << portField(adapter.description) << "\t-\t0403:6001\tlibftdi\n";
    call.out.flush();
    return Success;
}

int programVerb(const VerbCall &call)
{
    return withInputFile(
        call, MemoryOption | ModeOption | OverrideOption,
        [&](const Invocation &invocation, ChipSession &session, VerbInput &input) {
            if (!session.open())
                return int(Failed);
            vetorbyte image;
            if (!acceptVerbImage(input, session, S::NothingToProgram, image))
                return session.finish({});
            const bool erases =
                !invocation.eeprom &&
                erasesBeforeWriting(invocation.chip->flashCode, quint8(invocation.mode));
            if (const int code =
                    session.checkChip(erases ? ChipCheck::ErasesFirst : ChipCheck::Signature))
                return code;
            if (const int code = session.eraseHiddenAndCheck())
                return code;
            const Stopwatch watch(session.clock());
            // The erase is an operation of its own, so that -v can time it.
            if (erases && !session.erasedAlready()) {
                if (const int code = session.erase())
                    return code;
            }
            session.narrate(verbOperation(invocation, Operation::Kind::Write), int(image.size()),
                            &image);
            WriteOptions write;
            write.eraseFirst = false;
            write.finalPass = true; // zir reads the whole result back after the last write
            const OpResult result =
                ProgramLoadedImage(session.link(), session.window(), image, write);
            const int code = session.finish(result);
            if (code == Success) {
                session.narrated(result.bytesDone);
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
        if (const int code = session.start(options, ChipCheck::Signature))
            return code;
        const ProgrammingState &state = session.state();
        session.narrate(verbOperation(invocation, Operation::Kind::Read),
                        invocation.eeprom ? state.eepromCapacity : state.flashCapacity);
        // Interrupted, zir keeps its promise: a regular file appears whole or not at all.
        const ReadOptions read{invocation.format, false};
        const OpResult result = ReadToFile(session.link(), session.window(), read);
        const int code = session.finish(result);
        if (code == Success)
            session.narrated(result.bytesDone);
        // The bytes themselves may be on standard output: then no word may follow them.
        const bool dataOnOut = isStandardStream(options.saveFile) ||
                               namedDescriptor(options.saveFile) == STDOUT_FILENO;
        if (code == Success)
            (dataOnOut ? call.err : call.out) << session.window().statusText(0) << '\n';
        return code;
    };
    return runOnChip(call, MemoryOption | FormatOption | OverrideOption, body);
}

int compareVerb(const VerbCall &call)
{
    return withInputFile(
        call, MemoryOption | OverrideOption,
        [&](const Invocation &invocation, ChipSession &session, VerbInput &input) {
            if (!session.open())
                return int(Failed);
            vetorbyte image;
            if (!acceptVerbImage(input, session, S::NothingToCompare, image))
                return session.finish({});
            if (const int code = session.checkChip(ChipCheck::Signature))
                return code;
            const Operation verify = verbOperation(invocation, Operation::Kind::Verify);
            session.narrate(verify, int(image.size()), &image);
            const OpResult result = CompareWithImage(session.link(), session.window(), image);
            const int code = session.finish(result);
            if (code == Success) {
                session.narrated(result.bytesDone);
                call.out << session.window().statusText(1) << '\n';
            } else if (code == ContentsWrong) {
                reportDifferences(call.out, result, !invocation.eeprom);
            }
            return code;
        });
}
