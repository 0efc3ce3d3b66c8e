/*
 * Checks how command-line words become a Plan, which words are refused and with what message, and
 * how typed part names lead to parts and table rows. Accepted lists go straight to parsePlan
 * through parse. Refused ones go through a whole zir run on a ZirBench, so that the exit code, the
 * error text and the ports opened are checked together. The part name tests call the lookups
 * directly, and the last one describes bit boxes set by hand.
 */
#include "link/ProgrammingState.h"
#include "ops/ChipTable.h"
#include "ops/PartNames.h"
#include "resources/StringTable.h"
#include "session/BitBoxes.h"
#include "session/Plan.h"
#include "session/TerminalWindow.h"
#include "tests/support/ZirBench.h"

#include <gtest/gtest.h>

// The operation lists and part names of zir, read without a chip.
namespace {

using Memory = Operation::Memory;
using Kind = Operation::Kind;
using Format = Operation::Format;

// Returns the message of parsePlan, empty when the words were accepted, and leaves the result in
// plan. The tests below start each parse with a fresh Plan, so the operations counted come from
// that call alone.
QString parse(const QStringList &words, Plan &plan)
{
    return parsePlan(QString(), words, ModeOption | ForceOption | ListOptions | OverrideOption, -1,
                     QString(), QString(), plan);
}

// A verb's message as an operation list, which has no verb, says it.
QString withoutVerb(const QString &text)
{
    // An empty verb filled into a message leaves a space before the colon, "zir : ", which becomes
    // "zir: " here. QString::replace changes the string it is called on, so it works on a copy.
    return QString(text).replace(QLatin1String("zir : "), QLatin1String("zir: "));
}

} // namespace

