#include "production/ProductionRun.h"

#include "production/FileWatch.h"
#include "production/JsonProgress.h"
#include "production/PortBoard.h"
#include "production/ProductionLog.h"
#include "resources/StringTable.h"
#include "session/PlanSession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

Production::Production(const ProductionOptions &options, const ProductionContext &context,
                       const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
                       QTextStream &err)
    : options_(options), context_(context), body_(body), out_(out), err_(err),
      board_(err, options.ports, context.errIsTerminal && !options.jsonProgress),
      advised_(std::size_t(options.ports.size()))
{
    clock_.start();
}

Production::~Production() = default;

ProductionRecord Production::rowOf(const QString &port) const
{
    ProductionRecord row;
    row.when = QDateTime::currentDateTime();
    row.port = port;
    row.operations = context_.operationsText;
    row.inputName = context_.inputFile;
    row.inputSha256 = inputHash_;
    return row;
}

void Production::logStart(const QString &port, std::optional<quint64> serial)
{
    if (!log_)
        return;
    ProductionRecord row = rowOf(port);
    if (serial)
        row.serial = QString::number(*serial);
    row.result = str(S::ProductionInProgress);
    log_->append(row);
}

// Takes the chip's number and writes its first row; false, with `refused` filled in, when
// either cannot be done and the chip must not be touched.
bool Production::startChip(int port, ChipRound &chip, PortOutcome &refused)
{
    const QString &portName = options_.ports[port];
    std::optional<quint64> claimed;
    bool logFailed = false;
    const auto claim = [&](std::optional<quint64> number) {
        claimed = number;
        try {
            logStart(portName, number);
        } catch (...) {
            logFailed = true;
            throw;
        }
    };
    try {
        if (serials_)
            chip.serial = serials_->take([&](quint64 number) { claim(number); });
        else
            claim(std::nullopt);
    } catch (const std::exception &e) {
        refused.port = portName;
        refused.round = chip.round;
        refused.step = logFailed ? Step::log : Step::serial;
        refused.result = QString::fromUtf8(e.what());
        // A number whose first row was written but that the counter could not keep ends
        // with its cause, so that its last row is not left "em andamento".
        if (claimed)
            refused.serial = QString::number(*claimed);
        stop(refused.result);
        record(refused, !logFailed);
        return false;
    }
    if (context_.dryRun && chip.serial)
        board_.message(port, str(S::ProductionDrySerial).arg(*chip.serial));
    return true;
}

PortOutcome Production::runChip(int port, int round)
{
    ChipRound chip;
    chip.port = port;
    chip.round = round;
    QElapsedTimer took;
    took.start();
    PortOutcome refused;
    if (!startChip(port, chip, refused)) {
        board_.update(port, refused.result, refused.result, true);
        return refused;
    }
    const QString portName = options_.ports[port];
    chip.progress = [&, port, portName, round](const QString &op, const QString &status,
                                               qint64 done, qint64 total) {
        const QString line = total > 0 ? str(S::ProductionProgressLine)
                                             .arg(status)
                                             .arg(done * 100 / total)
                                             .arg(done)
                                             .arg(total)
                                       : status;
        board_.update(port, status, line, done == total);
        if (json_)
            json_->progress(portName, round, op, done, total);
    };
    chip.message = [&, port](const QString &text) { board_.message(port, text); };
    chip.advise = [&, port](const QString &text) { advise(port, text); };
    PortOutcome outcome = body_(chip);
    outcome.port = portName;
    outcome.round = round;
    // A watched input changes between rounds (on its one port); otherwise every chip gets
    // the input as it was loaded once.
    if (options_.watch && !outcome.inputSha256.isEmpty())
        inputHash_ = outcome.inputSha256;
    if (chip.serial)
        outcome.serial = QString::number(*chip.serial);
    if (outcome.seconds == 0)
        outcome.seconds = double(took.elapsed()) / 1000.0;
    // Logged as the chip ends, not when the slowest port of its round does.
    record(outcome, true);
    board_.update(port, outcome.result, outcome.result, true);
    return outcome;
}

void Production::record(PortOutcome &outcome, bool logIt)
{
    if (log_ && logIt) {
        ProductionRecord row = rowOf(outcome.port);
        row.chip = outcome.chip;
        row.signature = outcome.signature;
        row.serial = outcome.serial;
        row.result = outcome.result;
        row.bytes = outcome.bytes;
        row.seconds = outcome.seconds;
        // The input as this chip's round read it, where it got that far.
        if (!outcome.inputSha256.isEmpty())
            row.inputSha256 = outcome.inputSha256;
        row.crc32Flash = outcome.crc32Flash;
        row.crc32Eeprom = outcome.crc32Eeprom;
        try {
            log_->append(row);
        } catch (const std::exception &e) {
            // Whatever the chip holds, nothing on record says so: it cannot count as good.
            outcome.result = QString::fromUtf8(e.what());
            outcome.exitCode = 1;
            outcome.step = Step::log;
            stop(outcome.result);
        }
    }
    if (json_)
        json_->finished(outcome.port, outcome.round, outcome.step, outcome.result, outcome.exitCode,
                        outcome.bytes, outcome.serial);
    (outcome.exitCode == 0 ? good_ : failed_)++;
    if (outcome.exitCode != 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.emplace_back(int(options_.ports.indexOf(outcome.port)), outcome);
    }
}

