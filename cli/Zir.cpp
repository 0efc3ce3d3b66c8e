#include "cli/Zir.h"

#include "files/HexBinConversion.h"
#include "lists/PlanRun.h"
#include "ops/PartNames.h"
#include "production/ProductionOptions.h"
#include "production/ProductionZir.h"
#include "resources/StringTable.h"
#include "verbs/DeviceVerbs.h"

#include <QTextStream>
#include <exception>

namespace {

enum ExitCode { Success = 0, Failed = 1, UsageError = 2 };

void hex2bin(const QStringList &args)
{
    convertHexToBin(args[0], args[1]);
}

void bin2hex(const QStringList &args)
{
    convertBinToHex(args[0], args[1]);
}

struct Verb
{
    const char *name;
    const char *arguments; // shown in the help, one word per expected argument
    int argumentCount;
    S help;
    void (*run)(const QStringList &args);
    // A verb that talks to a chip, or lists the ports: it reads its own options.
    int (*device)(const VerbCall &call) = nullptr;
};

constexpr Verb kVerbs[] = {
    {"hex2bin", "IN.hex OUT.bin", 2, S::ZirHelpHex2Bin, hex2bin},
    {"bin2hex", "IN.bin OUT.hex", 2, S::ZirHelpBin2Hex, bin2hex},
    {"test", "-P PORT [-p CHIP]", 0, S::ZirHelpTest, nullptr, testVerb},
    {"erase", "-P PORT -p CHIP", 0, S::ZirHelpErase, nullptr, eraseVerb},
    {"program",
     "-P PORT -p CHIP [-m flash|eeprom] [--mode normal|diferencial|rapida] [-f hex|bin] FILE", 1,
     S::ZirHelpProgram, nullptr, programVerb},
    {"read", "-P PORT -p CHIP [-m flash|eeprom] [-f hex|bin] OUT", 1, S::ZirHelpRead, nullptr,
     readVerb},
    {"compare", "-P PORT -p CHIP [-m flash|eeprom] [-f hex|bin] FILE", 1, S::ZirHelpCompare,
     nullptr, compareVerb},
    {"lock", "-P PORT -p CHIP read | write VALUE", -1, S::ZirHelpLock, nullptr, lockVerb},
    {"fuse", "-P PORT -p CHIP [--force] read | write LOW HIGH | write BYTE", -1, S::ZirHelpFuse,
     nullptr, fuseVerb},
    {"ports", "", 0, S::ZirHelpPorts, nullptr, portsVerb},
};

QString usage()
{
    QString verbs;
    for (const Verb &verb : kVerbs)
        verbs += QStringLiteral("  zir %1\n      %2\n")
                     .arg(QStringLiteral("%1 %2")
                              .arg(QLatin1String(verb.name), QLatin1String(verb.arguments))
                              .trimmed(),
                          str(verb.help));
    // The part names, wrapped as the rest of the help is.
    QString parts;
    int column = 0;
    for (const QString &name : partNamesText().split(QLatin1Char(' '))) {
        if (column + name.size() > 78) {
            parts += QLatin1Char('\n');
            column = 0;
        }
        parts += QLatin1String("  ") + name;
        column += 2 + name.size();
    }
    return str(S::ZirUsage).arg(verbs) + '\n' + str(S::ZirHelpOperations).arg(parts);
}

// "zir -v program ...": the command after an option, which zir would take for an argument of
// an operation list. Its name, or an empty text.
QString misplacedVerb(const QStringList &arguments, const ZirEnvironment &environment)
{
    if (!arguments.first().startsWith(QLatin1Char('-')))
        return QString();
    QStringList words = arguments;
    ProductionOptions production;
    extractProductionOptions(words, production, environment); // their values are no command
    const QStringList rest = planArguments(words);
    for (const Verb &verb : kVerbs) {
        if (!rest.isEmpty() && rest.first() == QLatin1String(verb.name))
            return rest.first();
    }
    return QString();
}

bool asksForHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
           argument == QLatin1String("help");
}

} // namespace

int runZir(const QStringList &arguments, QTextStream &out, QTextStream &err,
           const ZirEnvironment &environment)
{
    if (arguments.isEmpty()) {
        err << usage();
        return UsageError;
    }
    if (asksForHelp(arguments.first())) {
        out << usage();
        return Success;
    }
    if (arguments.first() == QLatin1String("--version")) {
        out << str(S::AboutLine).arg(QStringLiteral(ZIR_VERSION)) << '\n';
        return Success;
    }
    if (const QString verb = misplacedVerb(arguments, environment); !verb.isEmpty()) {
        QStringList inOrder = arguments;
        inOrder.removeOne(verb);
        err << str(S::ZirCommandFirst)
                   .arg((QStringList{QStringLiteral("zir"), verb} + inOrder).join(QLatin1Char(' ')))
            << '\n';
        return UsageError;
    }
    if (wantsProduction(arguments, environment))
        return productionCall(arguments, out, err, environment);
    // No verb: options and an operation list, as the usual AVR tool takes them.
    if (arguments.first().startsWith(QLatin1Char('-')))
        return operationListVerb({"", "", -1, arguments, out, err, environment});
    for (const Verb &verb : kVerbs) {
        if (arguments.first() != QLatin1String(verb.name))
            continue;
        if (verb.device)
            return verb.device({verb.name, verb.arguments, verb.argumentCount, arguments.mid(1),
                                out, err, environment});
        const QStringList args = arguments.mid(1);
        if (args.size() != verb.argumentCount) {
            err << str(S::ZirWrongArguments)
                       .arg(QLatin1String(verb.name), QLatin1String(verb.name) + QLatin1Char(' ') +
                                                          QLatin1String(verb.arguments))
                << '\n';
            return UsageError;
        }
        try {
            verb.run(args);
        } catch (const std::exception &e) {
            // The codec's texts break lines with a bare CR, made for a message box; on a
            // terminal it would overwrite the start of the line.
            err << QString::fromUtf8(e.what()).replace(QLatin1Char('\r'), QLatin1Char('\n'))
                << '\n';
            return Failed;
        }
        return Success;
    }
    err << str(S::ZirUnknownVerb).arg(arguments.first()) << '\n';
    return UsageError;
}
