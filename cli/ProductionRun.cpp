#include "ProductionRun.h"

#include "FileWatch.h"
#include "JsonProgress.h"
#include "PortBoard.h"
#include "ProductionLog.h"
#include "resources/StringTable.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

class Production
{
public:
    Production(const ProductionOptions &options, const ProductionContext &context,
               const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
               QTextStream &err)
        : options_(options), context_(context), body_(body), out_(out), err_(err),
          board_(err, options.ports, context.errIsTerminal && !options.jsonProgress)
    {
        clock_.start();
    }

    int run();

private:
    PortOutcome runChip(int port, int round);
    bool nextRound(int round, const std::vector<PortOutcome> &outcomes);
    void record(const PortOutcome &outcome, const QString &signature);

    const ProductionOptions &options_;
    const ProductionContext &context_;
    const std::function<PortOutcome(const ChipRound &)> &body_;
    QTextStream &out_;
    QTextStream &err_;
    PortBoard board_;
    QElapsedTimer clock_;
    std::unique_ptr<SerialCounter> serials_;
    std::unique_ptr<ProductionLog> log_;
    std::unique_ptr<JsonProgress> json_;
    std::mutex outMutex_;
    QString inputHash_;
    std::atomic<int> good_{0}, failed_{0};
};

PortOutcome Production::runChip(int port, int round)
{
    ChipRound chip;
    chip.port = port;
    chip.round = round;
    QElapsedTimer took;
    took.start();
    if (serials_) {
        try {
            chip.serial = serials_->take();
        } catch (const std::exception &e) {
            PortOutcome failed;
            failed.port = options_.ports[port];
            failed.result = QString::fromUtf8(e.what());
            failed.inputSha256 = inputHash_; // the input as the last chip got it
            board_.message(port, failed.result);
            record(failed, QString());
            return failed;
        }
    }
    const QString portName = options_.ports[port];
    chip.progress = [&, port, portName](const QString &op, const QString &status, qint64 done,
                                        qint64 total) {
        const QString line = total > 0 ? str(S::ProductionProgressLine)
                                             .arg(status)
                                             .arg(done * 100 / total)
                                             .arg(done)
                                             .arg(total)
                                       : status;
        board_.update(port, status, line, done == total);
        if (json_)
            json_->progress(portName, op, done, total);
    };
    chip.message = [&, port](const QString &text) { board_.message(port, text); };
    PortOutcome outcome = body_(chip);
    outcome.port = portName;
    // A watched input changes between rounds (on its one port); otherwise every chip gets
    // the input as it was loaded once.
    if (options_.watch && !outcome.inputSha256.isEmpty())
        inputHash_ = outcome.inputSha256;
    if (chip.serial)
        outcome.serial = QString::number(*chip.serial);
    if (outcome.seconds == 0)
        outcome.seconds = double(took.elapsed()) / 1000.0;
    board_.update(port, outcome.result, outcome.result, true);
    // Logged as the chip ends, not when the slowest port of its round does.
    record(outcome, outcome.signature);
    return outcome;
}

void Production::record(const PortOutcome &outcome, const QString &signature)
{
    (outcome.exitCode == 0 ? good_ : failed_)++;
    if (json_)
        json_->finished(outcome.port, outcome.result, outcome.exitCode, outcome.bytes,
                        outcome.serial);
    if (!log_)
        return;
    ProductionRecord row;
    row.when = QDateTime::currentDateTime();
    row.port = outcome.port;
    row.chip = outcome.chip;
    row.signature = signature;
    row.operations = context_.operationsText;
    row.inputName = context_.inputFile;
    row.inputSha256 = outcome.inputSha256;
    row.serial = outcome.serial;
    row.result = outcome.result;
    row.bytes = outcome.bytes;
    row.seconds = outcome.seconds;
    row.crc32Flash = outcome.crc32Flash;
    row.crc32Eeprom = outcome.crc32Eeprom;
    try {
        log_->append(row);
    } catch (const std::exception &e) {
        err_ << QString::fromUtf8(e.what()) << '\n';
        err_.flush();
    }
}

bool Production::nextRound(int round, const std::vector<PortOutcome> &outcomes)
{
    if (context_.interrupted())
        return false;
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
    if (!context_.in)
        return false;
    const QString answer = context_.in->readLine();
    if (answer.isNull() || answer.trimmed().compare(QLatin1String("q"), Qt::CaseInsensitive) == 0)
        return false;
    return !context_.interrupted();
}

int Production::run()
{
    if (!options_.logFile.isEmpty()) {
        try {
            log_ = std::make_unique<ProductionLog>(options_.logFile);
        } catch (const std::exception &e) {
            err_ << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
    }
    if (options_.serial)
        serials_ = std::make_unique<SerialCounter>(options_.serial->start, options_.serialFile);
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

    std::vector<PortOutcome> last;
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
    board_.close();
    QTextStream &table = options_.jsonProgress ? err_ : out_;
    table << summaryTable(last);
    if (options_.repeat || options_.watch || options_.ports.size() > 1)
        table << str(S::ProductionCounts).arg(good_.load()).arg(failed_.load()) << '\n';
    table.flush();
    if (json_ && !json_->ok() && code == 0)
        code = 1;
    return code;
}

} // namespace

int runProduction(const ProductionOptions &options, const ProductionContext &context,
                  const std::function<PortOutcome(const ChipRound &)> &body, QTextStream &out,
                  QTextStream &err)
{
    return Production(options, context, body, out, err).run();
}