void Production::advise(int port, const QString &text)
{
    // Each port's own set, touched only by that port's thread.
    QSet<QString> &told = advised_[std::size_t(port)];
    if (told.contains(text))
        return;
    told.insert(text);
    board_.message(port, text);
}

void Production::stop(const QString &reason)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopReason_.isEmpty())
        stopReason_ = reason;
}

bool Production::nextRound(int round, const std::vector<PortOutcome> &outcomes)
{
    if (context_.interrupted())
        return false;
    if (!stopReason_.isEmpty()) {
        board_.close();
        err_ << str(S::ProductionStopped).arg(stopReason_) << '\n';
        err_.flush();
        return false;
    }
    if (options_.watch) {
        board_.close();
        err_ << str(S::ProductionWatching).arg(context_.inputFile) << '\n';
        err_.flush();
        // What the round programmed is the file as it read it: a rewrite while the round ran
        // is a new version. A round that could not read it programmed nothing.
        const bool read = !outcomes.empty() && !outcomes.front().inputSha256.isEmpty();
        const FileStamp loaded =
            read ? FileStamp{true, QByteArray::fromHex(outcomes.front().inputSha256.toLatin1())}
                 : stampOf(context_.inputFile);
        return waitForNewVersion(context_.inputFile, context_.inputIsHex, loaded,
                                 context_.interrupted, context_.sleepMs)
            .has_value();
    }
    if (!options_.repeat || (options_.rounds > 0 && round >= options_.rounds))
        return false;
    board_.close();
    err_ << str(S::ProductionNextChip) << '\n';
    err_.flush();
    const std::optional<QString> answer =
        context_.answer ? context_.answer() : std::optional<QString>();
    if (context_.interrupted()) {
        err_ << str(S::ZirInterrupted) << '\n';
        return false;
    }
    return answer && answer->trimmed().compare(QLatin1String("q"), Qt::CaseInsensitive) != 0;
}

int Production::run()
{
    if (!openOutputs())
        return 1;
    std::vector<PortOutcome> last;
    int code = runRounds(last);
    report(last);
    if (json_ && !json_->ok() && code == 0)
        code = 1;
    return code;
}

bool Production::openOutputs()
{
    if (!options_.logFile.isEmpty() && !context_.dryRun) {
        try {
            log_ = std::make_unique<ProductionLog>(options_.logFile);
        } catch (const std::exception &e) {
            err_ << QString::fromUtf8(e.what()) << '\n';
            return false;
        }
    }
    if (options_.serial) {
        serials_ = std::make_unique<SerialCounter>(options_.serial->start, options_.serialFile,
                                                   options_.serial->bytes, context_.dryRun);
        serials_->setNotice([this](const QString &text) { board_.note(text); });
    }
    if (options_.jsonProgress)
        json_ = std::make_unique<JsonProgress>(
            [this](const QByteArray &line) {
                std::lock_guard<std::mutex> lock(outMutex_);
                out_ << QString::fromUtf8(line);
                out_.flush();
                return out_.status() == QTextStream::Ok;
            },
            [this] { return clock_.elapsed(); });
    if (!context_.inputFile.isEmpty())
        inputHash_ = sha256OfFile(context_.inputFile);
    return true;
}

int Production::runRounds(std::vector<PortOutcome> &last)
{
    int code = 0;
    for (int round = 1;; ++round) {
        last = runOnPorts(options_.ports, [&](int port) { return runChip(port, round); });
        const int roundCode = combinedExitCode(last, context_.interrupted());
        // The worst round decides: an interruption, then a failure, then wrong contents.
        if (roundCode == 130 || code == 130)
            code = 130;
        else if (roundCode == 1 || code == 1)
            code = 1;
        else
            code = qMax(code, roundCode);
        if (!nextRound(round, last))
            break;
    }
    return code;
}

void Production::report(const std::vector<PortOutcome> &last)
{
    board_.close();
    std::stable_sort(failures_.begin(), failures_.end(), [](const auto &a, const auto &b) {
        return std::make_pair(a.second.round, a.first) < std::make_pair(b.second.round, b.first);
    });
    std::vector<PortOutcome> failed;
    for (const auto &failure : failures_)
        failed.push_back(failure.second);
    QTextStream &table = options_.jsonProgress ? err_ : out_;
    table << summaryTable(last) << failedChipsTable(failed);
    if (options_.repeat || options_.watch || options_.ports.size() > 1)
        table << str(S::ProductionCounts).arg(good_.load()).arg(failed_.load()) << '\n';
    table.flush();
}

int runProduction(const ProductionOptions &options, const ProductionContext &context,
                  const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
                  QTextStream &err)
{
    return Production(options, context, body, out, err).run();
}
