#include "ops/LinkDiagnosis.h"
#include "ops/ConnectionTest.h"
#include "resources/StringTable.h"
#include "tests/support/DeviceBench.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// "AC 53 00 00 > FF AC 53 69": one instruction sent and what came back.
Exchange exchange(const char *text)
{
    const QStringList halves = QString::fromLatin1(text).split(QLatin1String(" > "));
    const QByteArray sent = QByteArray::fromHex(halves[0].toLatin1());
    const QByteArray read = QByteArray::fromHex(halves[1].toLatin1());
    Exchange e;
    e.length = int(sent.size());
    for (int i = 0; i < e.length; ++i) {
        e.sent[i] = quint8(sent[i]);
        e.received[i] = quint8(read[i]);
    }
    return e;
}

Transcript transcript(std::initializer_list<const char *> texts)
{
    Transcript t;
    for (const char *text : texts)
        t.push_back(exchange(text));
    return t;
}

} // namespace

// The window's own test reads one Programming Enable and a signature check per rung; these
// are the patterns such bytes can show, besides those the probe's table covers.
TEST(LinkDiagnosis, patternsOfTheBytesReadWithTheFamilyChosen)
{
    using F = LinkFault;
    const struct
    {
        const char *what;
        ChipFamily chosen;
        Transcript look;
        std::vector<LinkFault> faults;
        ChipFamily answered;
    } cases[] = {
        {"an AT89S52 in the socket, the ATmega8 chosen",
         ChipFamily::Avr,
         // It echoes the ATmega8's signature check it does not know: no fault of the board.
         transcript({"AC 53 00 00 > FF AC 53 69", "30 00 00 00 > 00 30 00 00",
                     "30 00 00 00 > 00 30 00 00"}),
         {F::OtherFamily},
         ChipFamily::At89s},
        {"an ATmega8 in the socket, the AT89S52 chosen",
         ChipFamily::At89s,
         transcript({"AC 53 00 00 > FF AC 53 00", "28 00 00 00 > 00 28 00 FF"}),
         {F::OtherFamily},
         ChipFamily::Avr},
        {"its own family answering, its signature not Atmel's: no pattern",
         ChipFamily::Avr,
         transcript({"AC 53 00 00 > FF AC 53 00", "30 00 00 00 > 00 30 00 FF"}),
         {},
         ChipFamily::None},
        {"bit 2 always wrong",
         ChipFamily::Avr,
         transcript({"AC 53 00 00 > FF AC 57 00", "30 00 00 00 > 00 30 00 1A"}),
         {F::ShiftedAnswer},
         ChipFamily::None},
        {"each bit read a clock early",
         ChipFamily::Avr,
         transcript({"AC 53 00 00 > FF 58 A7 00", "30 00 00 00 > 00 60 00 3D"}),
         {F::ShiftedAnswer},
         ChipFamily::None},
        {"the answer right, the signature check shifted: not one way throughout",
         ChipFamily::Avr,
         transcript({"AC 53 00 00 > FF AC 53 00", "30 00 00 00 > 00 30 00 0F"}),
         {},
         ChipFamily::None},
        {"a family answering while the program looks for the chip itself",
         ChipFamily::None,
         transcript({"AC 53 00 00 > FF AC 53 69", "28 00 00 00 > 00 28 00 FF"}),
         {},
         ChipFamily::None},
        {"noise", ChipFamily::Avr, transcript({"AC 53 00 00 > 12 34 56 78"}), {}, ChipFamily::None},
        {"nothing read", ChipFamily::Avr, {}, {}, ChipFamily::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const LinkDiagnosis diagnosis = diagnoseLink({c.look}, c.chosen);
        EXPECT_EQ(diagnosis.faults, c.faults);
        EXPECT_EQ(diagnosis.answered, c.answered);
    }
}

TEST(LinkDiagnosis, linesSayEachCauseAndSayWhenNoneFits)
{
    const LinkDiagnosis other =
        diagnoseLink({transcript({"AC 53 00 00 > FF AC 53 69"})}, ChipFamily::Avr);
    EXPECT_EQ(other.lines(), QStringList{str(S::DiagOtherFamily).arg(str(S::DiagFamilyAt89s))});
    const LinkDiagnosis none = diagnoseLink({transcript({"AC 53 00 00 > 12 34 56 78"})});
    EXPECT_EQ(none.lines(), QStringList{str(S::DiagNoPattern)});
}

// Only what the same instruction read after the same one before it counts as a change: the
// first byte of each, and a look's first instruction, carry what the chip had from before.
TEST(LinkDiagnosis, aChangeBetweenLooksCountsOnlyWhereTheyAskedTheSame)
{
    const Transcript steady =
        transcript({"AC 53 00 00 > FF FF FF FF", "AC 53 00 00 > FF FF FF FF"});
    const struct
    {
        Transcript second;
        bool comesAndGoes;
    } cases[] = {
        {transcript({"AC 53 00 00 > 00 FF 00 FF", "AC 53 00 00 > 00 FF FF FF"}), false},
        {transcript({"AC 53 00 00 > FF FF FF FF", "AC 53 00 00 > FF AC 53 00"}), true},
        {transcript({"AC 53 00 00 > FF FF FF FF", "30 00 00 00 > 00 30 00 00"}), false},
    };
    for (const auto &c : cases) {
        const std::vector<LinkFault> faults = diagnoseLink({steady, c.second}).faults;
        EXPECT_EQ(std::count(faults.begin(), faults.end(), LinkFault::ComesAndGoes),
                  c.comesAndGoes ? 1 : 0);
    }
}

TEST(LinkDiagnosis, theBytesReadAreSaidOnceEachWithHowOften)
{
    const Transcript look = transcript(
        {"AC 53 00 00 > FF FF FF FF", "30 00 00 00 > FF FF FF FF", "AC 53 00 00 > FF FF FF FF"});
    EXPECT_EQ(bytesReadText({look, look}),
              QString::fromUtf8("AC 53 00 00 → FF FF FF FF (×4); 30 00 00 00 → FF FF FF FF (×2)"));
}

// "Testar conexão" sends what it always sent; the bytes it read then give panel 0's tooltip
// and screen reader the diagnosis.
TEST(TestConnectionExplained, sendsNothingMoreAndExplainsAFailureInThePanelsSentence)
{
    const QByteArray check = bytesOf({0x30, 0x00, 0x00, 0x00});
    const QByteArray sent = bytesOf({0xAC, 0x53, 0x00, 0x00}) + check.repeated(5);
    for (bool ctsStuckAsserted : {false, true}) {
        SCOPED_TRACE(ctsStuckAsserted);
        DeviceBench b(7);
        b.lines->ctsAnswer = [=] { return ctsStuckAsserted; };

        EXPECT_EQ(TestConnectionExplained(b.link, b.window).end, OpEnd::NoAnswer);

        EXPECT_EQ(hexBytes(b.lines->bytesSent()), hexBytes(sent));
        EXPECT_EQ(b.window.status[0], str(S::CommError));
        EXPECT_EQ(b.window.sentence[0],
                  str(S::CommError) + ". " +
                      str(ctsStuckAsserted ? S::DiagMisoLow : S::DiagNothingDrives));
    }
    DeviceBench answered(7);
    answered.lines->ctsAnswer = ctsReplying(signatureReply(4));
    EXPECT_EQ(TestConnectionExplained(answered.link, answered.window).end, OpEnd::Succeeded);
    EXPECT_EQ(answered.window.sentence[0], str(S::ConnectionOk));
}
