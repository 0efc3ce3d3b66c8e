#include "cli/Zir.h"
#include "ops/ConvertCommands.h"
#include "resources/StringTable.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <QDir>
#include <QProcess>
#include <QTextStream>

namespace {

struct ZirRun
{
    int exitCode;
    QString out;
    QString err;
};

ZirRun zir(const QStringList &arguments)
{
    ZirRun run{-1, {}, {}};
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.exitCode = runZir(arguments, out, err);
    out.flush();
    err.flush();
    return run;
}

TEST(Zir, HelpNamesEveryVerbWithItsArguments)
{
    for (const char *help : {"--help", "-h", "help"}) {
        const ZirRun run = zir({help});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.contains("zir hex2bin IN.hex OUT.bin")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("zir bin2hex IN.bin OUT.hex"));
        EXPECT_TRUE(run.err.isEmpty());
    }
}

TEST(Zir, UsageErrorsExitTwoAndWriteNothing)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("in.hex"), ":00000001FF\r\n");
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{}, "Uso: zir"},
        {{"flash"}, "zir: comando desconhecido \"flash\". Veja zir --help."},
        {{"hex2bin", dir.filePath("in.hex")},
         "zir hex2bin: argumentos errados. Uso: zir hex2bin IN.hex OUT.bin"},
        {{"bin2hex", "a", "b", "c"},
         "zir bin2hex: argumentos errados. Uso: zir bin2hex IN.bin OUT.hex"},
    };
    for (const auto &c : cases) {
        const ZirRun run = zir(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"in.hex"}));
}

TEST(Zir, VerbsWriteWhatTheMenuCommandsWrite)
{
    QTemporaryDir dir;
    const QByteArray binary = randomBytes(3000, 11) + QByteArray(5, '\xFF');
    writeTestFile(dir.filePath("in.bin"), binary);

    EXPECT_EQ(zir({"bin2hex", dir.filePath("in.bin"), dir.filePath("zir.hex")}).exitCode, 0);
    FakeWindow window;
    window.openAnswers = {dir.filePath("in.bin")};
    window.saveAnswers = {dir.filePath("menu.hex")};
    BinToHexCommand(window);
    EXPECT_EQ(readTestFile(dir.filePath("zir.hex")), readTestFile(dir.filePath("menu.hex")));

    EXPECT_EQ(zir({"hex2bin", dir.filePath("zir.hex"), dir.filePath("zir.bin")}).exitCode, 0);
    window.openAnswers = {dir.filePath("zir.hex")};
    window.saveAnswers = {dir.filePath("menu.bin")};
    HexToBinCommand(window);
    EXPECT_EQ(readTestFile(dir.filePath("zir.bin")), binary);
    EXPECT_EQ(readTestFile(dir.filePath("menu.bin")), binary);
}

TEST(Zir, ErrorsGoToStandardErrorWithNoOutputLeft)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("bad.hex"), ":03000000020030CC\r\n");
    writeTestFile(dir.filePath("big.bin"), QByteArray(65537, '\0'));
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        // The codec's bare CRs become line breaks on a terminal.
        {{"hex2bin", dir.filePath("bad.hex"), dir.filePath("out")},
         "Checksum error in .HEX file\n\n CB <> CC\n"},
        {{"hex2bin", dir.filePath("none.hex"), dir.filePath("out")},
         "Não foi possível abrir o arquivo \"" + dir.filePath("none.hex") +
             "\": arquivo ou pasta inexistente\n"},
        {{"bin2hex", dir.filePath("big.bin"), dir.filePath("out")},
         str(S::BinTooLargeForHex).arg(dir.filePath("big.bin")).arg(65537) + "\n"},
    };
    for (const auto &c : cases) {
        const ZirRun run = zir(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(QFile::exists(dir.filePath("out")));
    }
}

TEST(Zir, TheProgramExitsWithTheVerbsResult)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("in.hex"), ":0100000042BD\r\n:00000001FF\r\n");
    writeTestFile(dir.filePath("bad.hex"), ":0100000042BC\r\n");
    const struct
    {
        QStringList arguments;
        int exitCode;
        const char *stderrStart;
    } cases[] = {
        {{"hex2bin", dir.filePath("in.hex"), dir.filePath("out.bin")}, 0, ""},
        {{"hex2bin", dir.filePath("bad.hex"), dir.filePath("bad.bin")},
         1,
         "Checksum error in .HEX file\n"},
        {{"--help"}, 0, ""},
        {{"nonsense"}, 2, "zir: comando desconhecido"},
    };
    for (const auto &c : cases) {
        QProcess process;
        process.start(QStringLiteral(ZIR_EXECUTABLE), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(err.left(int(qstrlen(c.stderrStart))), QString::fromUtf8(c.stderrStart));
    }
    EXPECT_EQ(readTestFile(dir.filePath("out.bin")), QByteArray("\x42"));
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.bin")));
}

} // namespace