TEST(OperationList, goodLinesBecomeOperations)
{
    // The part decides how a lock value is read: on the m8535 it is a byte, 0b11111100 giving
    // 0xFC, while on the s52 it is a level, so a lone "3" is accepted. An immediate value also
    // stays in file as typed, "D9" beside 0xD9. A line with no format letter gets Format::Auto,
    // and a bare file name means writing it to the flash.
    const struct
    {
        const char *part;
        QString line;
        Memory memory;
        Kind kind;
        QString file;
        Format format;
        int value; // -1: none
    } cases[] = {
        {"m8", "flash:w:main.hex:i", Memory::Flash, Kind::Write, "main.hex", Format::IntelHex, -1},
        {"m8", "eeprom:r:-:r", Memory::Eeprom, Kind::Read, "-", Format::Raw, -1},
        {"m8", "flash:v:main.hex", Memory::Flash, Kind::Verify, "main.hex", Format::Auto, -1},
        {"m8", "main.hex", Memory::Flash, Kind::Write, "main.hex", Format::Auto, -1},
        // A colon inside the name stays in it; only a last piece of one letter is a format.
        {"m8", "flash:w:a:b.bin:r", Memory::Flash, Kind::Write, "a:b.bin", Format::Raw, -1},
        {"m8", "flash:w:C:\\out\\main.hex", Memory::Flash, Kind::Write, "C:\\out\\main.hex",
         Format::Auto, -1},
        {"m8", "lfuse:w:0xE0:m", Memory::LowFuse, Kind::Write, "0xE0", Format::Immediate, 0xE0},
        {"m8", "hfuse:v:D9:m", Memory::HighFuse, Kind::Verify, "D9", Format::Immediate, 0xD9},
        {"m8", "lock:r:-:h", Memory::Lock, Kind::Read, "-", Format::HexText, -1},
        {"m8535", "lock:w:0b11111100:m", Memory::Lock, Kind::Write, "0b11111100", Format::Immediate,
         0xFC},
        {"s52", "lock:w:3:m", Memory::Lock, Kind::Write, "3", Format::Immediate, 3},
        {"AT89S8253", "fuse:w:0x05:m", Memory::Fuse, Kind::Write, "0x05", Format::Immediate, 5},
        {"s8252", "eeprom:w:data.eep", Memory::Eeprom, Kind::Write, "data.eep", Format::Auto, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Plan plan;
        EXPECT_EQ(parse({"-p", c.part, "-P", "x", "-U", c.line}, plan), QString());
        // Guards the index below: a failed ASSERT leaves the whole test, not just this case.
        ASSERT_EQ(plan.operations.size(), 1u);
        const Operation &o = plan.operations[0];
        EXPECT_EQ(o.memory, c.memory);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(o.format, c.format);
        // No value is told apart from a value of zero: -1 is outside what a byte can hold.
        EXPECT_EQ(o.value ? int(*o.value) : -1, c.value);
    }
}

TEST(OperationList, theOptionsOfTheUsualToolAreReadInOrderGluedOrNot)
{
    Plan plan;
    // Values are glued to -p, -P and the first -U, and apart from -c, --mode and the second -U.
    // Both -U lines must be kept, in the order typed.
    EXPECT_EQ(parse({"-c", "ponyser", "-pm8", "-P/dev/ttyUSB-none", "-e", "-D", "-n", "-v", "-F",
                     "-Uflash:w:main.hex:i", "-U", "eeprom:w:data.eep", "--mode", "rapida"},
                    plan),
              QString());
    EXPECT_EQ(QLatin1String(plan.part->name), QLatin1String("ATmega8"));
    EXPECT_EQ(plan.partText, "m8");
    // Parsing only keeps the port as text, so no such device has to exist.
    EXPECT_EQ(plan.port, "/dev/ttyUSB-none");
    EXPECT_EQ(plan.programmer, "ponyser");
    EXPECT_TRUE(plan.erase && plan.noAutoErase && plan.dryRun && plan.verbose &&
                plan.overrideSignature);
    EXPECT_EQ(plan.mode, 2);
    ASSERT_EQ(plan.operations.size(), 2u);
    EXPECT_EQ(plan.operations[0].memory, Memory::Flash);
    EXPECT_EQ(plan.operations[1].memory, Memory::Eeprom);

    // A part and a port alone make a valid plan with no operations, and none of the switches set
    // above may be on by default.
    Plan bare;
    EXPECT_EQ(parse({"-p", "s51", "-P", "x"}, bare), QString());
    EXPECT_FALSE(bare.erase || bare.noAutoErase || bare.dryRun || bare.verbose ||
                 bare.overrideSignature);
    EXPECT_TRUE(bare.operations.empty());
}

TEST(OperationList, malformedLinesNameWhatIsWrongAndExitTwoWithNoPortOpened)
{
    // The bench holds an ATmega8 whatever part a case names. That does not matter, since each call
    // must be refused before the port is opened.
    ZirBench b(ChipModel::ATmega8);
    const QString forM8 = "flash, eeprom, lfuse, hfuse, lock";
    // Each message repeats the line as typed, then the piece that is wrong. A line without a
    // format is reported with the letter "a", as for lock:w:lock.bin. A fuse byte of "7" fails for
    // having one digit and 0xE00 for having three, while an AT89S52 lock level must be plain: 0x03
    // is refused although its value is 3.
    const struct
    {
        const char *part;
        QString line;
        QString message;
    } cases[] = {
        {"m8", "flash:w", str(S::ZirOpMalformed).arg("flash:w")},
        {"m8", "ram:w:x.bin",
         str(S::ZirOpUnknownMemory).arg("ram:w:x.bin", "ram", "ATmega8", forM8)},
        {"m8", "fuse:r:-:h",
         str(S::ZirOpUnknownMemory).arg("fuse:r:-:h", "fuse", "ATmega8", forM8)},
        {"s52", "eeprom:w:x.bin",
         str(S::ZirOpUnknownMemory).arg("eeprom:w:x.bin", "eeprom", "AT89S52", "flash, lock")},
        {"s8253", "lfuse:w:0xE0:m",
         str(S::ZirOpUnknownMemory)
             .arg("lfuse:w:0xE0:m", "lfuse", "AT89S8253", "flash, eeprom, fuse, lock")},
        {"m8", "flash:x:main.hex", str(S::ZirOpUnknownKind).arg("flash:x:main.hex", "x")},
        {"m8", "flash:w:main.hex:z", str(S::ZirOpUnknownFormat).arg("flash:w:main.hex:z", "z")},
        {"m8", "flash:w:0x12:m", str(S::ZirOpFormatNotHere).arg("flash:w:0x12:m", "m")},
        {"m8", "lfuse:r:-:m", str(S::ZirOpFormatNotHere).arg("lfuse:r:-:m", "m")},
        {"m8", "lfuse:w:f.txt:h", str(S::ZirOpFormatNotHere).arg("lfuse:w:f.txt:h", "h")},
        {"m8", "flash:r:-:h", str(S::ZirOpFormatNotHere).arg("flash:r:-:h", "h")},
        {"s52", "lock:w:lock.bin", str(S::ZirOpFormatNotHere).arg("lock:w:lock.bin", "a")},
        {"m8", "flash:w:", str(S::ZirOpNoFile).arg("flash:w:")},
        {"m8", "lfuse:w::m", str(S::ZirOpNoFile).arg("lfuse:w::m")},
        {"m8", "lfuse:w:0xE00:m", str(S::ZirOpBadByte).arg("lfuse:w:0xE00:m", "0xE00")},
        {"m8", "lfuse:w:7:m", str(S::ZirOpBadByte).arg("lfuse:w:7:m", "7")},
        {"s52", "lock:r:-:h", str(S::ZirOpLockWriteOnly).arg("lock:r:-:h", "AT89S52")},
        {"s8252", "lock:v:1:m", str(S::ZirOpLockWriteOnly).arg("lock:v:1:m", "AT89S8252")},
        {"s52", "lock:w:4:m", str(S::ZirOpBadLockLevel).arg("lock:w:4:m", "4")},
        {"s52", "lock:w:0x03:m", str(S::ZirOpBadLockLevel).arg("lock:w:0x03:m", "0x03")},
        // RSTDISBL programmed takes the chip away from this cable for good.
        {"m8", "hfuse:w:0x59:m", str(S::ZirResetDisableRefused).arg("0x59")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A good read to standard output comes before the bad line. The empty output checked below
        // therefore shows that no operation starts until the whole list has been accepted.
        const ZirResult run = b.zir({"-p", c.part, "-P", "sim", "-U", "flash:r:-", "-U", c.line});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, c.message + '\n');
        EXPECT_EQ(run.out, QString());
    }
    // 0x59 is 0101 1001 in binary, so bit 7 is 0, which in a fuse byte means programmed. With
    // --force the line that was refused above is accepted. It is only parsed here, never run on
    // the bench's chip.
    Plan forced;
    EXPECT_EQ(parse({"-p", "m8", "-P", "x", "--force", "-U", "hfuse:w:0x59:m"}, forced), QString());
    EXPECT_TRUE(b.openedNames.isEmpty());
}

TEST(OperationList, callsThatCannotBeAListSayWhyAndExitTwo)
{
    ZirBench b(ChipModel::ATmega8);
    // Where a command comes too late, the message gives the call again with the command moved to
    // the front and the other words in their order: "-v program -p m8" becomes "zir program -v -p
    // m8". In the last case the command is found behind the values of -P and --log, which must not
    // be taken for it.
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"-p", "m8", "-P", "sim", "-V", "-U", "flash:w:x.hex"}, str(S::ZirNoVerifyRefused)},
        {{"-p", "m8", "-P", "sim", "flash:w:x.hex"},
         str(S::ZirUnexpectedArgument).arg("flash:w:x.hex")},
        // A command after an option is said to come first.
        {{"--port=long", "test", "-p", "m8"},
         str(S::ZirCommandFirst).arg("zir test --port=long -p m8")},
        {{"-P", "sim", "-U", "flash:w:x.hex"}, withoutVerb(str(S::ZirNeedsChip).arg(QString()))},
        {{"-p", "m16", "-P", "sim"}, withoutVerb(str(S::ZirUnknownChip).arg(QString(), "m16"))},
        {{"-p", "m8", "-P", "sim", "-m", "eeprom"},
         withoutVerb(str(S::ZirOptionNotHere).arg(QString(), "-m"))},
        {{"-p", "m8", "-P", "sim", "-c"},
         withoutVerb(str(S::ZirOptionNeedsValue).arg(QString(), "-c"))},
        {{"-p", "m8", "-P", "sim", "-x"},
         withoutVerb(str(S::ZirUnknownOption).arg(QString(), "-x"))},
        {{"erase", "-P", "sim", "-p", "m8", "-U", "flash:r:-"},
         str(S::ZirOptionNotHere).arg("erase", "-U")},
        // A production option that is wrong says why, not that it is unknown.
        {{"-p", "m8", "-P", "sim", "--serial", "eeprom:0:1:9"},
         str(S::SerialOptionBytes).arg("eeprom:0:1:9")},
        {{"-p", "m8", "-P", "sim", "--serial", "rom:0:1"},
         str(S::SerialOptionMemory).arg("rom:0:1", "rom")},
        {{"-p", "m8", "-P", "sim", "--serial", "eeprom::1"},
         str(S::SerialOptionAddress).arg("eeprom::1", "")},
        {{"-p", "m8", "-P", "sim", "--repeat", "0"}, str(S::ProductionBadRepeat).arg("0")},
        {{"program", "-p", "m8", "-P", "sim", "--repeat=0", "x.bin"},
         str(S::ProductionBadRepeat).arg("0")},
        {{"-p", "m8", "-P", "sim", "--progress", "xml"}, str(S::ProductionBadProgress).arg("xml")},
        {{"-p", "m8", "-P", "sim", "--watch", "-P", "sim:b"}, str(S::ProductionWatchOnePort)},
        {{"-p", "m8", "-P", "sim", "--serial-file", "s.txt"}, str(S::ProductionSerialFileAlone)},
        {{"-v", "program", "-p", "m8", "-P", "sim", "x.hex"},
         str(S::ZirCommandFirst).arg("zir program -v -p m8 -P sim x.hex")},
        {{"-P", "sim:a,sim:b", "--log", "l.csv", "erase", "-p", "m8"},
         str(S::ZirCommandFirst).arg("zir erase -P sim:a,sim:b --log l.csv -p m8")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ZirResult run = b.zir(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // The whole error text is compared, so a second message after the first would fail the
        // case too.
        EXPECT_EQ(run.err, c.message + '\n');
    }
    // One bench serves all the cases, so this single check covers every call above.
    EXPECT_TRUE(b.openedNames.isEmpty());
}

