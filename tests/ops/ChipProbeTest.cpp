#include "ops/ChipProbe.h"
#include "resources/StringTable.h"
#include "tests/sim/SimHost.h"

#include <gtest/gtest.h>

namespace {

// Everything a chip keeps, to see that a probe changed none of it.
struct Kept
{
    explicit Kept(const SimChip &chip)
        : flash(chip.flash()), eeprom(chip.eeprom()), lock(chip.lockBits()),
          fuseLow(chip.fuseLow()), fuseHigh(chip.fuseHigh()), user(chip.userFuses()),
          changes(chip.changeCount())
    {
    }
    bool operator==(const Kept &o) const
    {
        return flash == o.flash && eeprom == o.eeprom && lock == o.lock && fuseLow == o.fuseLow &&
               fuseHigh == o.fuseHigh && user == o.user && changes == o.changes;
    }
    QByteArray flash, eeprom;
    quint8 lock, fuseLow, fuseHigh, user;
    quint64 changes;
};

void seed(SimChip &chip)
{
    for (int i = 0; i < chip.flash().size(); ++i)
        chip.flash()[i] = char(i * 7 + 3);
    for (int i = 0; i < chip.eeprom().size(); ++i)
        chip.eeprom()[i] = char(i * 5 + 1);
}

} // namespace

// Each chip named by its signature, the three-byte ones not at all, every one of them as it
// was: the probe sends Programming Enable and one family's signature reads, nothing else.
TEST(ChipProbe, findsEachChipWithASignatureAndLeavesEveryChipAsItWas)
{
    const struct
    {
        const char *port;
        const char *found; // nullptr: no chip found
        quint8 signatureOpcode;
    } cases[] = {
        {"sim:atmega8", "ATmega8", 0x30},
        {"sim:atmega8515", "ATmega8515", 0x30},
        {"sim:atmega8535", "ATmega8535", 0x30},
        {"sim:s51", "AT89S51", 0x28},
        {"sim:s52", "AT89S52", 0x28},
        {"sim:s8253", "AT89S8253", 0x28},
        {"sim:s8252", nullptr, 0},
        {"sim:s53", nullptr, 0},
        // Out of step, a chip takes the probe's bytes in the wrong places: still nothing lands.
        {"sim:s52+extra-edge", nullptr, 0x30},
        {"sim:atmega8+extra-edge", nullptr, 0x30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        NamedPortHost host(QString::fromLatin1(c.port));
        ASSERT_NE(host.chip, nullptr);
        seed(*host.chip);
        const Kept before(*host.chip);

        const ProbeResult probe = probeChip(host.link, host.window);

        EXPECT_EQ(probe.end, c.found ? OpEnd::Succeeded : OpEnd::NoAnswer);
        EXPECT_STREQ(probe.chip ? probe.chip->name : nullptr, c.found);
        EXPECT_EQ(host.window.status[0], str(c.found ? S::ConnectionOk : S::CommError));
        EXPECT_TRUE(Kept(*host.chip) == before);
        ASSERT_EQ(probe.looks.size(), size_t(kProbeLooks));
        for (const ProbeLook &look : probe.looks)
            for (const Exchange &e : look.transcript)
                EXPECT_TRUE(e.sent[0] == 0xAC ? e.sent[1] == 0x53 && e.length == 4
                                              : e.sent[0] == c.signatureOpcode)
                    << bytesText(e.sent, e.length).toStdString();
    }
}

TEST(ChipProbe, aSlowChipIsFoundOnTheLadderAndTheStateIsLeftAsItWas)
{
    NamedPortHost host(QStringLiteral("sim:atmega8+slow-output=20us"));
    host.state.targetCode = 2;

    const ProbeResult probe = probeChip(host.link, host.window);

    ASSERT_STREQ(probe.chip ? probe.chip->name : nullptr, "ATmega8");
    // The first look climbed to 25 us; the others went there straight.
    EXPECT_EQ(probe.looks[0].transcript.front().halfClockUs, 5);
    EXPECT_EQ(probe.looks[0].transcript.back().halfClockUs, 25);
    for (int i : {1, 2}) {
        EXPECT_EQ(probe.looks[size_t(i)].transcript.front().halfClockUs, 25);
        EXPECT_EQ(probe.looks[size_t(i)].transcript.size(), 4u); // enable and three reads
    }
    EXPECT_EQ(host.state.targetCode, 2);
    EXPECT_EQ(host.state.timing.halfClockUs, 5);
    EXPECT_EQ(host.state.timing.writeDelayMs, 4);
}

// What the bytes read say when nothing answers, for each fault of the board and each family.
TEST(ChipProbe, theBytesOfEachFaultFitItsDiagnosis)
{
    using F = LinkFault;
    const struct
    {
        const char *port;
        std::vector<LinkFault> faults;
    } cases[] = {
        {"sim:s8252", {F::NothingDrivesMiso}}, // or an empty socket
        {"sim:atmega8+miso-high", {F::NothingDrivesMiso}},
        {"sim:s51+no-clock", {F::NothingDrivesMiso}},
        {"sim:atmega8+miso-low", {F::MisoLow}},
        {"sim:s52+miso-low", {F::MisoLow}},
        {"sim:atmega8515+bridged", {F::Bridged}},
        {"sim:s8253+bridged", {F::Bridged}},
        {"sim:atmega8+extra-edge", {F::EchoOnly}},
        {"sim:s52+extra-edge", {F::EchoOnly}},
        {"sim:atmega8535+slow-output=30ms", {F::ShiftedAnswer}},
        {"sim:s52+slow-output=30ms", {F::ShiftedAnswer}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        NamedPortHost host(QString::fromLatin1(c.port));

        const ProbeResult probe = probeChip(host.link, host.window);

        EXPECT_EQ(probe.chip, nullptr);
        EXPECT_EQ(diagnoseLink(probe.transcripts()).faults, c.faults);
    }
}

TEST(ChipProbe, aChipThatAnswersOnlySomeLooksIsNotFound)
{
    NamedPortHost host(QStringLiteral("sim:s52+loose-contact=300ms"));

    const ProbeResult probe = probeChip(host.link, host.window);

    EXPECT_EQ(probe.end, OpEnd::NoAnswer);
    EXPECT_EQ(probe.chip, nullptr);
    EXPECT_GT(probe.looksAnswered(), 0);
    EXPECT_LT(probe.looksAnswered(), kProbeLooks);
    ASSERT_NE(probe.firstAnswer(), nullptr);
    EXPECT_STREQ(probe.firstAnswer()->chip->name, "AT89S52");
    EXPECT_EQ(diagnoseLink(probe.transcripts()).faults,
              std::vector<LinkFault>{LinkFault::ComesAndGoes});
}

TEST(ChipProbe, withNoPortSaysSoAndDrivesNothing)
{
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link(state, clock, window, [](const QString &) { return nullptr; });

    EXPECT_EQ(probeChip(link, window).end, OpEnd::Stopped);
    EXPECT_EQ(window.status[0], str(S::NoPort));
    EXPECT_EQ(clock.sleptMs(), 0);
}
