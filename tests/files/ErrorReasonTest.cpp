#include "files/ErrorReason.h"
#include "FileTestHelpers.h"
#include "files/FileAccess.h"

#include <QDir>
#include <cerrno>
#include <cstring>

// The reasons a user meets, each made by a real failure of the file layer: a table of our own
// gives Portuguese where the C library would give English, and anything the table lacks
// still says what the system said.
TEST(FileErrors, nameTheReasonInPortuguese)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("plain.bin"), "x");
    ASSERT_TRUE(QFile::link(dir.filePath("loop"), dir.filePath("loop")));
    const QString underFile = dir.filePath("plain.bin/out.bin");
    const QString loop = dir.filePath("loop");
    const struct
    {
        std::function<void()> fails;
        QString expected;
    } cases[] = {
        {[&] { readWholeFile(underFile); },
         "Não foi possível abrir o arquivo \"" + underFile + "\": não é uma pasta"},
        {[&] { writeWholeFile(underFile, "x"); },
         "Não foi possível criar o arquivo \"" + underFile + "\": não é uma pasta"},
        {[&] { readWholeFile(dir.path()); },
         "Erro ao ler o arquivo \"" + dir.path() + "\": é uma pasta"},
        {[&] { readWholeFile(loop); }, "Não foi possível abrir o arquivo \"" + loop +
                                           "\": " + QString::fromLocal8Bit(std::strerror(ELOOP))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromStdString(errorOf(c.fails)), c.expected);
}

TEST(FileErrors, causesOutsideTheTableKeepTheSystemsText)
{
    for (const int error : {EXDEV, ELOOP, EMFILE})
        EXPECT_EQ(errorReason(error), QString::fromLocal8Bit(std::strerror(error))) << error;
    for (const int error : {ENOENT, EACCES, ENOTDIR, EISDIR, EROFS, ENOSPC, EFBIG, EBUSY, EIO})
        EXPECT_NE(errorReason(error), QString::fromLocal8Bit(std::strerror(error))) << error;
}
