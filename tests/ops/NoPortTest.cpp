#include "RunBench.h"
#include "ops/ProgramAndVerify.h"
#include "ops/ReadAndCompare.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

// With no port open there are no lines to drive. The AT89S8252 and AT89S53 would pass their
// connection check without any answer, so an operation that went on would read 0xFF
// everywhere and call it done; the others would blame the chip.
TEST(NoPort, lerCompararAndGravarStopBeforeTheChipOnEveryFamily)
{
    struct Operation
    {
        const char *name;
        OpResult (*run)(RunBench &);
    };
    const Operation operations[] = {
        {"Ler",
         [](RunBench &b) {
             b.window().saveAnswers = {b.path(QStringLiteral("out.bin"))};
             return ReadToFile(b.host.link, b.window());
         }},
        {"Comparar",
         [](RunBench &b) {
             b.window().openAnswers = {b.writeFile(QStringLiteral("c.bin"), patternBytes(40))};
             return CompareWithFile(b.host.link, b.window());
         }},
        {"Gravar",
         [](RunBench &b) {
             b.state().pendingFile = b.writeFile(QStringLiteral("g.bin"), patternBytes(40));
             return ProgramAndVerify(b.host.link, b.window());
         }},
    };
    const std::pair<const char *, bool> memories[] = {
        {"s8252", false}, {"s8252", true}, {"s53", false},     {"s51", false},
        {"s52", false},   {"s8253", true}, {"atmega8", false}, {"atmega8", true}};
    for (const Operation &op : operations) {
        for (const auto &[chip, eeprom] : memories) {
            SCOPED_TRACE(::testing::Message()
                         << op.name << " on " << chip << (eeprom ? " eeprom" : " flash"));
            RunBench b(chip, eeprom);
            b.host.link.closeSerialPort();

            const OpResult result = op.run(b);

            EXPECT_EQ(result.end, OpEnd::Stopped);
            EXPECT_EQ(b.window().status[0], str(S::NoPort));
            EXPECT_FALSE(QFile::exists(b.path(QStringLiteral("out.bin"))));
            EXPECT_TRUE(b.window().boxes.empty());
        }
    }
}
