#include "production/PortsChipFinder.h"

#include "ops/PartNames.h"
#include "production/PortRunner.h"
#include "resources/StringTable.h"
#include "session/ChipFinder.h"
#include "session/ChipSession.h"
#include "session/ZirEnvironment.h"

#include <QTextStream>
#include <algorithm>

int findPartOnPorts(const QString &label, const QStringList &ports, Plan &plan,
                    const ZirEnvironment &environment, QTextStream &err)
{
    struct Found
    {
        int code = Failed;
        const Part *part = nullptr;
        QString said;
    };
    std::vector<Found> found(size_t(ports.size()));
    ZirEnvironment quiet = environment;
    quiet.errIsTerminal = false;
    runOnPorts(ports, [&](int index) {
        Plan own = plan;
        own.port = ports[index];
        Found &mine = found[size_t(index)];
        QTextStream said(&mine.said);
        const QByteArray name = label.toUtf8();
        const VerbCall call{name.constData(), "", -1, {}, said, said, quiet};
        mine.code = findPart(call, own);
        mine.part = own.part;
        said.flush();
        mine.said = mine.said.trimmed();
        return PortOutcome{};
    });
    const Part *part = found.front().part;
    const bool same = std::all_of(found.begin(), found.end(),
                                  [&](const Found &f) { return part && f.part == part; });
    if (!same) {
        err << str(S::ZirAutoPortsDisagree) << '\n';
        for (int i = 0; i < ports.size(); ++i)
            err << str(S::ZirAutoPortLine)
                       .arg(ports[i], QString(found[size_t(i)].said)
                                          .replace(QLatin1Char('\n'), QLatin1String("\n    ")))
                << '\n';
        return Failed;
    }
    err << found.front().said << '\n';
    if (found.front().code != Success)
        return found.front().code;
    setFoundPart(label, *part, plan);
    return Success;
}
