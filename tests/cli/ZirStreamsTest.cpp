#include "tests/support/ZirProcess.h"
#include "tests/files/FileTestHelpers.h"

#include <QFileInfo>

namespace {

TEST(ZirStreams, DashIsStandardInputAndOutput)
{
    const QByteArray binary("\x01\x02\xFF", 3);
    const QByteArray hex(":030000000102FFFB\r\n:00000001FF\r\n");
    const Piped toHex = runZirProgram({"bin2hex", "-", "-"}, binary);
    EXPECT_EQ(toHex.exitCode, 0) << toHex.err.toStdString();
    EXPECT_EQ(toHex.out, hex);
    const Piped toBin = runZirProgram({"hex2bin", "-", "-"}, hex);
    EXPECT_EQ(toBin.exitCode, 0) << toBin.err.toStdString();
    EXPECT_EQ(toBin.out, binary);

    QTemporaryDir dir;
    writeTestFile(dir.filePath("in.bin"), binary);
    EXPECT_EQ(runZirProgram({"bin2hex", dir.filePath("in.bin"), "-"}).out, hex);
    EXPECT_EQ(runZirProgram({"hex2bin", "-", dir.filePath("out.bin")}, hex).exitCode, 0);
    EXPECT_EQ(readTestFile(dir.filePath("out.bin")), binary);
}

TEST(ZirStreams, NeitherVerbOverwritesItsInput)
{
    QTemporaryDir dir;
    const QString hex = dir.filePath("a.hex");
    const QString bin = dir.filePath("a.bin");
    writeTestFile(hex, ":0100000042BD\r\n:00000001FF\r\n");
    writeTestFile(bin, "abc");
    for (const QString &same : {hex, bin}) {
        const Piped run = runZirProgram({same == hex ? "hex2bin" : "bin2hex", same,
                                         dir.filePath("./") + QFileInfo(same).fileName()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(run.err), "Não foi possível criar o arquivo \"" +
                                                  dir.filePath("./") + QFileInfo(same).fileName() +
                                                  "\": é o próprio arquivo de entrada\n");
    }
    EXPECT_EQ(readTestFile(hex), QByteArray(":0100000042BD\r\n:00000001FF\r\n"));
    EXPECT_EQ(readTestFile(bin), QByteArray("abc"));
}

} // namespace
