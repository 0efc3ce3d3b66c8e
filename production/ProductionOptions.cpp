#include "production/ProductionOptions.h"

#include "production/PortRunner.h"
#include "resources/StringTable.h"
#include "session/ZirPorts.h"

namespace {

// "--name=value" or "--name value"; the value, or nullopt when the word is not this option.
std::optional<QString> valueOf(const QStringList &words, int &i, const char *shortName,
                               const char *longName, QString &error)
{
    const QString &word = words[i];
    const QString name = QLatin1String(longName);
    if (word.startsWith(name + QLatin1Char('=')))
        return word.mid(name.size() + 1);
    if (word != name && !(shortName && word == QLatin1String(shortName)))
        return std::nullopt;
    if (i + 1 >= words.size()) {
        error = str(S::ProductionNeedsValue).arg(word);
        return QString();
    }
    return words[++i];
}

// --repeat [COUNT] or --repeat=COUNT at words[i]; a count taken after it moves i past it.
void takeRepeat(const QStringList &words, int &i, ProductionOptions &options, QString &error)
{
    options.repeat = true;
    const QString &word = words[i];
    if (word.startsWith(QLatin1String("--repeat="))) {
        bool ok = false;
        options.rounds = word.mid(9).toInt(&ok);
        if (!ok || options.rounds < 1)
            error = str(S::ProductionBadRepeat).arg(word.mid(9));
        return;
    }
    // The count is optional: a number right after it is the count.
    bool isCount = false;
    const int count = i + 1 < words.size() ? words[i + 1].toInt(&isCount) : 0;
    if (isCount) {
        if (count < 1)
            error = str(S::ProductionBadRepeat).arg(words[i + 1]);
        options.rounds = count;
        ++i;
    }
}

// One chip, one port: two names for one device or state file would race for it.
QString samePortTwice(const QStringList &ports, const ZirEnvironment &environment)
{
    // Finding what a name stands for may ask the USB: only when there is something to compare.
    for (int i = 1; i < ports.size(); ++i) {
        const QString identity = zirPortIdentity(ports[i], environment);
        for (int j = 0; j < i && !identity.isEmpty(); ++j) {
            if (zirPortIdentity(ports[j], environment) == identity)
                return str(S::ProductionSamePort).arg(ports[j], ports[i], identity);
        }
    }
    return QString();
}

} // namespace

QString extractProductionOptions(QStringList &words, ProductionOptions &options,
                                 const ZirEnvironment &environment)
{
    QStringList rest, ports;
    QString error;
    for (int i = 0; i < words.size() && error.isEmpty(); ++i) {
        const QString &word = words[i];
        if (word == QLatin1String("--")) {
            rest << words.mid(i);
            break;
        }
        if (const auto port = valueOf(words, i, "-P", "--port", error)) {
            if (error.isEmpty()) {
                ports << *port;
            } else {
                error.clear(); // a -P without its port: the verb's own parser says so
                rest << word;
            }
        } else if (word == QLatin1String("--repeat") ||
                   word.startsWith(QLatin1String("--repeat="))) {
            takeRepeat(words, i, options, error);
        } else if (const auto numbering = valueOf(words, i, nullptr, "--serial", error)) {
            if (error.isEmpty())
                options.serial = parseSerialOption(*numbering, &error);
        } else if (const auto file = valueOf(words, i, nullptr, "--serial-file", error)) {
            options.serialFile = *file;
        } else if (word == QLatin1String("--serial-overwrite")) {
            options.serialOverwrite = true;
        } else if (const auto log = valueOf(words, i, nullptr, "--log", error)) {
            options.logFile = *log;
        } else if (const auto progress = valueOf(words, i, nullptr, "--progress", error)) {
            if (error.isEmpty() && *progress != QLatin1String("json"))
                error = str(S::ProductionBadProgress).arg(*progress);
            options.jsonProgress = true;
        } else if (word == QLatin1String("--watch")) {
            options.watch = true;
        } else {
            rest << word;
        }
    }
    if (!error.isEmpty())
        return error;
    options.ports = splitPortList(ports);
    if ((!options.serialFile.isEmpty() || options.serialOverwrite) && !options.serial)
        return str(S::ProductionSerialFileAlone);
    if (options.watch && options.ports.size() > 1)
        return str(S::ProductionWatchOnePort);
    if (options.watch && options.repeat)
        return str(S::ProductionWatchAndRepeat);
    if (!options.ports.isEmpty())
        rest = QStringList{QStringLiteral("-P"), options.ports.first()} + rest;
    words = rest;
    return samePortTwice(options.ports, environment);
}
