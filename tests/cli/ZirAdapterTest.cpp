#include "cli/Zir.h"
#include "resources/StringTable.h"
#include "sim/VirtualClock.h"
#include "tests/files/FileTestHelpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// zir through the simulated adapters in virtual time: ports opened by name, as a user names
// them, options and all.
namespace {

struct ZirRun
{
    int exitCode;
    QString out;
    QString err;
};

struct AdapterZir
{
    AdapterZir() { environment.clock = &clock; }

    ZirRun zir(const QStringList &arguments)
    {
        ZirRun run{-1, {}, {}};
        QTextStream out(&run.out), err(&run.err);
        run.exitCode = runZir(arguments, out, err, environment);
        out.flush();
        err.flush();
        return run;
    }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // The chip's port with its options, keeping the chip in a state file of the folder.
    QString port(const char *chip, const char *options) const
    {
        return QStringLiteral("sim:%1%2:%3").arg(chip, options, file("chip.sim"));
    }

    QTemporaryDir dir;
    VirtualClock clock;
    ZirEnvironment environment;
};

constexpr char kUsbAdapter[] = "+line-call=1ms+cts-read=20us+cts-lag=2ms";

double seconds(QString text)
{
    return text.replace(',', '.').toDouble();
}

} // namespace

// What -v foresees before an operation is what it then takes, give or take 15 %, whatever
// the port costs: measured call by call, each wait counted.
TEST(ZirOnAnAdapter, theEstimateBeforeEachOperationHoldsWithinFifteenPercent)
{
    const QRegularExpression before(QStringLiteral("cerca de ([0-9,]+) s$"));
    const QRegularExpression after(QStringLiteral("(?:em|apagado em) ([0-9,]+) s$"));
    const struct
    {
        const char *chip;
        const char *part;
        const char *options;
        int bytes;
    } cases[] = {
        {"s52", "s52", "", 2000},
        {"s52", "s52", kUsbAdapter, 300},
        {"atmega8", "m8", "", 2000},
        {"atmega8", "m8", kUsbAdapter, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.chip) + c.options);
        AdapterZir z;
        writeTestFile(z.file("in.bin"), randomBytes(c.bytes, 7));
        const QString port = z.port(c.chip, c.options);
        for (const char *verb : {"program", "compare"}) {
            SCOPED_TRACE(verb);
            const ZirRun run = z.zir({verb, "-v", "-P", port, "-p", c.part, z.file("in.bin")});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            if (qEnvironmentVariableIsSet("SHOW"))
                std::printf("%s\n", qPrintable(run.err));
            // Each "cerca de" line is followed by its "em" line: the erase, then the memory.
            const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
            int pairs = 0;
            for (int i = 0; i + 1 < said.size(); ++i) {
                const QRegularExpressionMatch estimate = before.match(said[i]);
                const QRegularExpressionMatch taken = after.match(said[i + 1]);
                if (!estimate.hasMatch() || !taken.hasMatch())
                    continue;
                ++pairs;
                const double foreseen = seconds(estimate.captured(1));
                const double took = seconds(taken.captured(1));
                EXPECT_NEAR(foreseen, took, took * 0.15)
                    << said[i].toStdString() << " / " << said[i + 1].toStdString();
            }
            EXPECT_EQ(pairs, QLatin1String(verb) == QLatin1String("program") ? 2 : 1)
                << run.err.toStdString();
        }
    }
}
