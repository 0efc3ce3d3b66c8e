#include "ChipSession.h"

#include "Interrupts.h"
#include "Zir.h"
#include "link/Link.h"
#include "link/PortOpenError.h"
#include "ops/ChipTable.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"

#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <exception>
#include <iterator>

namespace {

enum class OptionId { Port, Chip, Memory, Mode, Quiet, Force };

struct OptionEntry
{
    OptionId id;
    const char *shortName; // nullptr: long form only
    const char *longName;
    bool takesValue;
    unsigned needs; // the OptionSet bit a verb must have, 0 for every device verb
};

constexpr OptionEntry kOptions[] = {
    {OptionId::Port, "-P", "--port", true, 0},
    {OptionId::Chip, "-p", "--chip", true, 0},
    {OptionId::Memory, "-m", "--memory", true, MemoryOption},
    {OptionId::Mode, nullptr, "--mode", true, ModeOption},
    {OptionId::Quiet, "-q", "--quiet", false, 0},
    {OptionId::Force, nullptr, "--force", false, ForceOption},
};

// The "Gravação" modes by their command-line names, in mode order.
constexpr const char *kModeNames[] = {"normal", "diferencial", "rapida"};

const OptionEntry *findOption(const QString &name)
{
    for (const OptionEntry &entry : kOptions) {
        if ((entry.shortName && name == QLatin1String(entry.shortName)) ||
            name == QLatin1String(entry.longName))
            return &entry;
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
        const OptionEntry *entry = findOption(name);
        if (!entry || (!entry->takesValue && equals >= 0))
            return str(S::ZirUnknownOption).arg(verb, word);
        if (entry->needs & ~optionSet)
            return str(S::ZirOptionNotHere).arg(verb, name);
        const size_t index = size_t(entry - kOptions);
        given[index] = true;
        if (!entry->takesValue)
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

} // namespace

QString chipName(const ChipRow &row)
{
    return str(row.caption).section(QLatin1Char(' '), 0, 0);
}

QString hexByte(quint8 byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper();
}

ChipSession::ChipSession(const VerbCall &call, const Invocation &invocation)
    : call_(call), invocation_(invocation),
      clock_(call.environment.clock ? *call.environment.clock : ownClock_)
{
}

ChipSession::~ChipSession() = default;

bool ChipSession::open(TerminalWindow::Options options)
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

namespace {

// A run a signal stopped says so, except to a reader that has gone away.
int interrupted(QTextStream &err)
{
    if (InterruptGuard::signalNumber() != SIGPIPE)
        err << str(S::ZirInterrupted) << '\n';
    return InterruptGuard::exitCode();
}

} // namespace

int ChipSession::finish(const OpResult &result)
{
    window_->clearProgress();
    // What reached its end is done, whenever the signal came (an erase the chip has already
    // taken, for one).
    if (result.end == OpEnd::Succeeded)
        return Success;
    if (result.end == OpEnd::Cancelled || InterruptGuard::requested())
        return interrupted(call_.err);
    // Wrong contents are the verb's to tell; the other ends leave their cause in panel 0.
    if (result.end == OpEnd::Failed)
        return ContentsWrong;
    if (!window_->statusText(0).isEmpty())
        call_.err << window_->statusText(0) << '\n';
    return Failed;
}

void ChipSession::releaseLines()
{
    if (window_)
        window_->clearProgress();
    if (link_ && link_->hasPort()) {
        try {
            link_->ReleaseLines();
        } catch (const std::exception &) {
            // The error that led here is the one to report.
        }
    }
}

int runOnChip(const VerbCall &call, unsigned optionSet,
              const std::function<int(const Invocation &, ChipSession &)> &body,
              const std::function<QString(const Invocation &)> &check)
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
        // A signal is the cause of whatever it interrupted (an output pipe that would not
        // open, a write to a reader that has gone).
        if (InterruptGuard::requested()) {
            code = interrupted(call.err);
        } else {
            QString text = QString::fromUtf8(e.what());
            call.err << text.replace(QLatin1Char('\r'), QLatin1Char('\n')) << '\n';
            code = Failed;
        }
    }
    call.out.flush();
    call.err.flush();
    // Whoever read the results has gone, before or while they were written.
    if (InterruptGuard::signalNumber() == SIGPIPE)
        code = InterruptGuard::exitCode();
    return code;
}
