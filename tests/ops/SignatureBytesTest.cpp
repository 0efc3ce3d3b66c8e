#include "ops/SignatureBytes.h"
#include "ops/ConnectionTest.h"
#include "resources/StringTable.h"
#include "tests/sim/SimHost.h"

#include <gtest/gtest.h>

// The signature bytes are asked one by one, inside the connection test, of the chip itself.
TEST(SignatureBytes, eachChipWithASignatureIsKnownByItsBytes)
{
    const struct
    {
        ChipModel model;
        int targetCode;
        const char *bytes;
        const char *name;
    } cases[] = {
        {ChipModel::AT89S51, 3, "1E 51 06", "s51"},
        {ChipModel::AT89S52, 3, "1E 52 06", "s52"},
        {ChipModel::AT89S8253, 5, "1E 73 FF", "s8253"},
        {ChipModel::AT89S8253, 4, "1E 73 FF", "s8253"},
        {ChipModel::ATmega8, 7, "1E 93 07", "atmega8"},
        {ChipModel::ATmega8, 6, "1E 93 07", "atmega8"},
        {ChipModel::ATmega8515, 7, "1E 93 06", "atmega8"},
        {ChipModel::ATmega8535, 6, "1E 93 08", "atmega8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host(c.model, c.targetCode);
        host.state.timing.writeDelayMs = 4;
        SignatureBytes signature;

        EXPECT_EQ(TestConnection(host.link, host.window, &signature).end, OpEnd::Succeeded);

        EXPECT_EQ(signature.hex(), c.bytes);
        const KnownChip *known = chipBySignature(signature);
        ASSERT_NE(known, nullptr);
        EXPECT_STREQ(known->commandLineName, c.name);
        EXPECT_EQ(host.window.status[0], str(S::ConnectionOk));
        EXPECT_EQ(host.chip->decoded(ChipOp::ReadSignature), 1 + 3);
    }
}

TEST(SignatureBytes, chipsWithoutASignatureReadAreAskedNothingMore)
{
    for (ChipModel model : {ChipModel::AT89S8252, ChipModel::AT89S53}) {
        SimHost host(model, 2);
        SignatureBytes signature;
        signature.count = 2; // stale, from an earlier run

        EXPECT_EQ(TestConnection(host.link, host.window, &signature).end, OpEnd::Succeeded);

        EXPECT_EQ(signature.count, 0);
        EXPECT_EQ(chipBySignature(signature), nullptr);
    }
}

TEST(SignatureBytes, theVariantsOfAFamilyAndStrangersAreToldApart)
{
    const struct
    {
        quint8 bytes[3];
        const char *name; // nullptr: no known chip
    } cases[] = {
        {{0x1E, 0x93, 0x06}, "ATmega8515"}, {{0x1E, 0x93, 0x08}, "ATmega8535"},
        {{0x1E, 0x93, 0x09}, nullptr},      {{0x1E, 0x1E, 0x1E}, nullptr},
        {{0xFF, 0xFF, 0xFF}, nullptr},
    };
    for (const auto &c : cases) {
        SignatureBytes signature;
        signature.count = 3;
        std::copy(std::begin(c.bytes), std::end(c.bytes), signature.bytes);
        const KnownChip *known = chipBySignature(signature);
        if (!c.name)
            EXPECT_EQ(known, nullptr) << signature.hex().toStdString();
        else
            EXPECT_STREQ(known ? known->name : "", c.name);
    }
}

TEST(SignatureBytes, theWindowsTestSendsNoSignatureRead)
{
    SimHost host(ChipModel::ATmega8, 7);
    host.state.timing.writeDelayMs = 4;
    TestConnection(host.link, host.window);
    EXPECT_EQ(host.chip->decoded(ChipOp::ReadSignature), 1);
}
