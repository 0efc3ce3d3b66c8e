#include "RunBench.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

// A "C" pressed while nothing runs leaves the cancel flag set (so does a cancelled "Ler"). The
// next operation must not take it for its own: each clears it once the chip has answered.

TEST(StaleCancel, theNextGravarProgramsTheWholeFileOnEveryPath)
{
    struct Case
    {
        const char *chip;
        bool eeprom;
        quint8 mode;
    };
    const Case cases[] = {
        {"s8252", false, 0},   // byte by byte
        {"s52", false, 2},     // Rápida, after the erase
        {"atmega8", false, 0}, // page buffer, then a verify pass
        {"s53", false, 1},     // Diferencial
        {"atmega8", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.chip << (c.eeprom ? " eeprom" : " flash") << " mode " << int(c.mode));
        RunBench b(c.chip, c.eeprom, c.mode);
        const QByteArray image = patternBytes(100);
        b.state().pendingFile = b.writeFile(QStringLiteral("a.bin"), image);
        b.state().cancel = true;

        const OpResult result = ProgramAndVerify(b.host.link, b.window());

        EXPECT_EQ(result.end, OpEnd::Succeeded);
        EXPECT_EQ(b.memory().left(100), image);
        EXPECT_EQ(b.window().status[0], str(S::Done));
        EXPECT_EQ(b.window().status[1], QStringLiteral("100 de 100 bytes"));
        EXPECT_FALSE(b.state().cancel);
    }
}

TEST(StaleCancel, theNextLerAndCompararGoThroughTheWholeMemory)
{
    for (const char *chip : {"s8252", "atmega8"}) {
        SCOPED_TRACE(chip);
        RunBench b(chip);
        b.memory() = patternBytes(b.memory().size(), 9);
        const QString out = b.path(QStringLiteral("out.bin"));
        b.window().saveAnswers = {out};
        b.state().cancel = true;

        EXPECT_EQ(ReadToFile(b.host.link, b.window()).end, OpEnd::Succeeded);

        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), b.memory());
        EXPECT_EQ(b.window().status[1], QStringLiteral("%1 bytes").arg(b.memory().size()));

        QByteArray other = b.memory().left(300);
        other[0] = char(~other[0]);
        other[299] = char(~other[299]);
        b.window().openAnswers = {b.writeFile(QStringLiteral("c.bin"), other)};
        b.state().cancel = true;

        const OpResult compared = CompareWithFile(b.host.link, b.window());

        EXPECT_EQ(compared.bytesDone, 300);
        EXPECT_EQ(compared.differences, 2);
        EXPECT_EQ(b.window().status[1], QStringLiteral("2 bytes diferentes"));
    }
}
