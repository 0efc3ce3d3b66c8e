#include "DeviceVerbs.h"

#include "Interrupts.h"
#include "TerminalWindow.h"
#include "Zir.h"
#include "link/Link.h"
#include "link/MonotonicClock.h"
#include "link/PortOpenError.h"
#include "link/ProgrammingState.h"
#include "ops/ChipErase.h"
#include "ops/ChipTable.h"
#include "ops/ConnectionTest.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "ops/SignatureBytes.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>

namespace {

enum ExitCode { Success = 0, Failed = 1, UsageError = 2, ContentsWrong = 3, Interrupted = 130 };

// The options a verb takes beyond -P, -p and -q.
enum OptionSet : unsigned { MemoryOption = 1, ModeOption = 2, ForceOption = 4 };

enum class OptionId { Port, Chip, Memory, Mode, Quiet, Force };

struct OptionSpec
{
    OptionId id;
    const char *shortName; // nullptr: long form only
    const char *longName;
    bool takesValue;
    unsigned needs; // the OptionSet bit a verb must have, 0 for every device verb
};

constexpr OptionSpec kOptions[] = {
    {OptionId::Port, "-P", "--port", true, 0},
    {OptionId::Chip, "-p", "--chip", true, 0},
    {OptionId::Memory, "-m", "--memory", true, MemoryOption},
    {OptionId::Mode, nullptr, "--mode", true, ModeOption},
    {OptionId::Quiet, "-q", "--quiet", false, 0},
    {OptionId::Force, nullptr, "--force", false, ForceOption},
};

// The "Gravação" modes by their command-line names, in mode order.
constexpr const char *kModeNames[] = {"normal", "diferencial", "rapida"};

// A device verb's command line, checked.
struct Invocation
{
    QString port;
    const ChipRow *chip = nullptr;
    bool eeprom = false;
    int mode = 0;
    bool quiet = false;
    bool force = false;
    QStringList arguments;
};

QString chipName(const ChipRow &row)
{
    return str(row.caption).section(QLatin1Char(' '), 0, 0);
}

const OptionSpec *findOption(const QString &name)
{
    for (const OptionSpec &spec : kOptions) {
        if ((spec.shortName && name == QLatin1String(spec.shortName)) ||
            name == QLatin1String(spec.longName))
            return &spec;
    }
    return nullptr;
}

// Reads the options and arguments; returns the usage error, or an empty text.
QString parse(const VerbCall &call, unsigned optionSet, Invocation &invocation)
{
    const QString verb = QLatin1String(call.name);
    QString values[std::size(kOptions)];
    bool given[std::size(kOptions)] = {};
    bool optionsEnded = false;
    for (int i = 0; i < call.words.size(); ++i) {
        const QString &word = call.words[i];
        if (optionsEnded || word == QLatin1String("-") || !word.startsWith(QLatin1Char('-'))) {
            invocation.arguments << word;
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const int equals = word.startsWith(QLatin1String("--")) ? word.indexOf('=') : -1;
        const QString name = equals < 0 ? word : word.left(equals);
        const OptionSpec *spec = findOption(name);
        if (!spec || (!spec->takesValue && equals >= 0))
            return str(S::ZirUnknownOption).arg(verb, word);
        if (spec->needs & ~optionSet)
            return str(S::ZirOptionNotHere).arg(verb, name);
        const size_t index = size_t(spec - kOptions);
        given[index] = true;
        if (!spec->takesValue)
            continue;
        if (equals >= 0)
            values[index] = word.mid(equals + 1);
        else if (i + 1 < call.words.size())
            values[index] = call.words[++i];
        if (values[index].isEmpty())
            return str(S::ZirOptionNeedsValue).arg(verb, name);
    }

    const auto value = [&](OptionId id) { return values[size_t(id)]; };
    invocation.quiet = given[size_t(OptionId::Quiet)];
    invocation.force = given[size_t(OptionId::Force)];
    invocation.port =
        given[size_t(OptionId::Port)] ? value(OptionId::Port) : call.environment.portVariable;

    const QString chip = value(OptionId::Chip);
    if (!chip.isEmpty()) {
        invocation.chip = chipByCommandLineName(chip);
        if (!invocation.chip)
            return str(S::ZirUnknownChip).arg(verb, chip);
    }
    const QString memory = value(OptionId::Memory);
    if (!memory.isEmpty() && memory != QLatin1String("flash") && memory != QLatin1String("eeprom"))
        return str(S::ZirUnknownMemory).arg(verb, memory);
    invocation.eeprom = memory == QLatin1String("eeprom");
    const QString mode = value(OptionId::Mode);
    if (!mode.isEmpty()) {
        const auto *found = std::find_if(std::begin(kModeNames), std::end(kModeNames),
                                         [&](const char *m) { return mode == QLatin1String(m); });
        if (found == std::end(kModeNames) && mode != QStringLiteral("rápida"))
            return str(S::ZirUnknownMode).arg(verb, mode);
        invocation.mode = found == std::end(kModeNames) ? 2 : int(found - kModeNames);
    }

    if (invocation.port.isEmpty())
        return str(S::ZirNeedsPort).arg(verb);
    if (!invocation.chip)
        return str(S::ZirNeedsChip).arg(verb);
    if (call.argumentCount >= 0 && invocation.arguments.size() != call.argumentCount)
        return str(S::ZirWrongArguments)
            .arg(verb, verb + QLatin1Char(' ') + QLatin1String(call.synopsis));
    const ChipRow &row = *invocation.chip;
    if (invocation.eeprom && row.eepromCode == 0)
        return str(S::ZirNoEeprom).arg(verb, chipName(row));
    if (invocation.mode == 1 && !row.controls.diferencial)
        return str(S::ZirNoDiferencial).arg(verb, chipName(row));
    return QString();
}

// One device verb's run: the state, the terminal window and the link on the opened port.
class ChipSession
{
public:
    ChipSession(const VerbCall &call, const Invocation &invocation)
        : call_(call), invocation_(invocation),
          clock_(call.environment.clock ? *call.environment.clock : ownClock_)
    {
    }

    // After an error thrown out of an operation: the lines left idle, as far as the port lets.
    void releaseLines()
    {
        if (window_)
            window_->clearProgress();
        if (link_ && link_->hasPort()) {
            try {
                link_->ReleaseLines();
            } catch (const PortLost &) {
            }
        }
    }

    // Opens the port as the window does and puts the chip's row in force; false after it
    // has said why not.
    bool open(TerminalWindow::Options options = {})
    {
        auto lines = std::make_shared<std::unique_ptr<SerialLines>>();
        const PortOpener &opener = call_.environment.opener;
        try {
            *lines = opener ? opener(invocation_.port) : openPort(invocation_.port, clock_);
        } catch (const PortOpenError &e) {
            call_.err << "zir: " << e.cause() << '\n';
            return false;
        }
        if (!*lines) {
            call_.err << "zir: " << str(S::PortOtherError).arg(invocation_.port, QString()) << '\n';
            return false;
        }
        applyChipValues(*invocation_.chip, state_);
        state_.targetCode = memoryTargetCode(state_.targetCode, invocation_.eeprom);
        state_.mode = quint8(invocation_.mode);
        options.progress = call_.environment.errIsTerminal && !invocation_.quiet;
        options.force = invocation_.force;
        options.eeprom = invocation_.eeprom;
        window_ = std::make_unique<TerminalWindow>(call_.err, state_, options);
        link_ = std::make_unique<Link>(state_, clock_, *window_,
                                       [lines](const QString &) { return std::move(*lines); });
        return link_->OpenSerialPort(invocation_.port);
    }

    // The exit code of an operation's end; says what went wrong on standard error.
    int finish(const OpResult &result)
    {
        window_->clearProgress();
        if (result.end == OpEnd::Cancelled || InterruptGuard::requested()) {
            call_.err << str(S::ZirInterrupted) << '\n';
            return Interrupted;
        }
        if (result.end == OpEnd::Succeeded)
            return Success;
        // Wrong contents are the verb's to tell; the other ends leave their cause in panel 0.
        if (result.end == OpEnd::Failed)
            return ContentsWrong;
        if (!window_->statusText(0).isEmpty())
            call_.err << window_->statusText(0) << '\n';
        return Failed;
    }

    Link &link() { return *link_; }
    TerminalWindow &window() { return *window_; }
    ProgrammingState &state() { return state_; }

private:
    const VerbCall &call_;
    const Invocation &invocation_;
    MonotonicClock ownClock_;
    Clock &clock_;
    ProgrammingState state_;
    std::unique_ptr<TerminalWindow> window_;
    std::unique_ptr<Link> link_;
};

// Parses, then runs the body, which opens the port, with a signal guard around it. Errors
// thrown by the body (a file that cannot be read or written) end it with exit 1 and their
// own text. `check` adds the verb's own usage errors.
int runOnChip(const VerbCall &call, unsigned optionSet,
              const std::function<int(const Invocation &, ChipSession &)> &body,
              const std::function<QString(const Invocation &)> &check = {})
{
    Invocation invocation;
    QString problem = parse(call, optionSet, invocation);
    if (problem.isEmpty() && check)
        problem = check(invocation);
    if (!problem.isEmpty()) {
        call.err << problem << '\n';
        return UsageError;
    }
    InterruptGuard guard;
    ChipSession session(call, invocation);
    int code = Failed;
    try {
        code = body(invocation, session);
    } catch (const std::exception &e) {
        session.releaseLines();
        QString text = QString::fromUtf8(e.what());
        call.err << text.replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
        code = Failed;
    }
    call.out.flush();
    call.err.flush();
    return code;
}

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

QString hexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

// A file the verb reads must be there before the chip is touched.
QString inputFileProblem(const VerbCall &call, const Invocation &invocation)
{
    const QString &file = invocation.arguments.value(0);
    if (QFileInfo(file).isFile())
        return QString();
    return str(S::ZirNoSuchFile).arg(QLatin1String(call.name), file);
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
        if (code == Success)
            call.out << session.window().statusText(0) << '\n';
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
