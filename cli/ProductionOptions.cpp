#include "ProductionOptions.h"

#include "PortRunner.h"
#include "resources/StringTable.h"
#include "sim/PortFactory.h"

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

} // namespace

QString extractProductionOptions(QStringList &words, ProductionOptions &options)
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
        } else if (word == QLatin1String("--repeat")) {
            options.repeat = true;
            // The count is optional: a number right after it is the count.
            bool isCount = false;
            const int count = i + 1 < words.size() ? words[i + 1].toInt(&isCount) : 0;
            if (isCount) {
                if (count < 1)
                    error = str(S::ProductionBadRepeat).arg(words[i + 1]);
                options.rounds = count;
                ++i;
            }
        } else if (word.startsWith(QLatin1String("--repeat="))) {
            options.repeat = true;
            bool ok = false;
            options.rounds = word.mid(9).toInt(&ok);
            if (!ok || options.rounds < 1)
                error = str(S::ProductionBadRepeat).arg(word.mid(9));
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
    // One chip, one port: two names for one device or state file would race for it.
    for (int i = 0; i < options.ports.size(); ++i) {
        const QString identity = portIdentity(options.ports[i]);
        for (int j = 0; j < i && !identity.isEmpty(); ++j) {
            if (portIdentity(options.ports[j]) == identity)
                return str(S::ProductionSamePort).arg(options.ports[j], options.ports[i], identity);
        }
    }
    return QString();
}