TEST(PartNames, everyChipByItsDatasheetNameAndShortFormsInAnyCase)
{
    // A part and its table row are different things: the ATmega8515 and ATmega8535 are parts of
    // their own but share the row "atmega8". Names must match whole, so the beginnings "s5" and
    // "atmega" find nothing, nor does an empty name.
    const struct
    {
        const char *typed;
        const char *part; // nullptr: no such part
        const char *row;
    } cases[] = {
        {"atmega8", "ATmega8", "atmega8"},
        {"ATmega8", "ATmega8", "atmega8"},
        {"m8", "ATmega8", "atmega8"},
        {"M8", "ATmega8", "atmega8"},
        {"atmega8515", "ATmega8515", "atmega8"},
        {"m8515", "ATmega8515", "atmega8"},
        {"ATMEGA8535", "ATmega8535", "atmega8"},
        {"m8535", "ATmega8535", "atmega8"},
        {"at89s51", "AT89S51", "s51"},
        {"89s51", "AT89S51", "s51"},
        {"s51", "AT89S51", "s51"},
        {"S52", "AT89S52", "s52"},
        {"AT89S52", "AT89S52", "s52"},
        {"89S53", "AT89S53", "s53"},
        {"at89s8252", "AT89S8252", "s8252"},
        {"s8253", "AT89S8253", "s8253"},
        {"89s8253", "AT89S8253", "s8253"},
        {"m16", nullptr, nullptr},
        {"s5", nullptr, nullptr},
        {"atmega", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const Part *part = partByName(QLatin1String(c.typed));
        // A refused name ends here, before the code below follows the pointer.
        if (!c.part) {
            EXPECT_EQ(part, nullptr);
            continue;
        }
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(part->name, c.part);
        EXPECT_STREQ(chipRowOf(*part).commandLineName, c.row);
    }
    // The window's command-line start keeps its own names, case and all.
    EXPECT_EQ(chipByCommandLineName(QStringLiteral("ATmega8")), nullptr);
    // The short form is refused here although partByName takes it, so the two lookups cannot stand
    // in for each other.
    EXPECT_EQ(chipByCommandLineName(QStringLiteral("m8")), nullptr);
}

TEST(PartNames, theHighFusesBitSevenIsNamedByThePart)
{
    QString sink;
    QTextStream err(&sink);
    ProgrammingState state;
    TerminalWindow window(err, state, {});
    // 0x59 is 0101 1001 in binary. The zeros, at bits 7, 5, 2 and 1, are the programmed fuses, and
    // they give the four names expected below, from the highest bit down.
    setBoxes(window, kFuseHigh, 0x59);
    const struct
    {
        const char *part;
        const char *bit7;
    } cases[] = {{"m8", "RSTDISBL"}, {"m8515", "S8515C"}, {"m8535", "S8535C"}};
    // The boxes are set once and only the part changes, so a different name for bit 7 can come
    // only from the part.
    for (const auto &c : cases)
        EXPECT_EQ(
            describeBoxes(window, kFuseHigh, S::ZirFuseHigh, *partByName(c.part)),
            QStringLiteral("Fuse alto: 0x59 (programados: %1 SPIEN BOOTSZ1 BOOTSZ0)").arg(c.bit7));
}
