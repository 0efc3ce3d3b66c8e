/*
 * Runs the zir command line from its arguments to its exit code against simulated chips, then
 * checks the two output streams and what the chip, the control lines and the output files hold
 * afterwards. A ZirBench keeps the chip, a folder for files, the DTR and RTS states and the names
 * of the ports opened; its zir() takes the arguments and returns a ZirResult, while the port error
 * tests call runZir directly. Bench state carries over between zir() calls, so steps that share a
 * bench must keep their order. The exit codes tell outcomes apart: 0 for success, 1 for a run that
 * failed, 2 for a refused command line, 3 when the chip's bytes are not the ones asked for, and
 * 128 plus the signal number when a signal stops the run.
 */
#include "link/SerialPortLines.h"
#include "ops/PartNames.h"
#include "resources/StringTable.h"
#include "sim/SimStateFile.h"
#include "tests/support/ZirBench.h"
#include "tests/files/FileTestHelpers.h"

#include "files/HexBinConversion.h"

#include <QDir>
#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each row is a command line that must be refused from its words and files alone. Exit 2 keeps
// these refusals apart from runs that start and fail, so a script can tell a bad call from a bad
// chip.
TEST(ZirUsage, errorsSayWhyExitTwoAndTouchNoPort)
{
    // One bench serves all the rows, so a port opened by any of them would still be in openedNames
    // at the end. The chip model plays no part, since no row gets as far as the chip.
    ZirBench b(ChipModel::AT89S52);
    // Three characters that are not HEX text. The rows that use this file fault the format or the
    // mode, so the file itself must give no reason to refuse.
    writeTestFile(b.file("in.bin"), "abc");
    const QString in = b.file("in.bin");
    // A complete HEX file: one byte, 0x42, at address 0, then the end record. The checksum BD
    // makes the record sum to zero: 01 + 00 + 00 + 00 + 42 = 43, and 100 - 43 = BD.
    writeTestFile(b.file("hex.bin"), ":0100000042BD\n:00000001FF\n");
    const QString hexInBin = b.file("hex.bin");
    // HEX text with what editors and transfers add to a text: still HEX text.
    writeTestFile(b.file("blank-line.bin"), ":0100000042BD\n:00000001FF\n\n");
    // CR LF line ends and a closing Ctrl-Z, the old text end-of-file mark, which is no HEX record.
    writeTestFile(b.file("ctrl-z.bin"), ":0100000042BD\r\n:00000001FF\r\n\x1A");
    // A UTF-8 byte order mark stands before the first colon, so a test of the first byte alone
    // would miss the HEX text. The colon is no hex digit and therefore ends the \xBF escape.
    writeTestFile(b.file("bom.bin"), "\xEF\xBB\xBF:0100000042BD\n:00000001FF\n");
    // A space after each record, before its line end.
    writeTestFile(b.file("blanks.bin"), ":0100000042BD \n:00000001FF \n");
    // A bad lock byte gets two lines, the error and then what the levels mean. A bad fuse byte
    // gets the first line only, so those rows build their message directly.
    const auto badLockByte = [](const char *value) {
        return str(S::ZirBadByte).arg("lock", value) + '\n' + str(S::ZirLockLevelsMeaning);
    };
    // A row holds the words as typed after the program name and the message in full, without its
    // final line end. Chip names in the messages are the full ones even where a short one was
    // typed: s53 comes back as AT89S53.
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"test", "-p", "s52"}, str(S::ZirNeedsPort).arg("test")},
        {{"erase", "-P", "sim:s52"}, str(S::ZirNeedsChip).arg("erase")},
        {{"test", "-P", "sim:s52", "-p", "S5"}, str(S::ZirUnknownChip).arg("test", "S5")},
        {{"test", "-P", "sim:s52", "--chip=atmega16"},
         str(S::ZirUnknownChip).arg("test", "atmega16")},
        {{"test", "-P"}, str(S::ZirOptionNeedsValue).arg("test", "-P")},
        {{"test", "--port=", "-p", "s52"}, str(S::ZirOptionNeedsValue).arg("test", "--port")},
        // test checks the chip, and nothing is written to let a wrong one by for.
        {{"test", "-P", "x", "-p", "s52", "-F"}, str(S::ZirOptionNotHere).arg("test", "-F")},
        {{"test", "-P", "x", "-p", "s52", "--verb"},
         str(S::ZirUnknownOption).arg("test", "--verb")},
        {{"test", "-P", "x", "-p", "s52", "--quiet=yes"},
         str(S::ZirUnknownOption).arg("test", "--quiet=yes")},
        {{"erase", "-P", "x", "-p", "s52", "-m", "flash"},
         str(S::ZirOptionNotHere).arg("erase", "-m")},
        {{"read", "-P", "x", "-p", "s52", "--mode", "rapida", "o.bin"},
         str(S::ZirOptionNotHere).arg("read", "--mode")},
        {{"test", "-P", "x", "-p", "s52", "extra"},
         str(S::ZirWrongArguments).arg("test", "test -P PORT [-p CHIP]")},
        {{"program", "-P", "x", "-p", "s52"},
         str(S::ZirWrongArguments)
             .arg("program",
                  "program -P PORT -p CHIP [-m flash|eeprom] [--mode normal|diferencial|rapida] "
                  "[-f hex|bin] FILE")},
        {{"program", "-P", "x", "-p", "s52", "--format", "ihex", in},
         str(S::ZirUnknownFormat).arg("program", "ihex")},
        {{"erase", "-P", "x", "-p", "s52", "-f", "hex"},
         str(S::ZirOptionNotHere).arg("erase", "-f")},
        // HEX text under a binary name: the window would ask; a script must say which.
        {{"program", "-P", "x", "-p", "s52", hexInBin},
         str(S::ZirBinaryNameHexContent).arg("program", hexInBin)},
        {{"compare", "-P", "x", "-p", "s52", hexInBin},
         str(S::ZirBinaryNameHexContent).arg("compare", hexInBin)},
        {{"program", "-P", "x", "-p", "s52", b.file("blank-line.bin")},
         str(S::ZirBinaryNameHexContent).arg("program", b.file("blank-line.bin"))},
        {{"program", "-P", "x", "-p", "s52", b.file("ctrl-z.bin")},
         str(S::ZirBinaryNameHexContent).arg("program", b.file("ctrl-z.bin"))},
        {{"program", "-P", "x", "-p", "s52", b.file("bom.bin")},
         str(S::ZirBinaryNameHexContent).arg("program", b.file("bom.bin"))},
        {{"program", "-P", "x", "-p", "s52", b.file("blanks.bin")},
         str(S::ZirBinaryNameHexContent).arg("program", b.file("blanks.bin"))},
        {{"read", "-P", "x", "-p", "s52", "-m", "ram", "o.bin"},
         str(S::ZirUnknownMemory).arg("read", "ram")},
        {{"read", "-P", "x", "-p", "s53", "-m", "eeprom", "o.bin"},
         str(S::ZirNoEeprom).arg("read", "AT89S53")},
        {{"program", "-P", "x", "-p", "s8252", "--mode", "turbo", in},
         str(S::ZirUnknownMode).arg("program", "turbo")},
        {{"program", "-P", "x", "-p", "atmega8", "--mode", "diferencial", in},
         str(S::ZirNoDiferencial).arg("program", "ATMEGA8/85X5")},
        {{"ports", "-q"}, str(S::ZirWrongArguments).arg("ports", "ports")},
        {{"lock", "-P", "x", "-p", "s52", "read"}, str(S::ZirNoLockRead).arg("AT89S52")},
        {{"lock", "-P", "x", "-p", "s8252", "write", "4"}, str(S::ZirBadLockLevel).arg("4")},
        // A lone digit is an AT89S level, not a byte: the ATmega8 takes the whole byte.
        {{"lock", "-P", "x", "-p", "atmega8", "write", "0xFCC"}, badLockByte("0xFCC")},
        {{"lock", "-P", "x", "-p", "atmega8", "write", "3"}, badLockByte("3")},
        {{"lock", "-P", "x", "-p", "atmega8", "write", "252"}, badLockByte("252")},
        {{"fuse", "-P", "x", "-p", "atmega8", "write", "3", "D9"},
         str(S::ZirBadByte).arg("fuse", "3")},
        {{"fuse", "-P", "x", "-p", "s8253", "write", "5"}, str(S::ZirBadByte).arg("fuse", "5")},
        {{"lock", "-P", "x", "-p", "atmega8", "--force", "write", "0xFC"},
         str(S::ZirOptionNotHere).arg("lock", "--force")},
        {{"lock", "-P", "x", "-p", "atmega8", "erase"},
         str(S::ZirWrongArguments).arg("lock", "lock -P PORT -p CHIP read | write VALUE")},
        {{"fuse", "-P", "x", "-p", "s53", "read"}, str(S::ZirNoFuses).arg("fuse", "AT89S53")},
        {{"fuse", "-P", "x", "-p", "atmega8", "write", "0xE1"},
         str(S::ZirWrongArguments)
             .arg("fuse", "fuse -P PORT -p CHIP [--force] read | write LOW HIGH | write BYTE")},
        {{"fuse", "-P", "x", "-p", "s8253", "write", "0xE1", "0xD9"},
         str(S::ZirWrongArguments)
             .arg("fuse", "fuse -P PORT -p CHIP [--force] read | write LOW HIGH | write BYTE")},
        {{"fuse", "-P", "x", "-p", "atmega8", "write", "E1", "g9"},
         str(S::ZirBadByte).arg("fuse", "g9")},
        // RSTDISBL programmed (bit 7 of the high byte at 0) takes the chip away for good.
        {{"fuse", "-P", "x", "-p", "atmega8", "write", "0xE1", "0x59"},
         str(S::ZirResetDisableRefused).arg("0x59")},
    };
    // Runs the rows in order on the shared bench. The arguments go into the failure text because
    // many rows differ by one word only.
    for (const auto &c : cases) {
        const ZirResult run = b.zir(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments.join(' ').toStdString();
        // The whole stream is compared, so a second message or a usage text added after the first
        // would fail here.
        EXPECT_EQ(run.err, c.message + '\n');
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Checked once after the loop, which covers all the rows: the names would have piled up.
    EXPECT_TRUE(b.openedNames.isEmpty());
}

// Each run leaves its port name in openedNames, which shows where the name came from as well as
// whether the run succeeded.
TEST(ZirUsage, optionsGoAnywhereAndThePortFallsBackToZirPort)
{
    ZirBench b(ChipModel::ATmega8);
    // Takes the place of the environment variable for this bench, so the test neither reads nor
    // changes the real environment.
    b.environment.portVariable = QStringLiteral("sim:from-environment");
    // No -P here, so the variable is used. The next run gives -P as well, and the option wins.
    EXPECT_EQ(b.zir({"test", "-p", "atmega8"}).exitCode, 0);
    EXPECT_EQ(b.zir({"test", "-p", "atmega8", "-P", "given"}).exitCode, 0);
    EXPECT_EQ(b.zir({"--port=long", "test", "-p", "atmega8"}).exitCode, 2); // the verb first
    EXPECT_EQ(b.zir({"test", "--chip", "atmega8", "--port=long", "-q"}).exitCode, 0);
    // Four runs but three names: the one that put an option before the verb was refused without
    // opening anything.
    EXPECT_EQ(b.openedNames, QStringList({"sim:from-environment", "given", "long"}));
}

// A matching chip is reported on standard output with exit 0. On a mismatch the same "Respondeu"
// line moves to standard error and standard output stays empty, so a script that reads only the
// output never takes the wrong chip for a success.
TEST(ZirTest, namesTheChipThatAnsweredAndRefusesAnother)
{
    // model is the chip simulated behind the port and chip is the name passed to -p; the refusals
    // come from making the two differ. out is UTF-8 text that goes through str8 before the
    // comparison, while err is already a QString built from the string table.
    const struct
    {
        ChipModel model;
        const char *chip;
        int exitCode;
        const char *out;
        QString err;
    } cases[] = {
        {ChipModel::ATmega8, "atmega8", 0,
         "Conexão OK\nRespondeu: ATmega8 (assinatura 1E 93 07).\n", ""},
        {ChipModel::AT89S8253, "s8253", 0,
         "Conexão OK\nRespondeu: AT89S8253 (assinatura 1E 73 FF).\n", ""},
        {ChipModel::AT89S51, "s51", 0, "Conexão OK\nRespondeu: AT89S51 (assinatura 1E 51 06).\n",
         ""},
        // Same instructions, another chip: said, and not taken for the one given.
        {ChipModel::AT89S52, "s51", 1, "",
         str8("Respondeu: AT89S52 (assinatura 1E 52 06).\n") +
             str(S::ZirChipMismatch).arg("AT89S51") + '\n'},
        // Programmed as the ATmega8, but not one.
        {ChipModel::ATmega8, "m8515", 1, "",
         str8("Respondeu: ATmega8 (assinatura 1E 93 07).\n") +
             str(S::ZirChipMismatch).arg("ATmega8515") + '\n'},
        {ChipModel::AT89S8252, "s8252", 0,
         "Conexão OK\nO AT89S8252 não tem instrução de assinatura: não há como saber que chip "
         "respondeu.\n",
         ""},
        // An AT89S8252 does not decode the ATmega8's instructions: no answer at all, and the
        // look for the chip that follows reads nothing either.
        {ChipModel::AT89S8252, "atmega8", 1, "",
         str(S::CommError) + '\n' + str(S::DiagNothingDrives) + '\n' +
             str(S::DiagBytesRead).arg(str8("AC 53 00 00 → FF FF FF FF (×15)")) + '\n' +
             str(S::ZirProbeThreeByteChips) + '\n'},
    };
    // Each row needs its own bench, since the simulated model is fixed when the bench is built.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip);
        ZirBench b(c.model);
        const ZirResult run = b.zir({"test", "-P", "sim", "-p", c.chip});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, str8(c.out));
        EXPECT_EQ(run.err, c.err);
        // Checked for the failing rows too: an error must not leave the chip held in programming
        // mode.
        EXPECT_FALSE(b.dtr); // released: DTR clear, RTS set
        EXPECT_TRUE(b.rts);
    }
}

TEST(ZirErase, erasesAndSaysSo)
{
    // Both passes share this bench because the second needs the call count left by the first.
    ZirBench b(ChipModel::AT89S8253);
    // Also when a Ctrl-C comes while the lines are released, after the erase has gone out:
    // the chip has taken it.
    for (bool signalAfterTheErase : {false, true}) {
        SCOPED_TRACE(signalAfterTheErase);
        // Refilled on each pass, or the second would find the flash already blank and prove
        // nothing about its own erase.
        b.chip.flash().fill('\x12');
        // Must be read before the next line resets the count. If the first run made 5000 calls,
        // the second gets its signal after 4999, when only the release of the lines is left. The
        // first pass uses 0, for no signal. This relies on both runs making the same number of
        // calls.
        b.signalAfter = signalAfterTheErase ? b.calls - 1 : 0; // the first run counts them
        b.calls = 0;
        const ZirResult run = b.zir({"erase", "-P", "sim", "-p", "s8253"});
        // The signalled pass must also give 0 and not 130: reporting an interruption would make
        // the user think that the erase had not happened.
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, str(S::MemoryErased) + '\n');
        EXPECT_EQ(run.err, QString());
        // The AT89S8253 has 12 KB of flash, 12 x 1024 = 12288 bytes, and an erased byte reads
        // 0xFF.
        EXPECT_EQ(b.chip.flash(), QByteArray(12288, '\xFF'));
    }
}

// One chip goes through all the steps: the later read expects the flash that the earlier runs
// left, so the steps can't be reordered freely.
TEST(ZirProgram, programsVerifiesAndReadsBackTheSameBytes)
{
    ZirBench b(ChipModel::ATmega8);
    const QByteArray image = randomBytes(700, 3);
    writeTestFile(b.file("in.bin"), image);

    ZirResult run = b.zir({"program", "-P", "sim", "-p", "atmega8", b.file("in.bin")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Standard output carries only the result. The counts and the time go to standard error, where
    // they don't disturb a script that captures the output.
    EXPECT_EQ(run.out, str(S::Done) + '\n');
    // Not a terminal: no progress, only the result and the one line that sums it up.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^700 bytes gravados, 700 verificados, "
                                                  "[0-9]+,[0-9] s\n$"))
                    .match(run.err)
                    .hasMatch())
        << run.err.toStdString();
    EXPECT_EQ(b.chip.flash().left(700), image);

    // The fast mode checks a sample instead of the whole: 15 of the 700 bytes are read back. The
    // match stops before the time, which changes from run to run.
    run = b.zir({"program", "-P", "sim", "-p", "atmega8", "--mode", "rapida", b.file("in.bin")});
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("700 bytes gravados, 15 verificados, ")));

    // 700 bytes do not fit the 512 of this EEPROM. The file is refused as a whole and not cut
    // short, which the untouched EEPROM below confirms.
    run = b.zir({"program", "-P", "sim", "-p", "atmega8", "-m", "eeprom", b.file("in.bin")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, str(S::EepromTooSmall) + '\n');
    EXPECT_EQ(b.chip.eeprom(), QByteArray(512, '\xFF'));

    // Without -m the flash is read, and all of it: the file is compared with the whole memory, not
    // only with the 700 bytes programmed.
    run = b.zir({"read", "-P", "sim", "-p", "atmega8", b.file("out.bin")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readTestFile(b.file("out.bin")), b.chip.flash());

    // A missing file exits 1 and not 2: the command line was well formed, and only what it names
    // was not there.
    run = b.zir({"program", "-P", "sim", "-p", "atmega8", b.file("none.bin")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, str(S::ZirNoSuchFile).arg("program", b.file("none.bin")) + '\n');
}

TEST(ZirProgram, aCellThatWillNotProgramIsNamedWithBothBytesAndExitsThree)
{
    ZirBench b(ChipModel::AT89S52);
    // The cell at 0x123 ignores programming. The image is 0x200 bytes long, so it covers that
    // address.
    b.chip.setStuckCell(SimChip::Memory::Flash, 0x123);
    // Starting from 00 shows which step failed. The erase turns the cell to FF and the write of 5A
    // does not take, so the error must report FF; a report of 00 would mean that the erase had not
    // worked.
    b.chip.flash()[0x123] = '\x00'; // the erase still clears it
    QByteArray image(0x200, '\x5A');
    writeTestFile(b.file("in.bin"), image);

    const ZirResult run = b.zir({"program", "-P", "sim", "-p", "s52", b.file("in.bin")});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, QString());
    // The arguments are the address, the byte wanted and the byte read, all in hex without a
    // prefix.
    EXPECT_EQ(run.err,
              str(S::WriteFailed) + '\n' + str(S::ZirVerifyFailed).arg("0123", "5A", "FF") + '\n');
    // A failed verification must still release the lines, as a successful run does.
    EXPECT_FALSE(b.dtr);
    EXPECT_TRUE(b.rts);
}

// Each HEX name, --format over the name, and "-" by --format or else by content.
TEST(ZirProgram, readsEachFileInItsFormat)
{
    const QByteArray image = randomBytes(300, 11);
    // The same 300 bytes as HEX text. Having both forms lets a row feed either one under either
    // name and see from the flash how it was taken.
    const QByteArray hexText = hexTextFromBinary(image);
    // content is what the file holds and programmed is what the flash must start with. They differ
    // when HEX text is decoded into the image. With -f bin the text itself is programmed,
    // character by character.
    const struct
    {
        const char *name;
        QByteArray content;
        QStringList options;
        bool fromStdin;
        QByteArray programmed;
    } cases[] = {
        {"a.hex", hexText, {}, false, image},
        {"a.IHX", hexText, {}, false, image},
        {"a.ihex", hexText, {}, false, image},
        {"a.hx", hexText, {}, false, image},
        {"a.eep", hexText, {}, false, image},
        {"a.bin", image, {}, false, image},
        {"a.bin", hexText, {"--format", "hex"}, false, image},
        {"a.bin", hexText, {"-f", "bin"}, false, hexText},
        {"a.hex", image, {"--format=bin"}, false, image},
        {"stdin", hexText, {}, true, image},
        {"stdin", image, {}, true, image},
        {"stdin", hexText, {"-f", "bin"}, true, hexText},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ' ' + c.options.join(' ').toStdString());
        ZirBench b(ChipModel::AT89S8253);
        writeTestFile(b.file(c.name), c.content);
        // The file name goes last, after the options. For the standard input rows the word is "-"
        // and the file only serves as the source that is put on standard input.
        const QStringList arguments = QStringList{"program", "-P", "sim", "-p", "s8253"} +
                                      c.options + QStringList{c.fromStdin ? "-" : b.file(c.name)};
        // zir() runs inside the callback, so standard input is the file's content only for the
        // length of that run.
        const ZirResult run = c.fromStdin
                                  ? withStdinFrom(b.file(c.name), [&] { return b.zir(arguments); })
                                  : b.zir(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(b.chip.flash().left(c.programmed.size()), c.programmed);
        // The byte just past the data must still be blank: for the image that is index 300. This
        // catches a HEX text programmed as it stands when it should have been decoded, since the
        // text is longer. The cast is needed because a signed char of FF would compare as -1.
        EXPECT_EQ(quint8(b.chip.flash()[c.programmed.size()]), 0xFF);
    }
}

// A HEX file that stores nothing is refused as an empty one is, with the chip untouched.
TEST(ZirProgram, aFileThatStoresNoByteIsRefused)
{
    // empty.bin has no bytes at all. end.hex has bytes, but only the end record, so a check of the
    // file size would let it through; what counts is the data after decoding.
    for (const char *name : {"empty.bin", "end.hex"}) {
        SCOPED_TRACE(name);
        ZirBench b(ChipModel::AT89S52);
        writeTestFile(b.file(name), QByteArray(name) == "end.hex" ? ":00000001FF\r\n" : "");
        ZirResult run = b.zir({"program", "-P", "sim", "-p", "s52", b.file(name)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, str(S::NothingToProgram) + '\n');
        run = b.zir({"compare", "-P", "sim", "-p", "s52", b.file(name)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, str(S::NothingToCompare) + '\n');
        // Counts the programming-enable instructions the chip has decoded over both runs. Zero
        // means that neither one got as far as entering programming mode, so the erase never had a
        // chance to go out.
        EXPECT_EQ(b.chip.decoded(ChipOp::Enable), 0);
    }
}

TEST(ZirRead, writesIntelHexForAHexNameOrFormatAndBinaryOtherwise)
{
    // All the rows share the chip and the folder, so out.bin and out.hex are each written twice,
    // the second time over a file in the other format.
    ZirBench b(ChipModel::ATmega8);
    b.chip.eeprom() = randomBytes(512, 12);
    // hex tells which format the file must have. The last two rows set --format against the name,
    // and the option wins both times.
    const struct
    {
        const char *name;
        QStringList options;
        bool hex;
    } cases[] = {
        {"out.hex", {}, true},
        {"out.eep", {}, true},
        {"out.bin", {}, false},
        {"out.bin", {"--format", "hex"}, true},
        {"out.hex", {"-f", "bin"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ' ' + c.options.join(' ').toStdString());
        const ZirResult run = b.zir(
            QStringList{"read", "-P", "sim", "-p", "atmega8", "-m", "eeprom", b.file(c.name)} +
            c.options);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Either way the result is compared as bytes with the EEPROM, so the test does not depend
        // on how the HEX records are laid out. A file in the wrong format fails, as it either does
        // not decode to these bytes or is not equal to them.
        EXPECT_EQ(c.hex ? binaryFromHexFile(b.file(c.name)) : readTestFile(b.file(c.name)),
                  b.chip.eeprom());
    }
}

// Ctrl-C keeps the promise of the help: a regular file appears whole or stays as it was.
TEST(ZirRead, anInterruptedReadLeavesTheOutputFileAsItWas)
{
    // Two names that exist beforehand, one for each format, and one that does not: an interrupted
    // run must neither damage the old files nor leave a new one.
    for (const char *name : {"old.bin", "old.hex", "new.bin"}) {
        SCOPED_TRACE(name);
        ZirBench b(ChipModel::ATmega8);
        const bool existed = QByteArray(name).startsWith("old");
        if (existed)
            writeTestFile(b.file(name), "a good old file");
        b.signalAfter = 30000; // in the middle of the flash

        const ZirResult run = b.zir({"read", "-P", "sim", "-p", "atmega8", b.file(name)});

        // 128 plus SIGINT, which is 2: the code a shell gives for a command ended by Ctrl-C.
        EXPECT_EQ(run.exitCode, 130);
        EXPECT_EQ(run.err, str(S::ZirInterrupted) + '\n');
        // readTestFile gives "<missing>" for a file that is not there, so one comparison serves
        // both cases.
        EXPECT_EQ(readTestFile(b.file(name)), existed ? "a good old file" : "<missing>");
        // Also counts hidden files, so a temporary file left behind would show. existed becomes
        // the number expected: 1 when the old file was there, 0 for the new one.
        EXPECT_EQ(QDir(b.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existed);
        EXPECT_FALSE(b.dtr);
        EXPECT_TRUE(b.rts);
    }
}

// The chip keeps the original bytes while the file is changed, so the test knows beforehand which
// addresses differ and what each side holds.
TEST(ZirCompare, countsTheDifferencesAndListsTheFirstTen)
{
    ZirBench b(ChipModel::AT89S8253);
    QByteArray image = randomBytes(300, 5);
    b.chip.eeprom().replace(0, image.size(), image);
    writeTestFile(b.file("same.bin"), image);
    // Inverts the bytes at 1, 11, 21 and so on up to 111. Twelve differences are two more than the
    // list shows, so the limit of ten is tested along with the full count.
    for (int i = 0; i < 12; ++i)
        image[10 * i + 1] = char(~image[10 * i + 1]);
    writeTestFile(b.file("other.bin"), image);

    ZirResult run =
        b.zir({"compare", "-P", "sim", "-p", "s8253", "-m", "eeprom", b.file("same.bin")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, str(S::DataIdentical) + '\n');

    run = b.zir({"compare", "-P", "sim", "-p", "s8253", "-m", "eeprom", b.file("other.bin")});
    EXPECT_EQ(run.exitCode, 3);
    QString expected = "12 bytes diferentes\n" + str(S::ZirDifferencesHeading) + '\n';
    // image now holds the file's bytes, and the chip holds their complements. A bit at 1 in the
    // file therefore reads 0 in the chip and counts in zeros; the others count in ones. For a file
    // byte of E0 the chip has 1F, which adds 3 to zeros and 5 to ones. Over the twelve bytes the
    // two add up to 96.
    int zeros = 0, ones = 0; // each planted byte has every bit wrong
    for (int i = 0; i < 12; ++i) {
        zeros += qPopulationCount(quint8(image[10 * i + 1]));
        // The complement of a char is computed as an int, so the cast is needed to drop the upper
        // bits before they are counted.
        ones += qPopulationCount(quint8(~image[10 * i + 1]));
    }
    // Only ten rows are listed, but the bit totals above and the count in the first line cover all
    // twelve differences.
    for (int i = 0; i < 10; ++i) {
        const int at = 10 * i + 1;
        // A row has the address, the file's byte and the chip's byte. toUpper is there for the hex
        // digits but also turns the prefix into 0X, which the last call puts back: address 11
        // becomes 0x000B.
        expected += QStringLiteral("0x%1    %2       %3\n")
                        .arg(at, 4, 16, QLatin1Char('0'))
                        .arg(quint8(image[at]), 2, 16, QLatin1Char('0'))
                        .arg(quint8(b.chip.eeprom()[at]), 2, 16, QLatin1Char('0'))
                        .toUpper()
                        .replace("0X", "0x");
    }
    expected += str(S::ZirBitsReport).arg(zeros).arg(ones) + '\n';
    EXPECT_EQ(run.out, expected);
    // The list goes to standard output and the verdict to standard error, so the list can be
    // redirected without it.
    EXPECT_EQ(run.err, str(S::FileHasDifferences) + '\n');

    // The flash is another memory: there the same file differs everywhere it is not 0xFF.
    run = b.zir({"compare", "-P", "sim", "-p", "s8253", b.file("same.bin")});
    EXPECT_EQ(run.exitCode, 3);
}

TEST(ZirInterrupt, endsTheRunReleasesTheLinesClaimsNothingAndExits130)
{
    // A signal during programming-mode entry comes before the run clears the cancel flag; it
    // must still stop the run. Later ones come in the middle of the writing.
    for (long calls : {20L, 15000L, 30000L}) {
        SCOPED_TRACE(calls);
        ZirBench b(ChipModel::AT89S52);
        const QByteArray image = randomBytes(2000, 7);
        writeTestFile(b.file("in.bin"), image);
        // The signal is sent after this many calls on the port, not after a time, so it lands at
        // the same point of the run on a fast or a slow machine.
        b.signalAfter = calls;

        const ZirResult run = b.zir({"program", "-P", "sim", "-p", "s52", b.file("in.bin")});

        EXPECT_EQ(run.exitCode, 130);
        // No success line may appear, although part of the image may already be in the chip.
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, str(S::ZirInterrupted) + '\n');
        EXPECT_FALSE(b.dtr);
        EXPECT_TRUE(b.rts);
        // Shows that the run stopped early: had it gone on to the end, the first 2000 bytes would
        // be the image.
        EXPECT_NE(b.chip.flash().left(2000), image);
    }
    // Afterwards a signal is no longer caught by zir.
    struct sigaction now = {};
    // With a null new action sigaction changes nothing and only reports the handler in place. It
    // has to come after the runs, as it checks that they put back the default.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The codes are 128 plus the signal number: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1
// gives 129 and SIGPIPE 13 gives 141. Callers can tell from the code alone which signal ended the
// run.
TEST(ZirInterrupt, eachStopSignalEndsTheRunCleanlyWithItsOwnCode)
{
    const struct
    {
        int signal;
        int exitCode;
        QString err;
    } cases[] = {
        {SIGINT, 130, str(S::ZirInterrupted) + '\n'},
        {SIGTERM, 143, str(S::ZirInterrupted) + '\n'},
        {SIGHUP, 129, str(S::ZirInterrupted) + '\n'},
        // The reader of the output has gone: nobody is left to tell.
        {SIGPIPE, 141, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        ZirBench b(ChipModel::ATmega8);
        writeTestFile(b.file("out.bin"), "old");
        b.signalAfter = 3000; // in the middle of the reading
        b.signalNumber = c.signal;

        const ZirResult run =
            b.zir({"read", "-P", "sim", "-p", "atmega8", "-m", "eeprom", b.file("out.bin")});

        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(b.dtr);
        EXPECT_TRUE(b.rts);
        // The folder must hold out.bin and nothing else, hidden files included: whatever the
        // signal, no half-written temporary file may stay.
        EXPECT_EQ(QDir(b.dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.bin")});
    }
}

TEST(ZirInputFiles, whatIsNoFileIsCalledWhatItIs)
{
    ZirBench b(ChipModel::AT89S52);
    ASSERT_TRUE(QDir(b.dir.path()).mkdir(QStringLiteral("folder")));
    // Opening a pipe to read waits until somebody opens it to write, and here nobody does. The
    // kind of file must therefore be known before it is opened, or the test would hang. The setup
    // uses ASSERT because the rows mean nothing without these two entries.
    ASSERT_EQ(::mkfifo(QFile::encodeName(b.file("pipe")).constData(), 0600), 0);
    const struct
    {
        QString name;
        S text;
    } cases[] = {
        {b.file("folder"), S::ZirIsAFolder},
        {b.file("pipe"), S::ZirNotARegularFile},
        {QStringLiteral("/dev/null"), S::ZirNotARegularFile},
        {b.file("none.bin"), S::ZirNoSuchFile},
    };
    // program and compare must both refuse each name in the same words; only the verb in the
    // message changes.
    for (const auto &c : cases) {
        for (const char *verb : {"program", "compare"}) {
            const ZirResult run = b.zir({verb, "-P", "sim", "-p", "s52", c.name});
            EXPECT_EQ(run.exitCode, 1) << verb;
            EXPECT_EQ(run.err, str(c.text).arg(QLatin1String(verb), c.name) + '\n');
        }
    }
    EXPECT_TRUE(b.openedNames.isEmpty()); // refused before the port
}

// No bench here: runZir gets no environment and so opens ports in its own way, which is what
// produces the messages under test.
TEST(ZirPortErrors, aMissingDeviceAndAMalformedSimNameSayWhatToDo)
{
    QTemporaryDir dir;
    // A name inside a new, empty folder cannot exist, whatever is plugged into the machine that
    // runs the test.
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    // The message lists the ports present, which depend on the machine, so the expected text is
    // built from the same query. With none present it uses another string in place of the list.
    const QStringList present = SerialPortLines::presentPorts();
    const struct
    {
        QString port;
        QString message;
    } cases[] = {
        {missing, str(S::PortMissing)
                      .arg(missing, present.isEmpty() ? str(S::PortNoneListed)
                                                      : present.join(QLatin1String(", ")))},
        {QStringLiteral("sim:s99"),
         str(S::SimPortMalformed)
             .arg(QStringLiteral("sim:s99"),
                  QStringLiteral("s8252, at89s8252, 89s8252, s8253, at89s8253, 89s8253, s53, "
                                 "at89s53, 89s53, s52, at89s52, 89s52, s51, at89s51, 89s51, "
                                 "atmega8, m8, atmega8515, m8515, atmega8535, m8535"))},
    };
    for (const auto &c : cases) {
        // The exit code starts at -1, which no row expects, so a code that was never set can't
        // pass for a result.
        ZirResult run{-1, {}, {}};
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.exitCode = runZir({"erase", "-P", c.port, "-p", "s52"}, out, err);
        err.flush();
        EXPECT_EQ(run.exitCode, 1);
        // The port's message gets the program name in front and a line end behind.
        EXPECT_EQ(run.err, "zir: " + c.message + '\n');
    }
}

// Ties together two sets of names, the ones -p takes and the ones accepted after "sim:". A name
// added to the first and not to the second fails here.
TEST(ZirPortErrors, everyPartNameIsAlsoTheNameOfItsSimulatedChip)
{
    QStringList names = partNamesText().split(QLatin1Char(' '));
    names.removeAll(QStringLiteral("auto")); // the chip found on the port, not a part
    // Without this an empty list would skip the loop, and the test would pass without checking
    // anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        ZirResult run{-1, {}, {}};
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        // The signature check proves the port simulates the part -p names.
        run.exitCode = runZir({"test", "-P", "sim:" + name, "-p", name}, out, err);
        err.flush();
        // The names of the AT89S8252 pass on less: that chip has no signature, so exit 0 shows
        // only that it answered.
        EXPECT_EQ(run.exitCode, 0) << qPrintable(name) << ": " << qPrintable(run.err);
    }
}

// A programmed bit is a 0. 0xE1 is 1110 0001, so bits 4 to 1 are programmed: SUT0 and CKSEL3 to
// CKSEL1. 0xD9 is 1101 1001, with bits 5, 2 and 1 at 0: SPIEN, BOOTSZ1 and BOOTSZ0. The steps
// share one chip, and the last depends on the lock bits written before it.
TEST(ZirLockAndFuse, readAndWriteTheBytesInHexWithTheProgrammedBitsNamed)
{
    ZirBench b(ChipModel::ATmega8);
    ZirResult run = b.zir({"fuse", "-P", "sim", "-p", "atmega8", "read"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Fuse baixo: 0xE1 (programados: SUT0 CKSEL3 CKSEL2 CKSEL1)\n"
                       "Fuse alto: 0xD9 (programados: SPIEN BOOTSZ1 BOOTSZ0)\n");

    // The 0x prefix may be left out when there are two digits, as in C9. Bit 7 of the high byte
    // stays at 1 here, so --force is not needed.
    run = b.zir({"fuse", "-P", "sim", "-p", "atmega8", "write", "0xE4", "C9"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, str(S::FuseWritten) + '\n');
    EXPECT_EQ(b.chip.fuseLow(), 0xE4);
    EXPECT_EQ(b.chip.fuseHigh(), 0xC9);

    // Binary is accepted too: 0b11111100 is 0xFC.
    run = b.zir({"lock", "-P", "sim", "-p", "atmega8", "write", "0b11111100"});
    EXPECT_EQ(run.exitCode, 0);
    // Only the low six bits are compared: 0xFC & 0x3F = 0x3C, which has LB2 and LB1 at 0.
    EXPECT_EQ(b.chip.lockBits() & 0x3F, 0x3C);
    EXPECT_EQ(run.out, str(S::LockWritten) + "\nLock: 0xFC (programados: LB2 LB1)\n");
    run = b.zir({"lock", "-P", "sim", "-p", "atmega8", "read"});
    EXPECT_EQ(run.out, "Lock: 0xFC (programados: LB2 LB1)\n");

    // Programmed lock bits come back only with an erase: a write of 1s does not take.
    run = b.zir({"lock", "-P", "sim", "-p", "atmega8", "write", "0xFF"});
    // The same code as a failed verification. The message gives the byte asked for, FF, and the
    // one the chip still holds, FC.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err,
              str(S::LockNotTaken) + '\n' + str(S::ZirBitsNotTaken).arg("FF", "FC") + '\n');
}

TEST(ZirLockAndFuse, resetDisableIsWrittenOnlyWithForce)
{
    ZirBench b(ChipModel::ATmega8);
    // 0x59 is the present 0xD9 with bit 7 cleared, so the reset-disable bit is the only change
    // asked for in the high byte.
    ZirResult run = b.zir({"fuse", "-P", "sim", "-p", "atmega8", "write", "0xE1", "0x59"});
    EXPECT_EQ(run.exitCode, 2);
    // Must be checked before the forced run, which does open the port and would add its name to
    // the list.
    EXPECT_TRUE(b.openedNames.isEmpty());
    EXPECT_EQ(b.chip.fuseHigh(), 0xD9);

    run = b.zir({"fuse", "--force", "-P", "sim", "-p", "atmega8", "write", "0xE1", "0x59"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(b.chip.fuseHigh(), 0x59);
    // The window's own question was shown and answered Yes for the user.
    EXPECT_EQ(run.err, str(S::ResetDisableQuestion) + '\n');
}

// On these chips a level stands for a set of bits: level 1 programs LB1 alone and level 3 programs
// LB1, LB2 and LB3. Each model has its own bench, so nothing carries over from one chip to the
// next.
TEST(ZirLockAndFuse, theAt89sChipsTakeALockLevelAndTheAt89s8253ItsUserFuses)
{
    ZirBench s52(ChipModel::AT89S52);
    ZirResult run = s52.zir({"lock", "-P", "sim", "-p", "s52", "write", "3"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, str(S::LockWritten) + "\nLock bits programados: LB1 LB2 LB3\n");
    // The three lock bits are the lowest ones, and at level 3 they are all programmed, that is, 0.
    EXPECT_EQ(s52.chip.lockBits() & 0x07, 0x00);
    ZirBench s8252(ChipModel::AT89S8252);
    run = s8252.zir({"lock", "-P", "sim", "-p", "s8252", "write", "1"});
    EXPECT_EQ(run.out, str(S::LockWritten) + "\nLock bits programados: LB1\n");

    ZirBench s8253(ChipModel::AT89S8253);
    // Written with its prefix, since a lone digit such as 5 is refused as a fuse byte. Only the
    // low four bits are compared in the chip.
    run = s8253.zir({"fuse", "-P", "sim", "-p", "s8253", "write", "0x05"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(s8253.chip.userFuses() & 0x0F, 0x05);
    run = s8253.zir({"fuse", "-P", "sim", "-p", "s8253", "read"});
    EXPECT_EQ(run.out, "Fuse: 0x05\n");
}

// Every verb that touches a chip checks first that it is the one named, unless told -F.
TEST(ZirVerbs, aChipOtherThanTheOneNamedIsRefusedBeforeAnythingIsWrittenUnlessForced)
{
    // writes tells whether the verb sends instructions that change the chip. The forced runs need
    // it: they must change the chip for the first four rows and leave it alone for compare and
    // read.
    const struct
    {
        QStringList words;
        bool writes;
    } cases[] = {
        {{"program", "in.bin"}, true},     {{"erase"}, true},
        {{"lock", "write", "0xFC"}, true}, {{"fuse", "write", "0xE4", "0xD9"}, true},
        {{"compare", "in.bin"}, false},    {{"read", "out.bin"}, false},
    };
    for (const auto &c : cases) {
        for (bool forced : {false, true}) {
            SCOPED_TRACE(c.words.join(' ').toStdString() + (forced ? " -F" : ""));
            ZirBench b(ChipModel::ATmega8);
            b.chip.flash().fill('\x5A');
            // The same byte as the flash fill, so a forced compare finds no difference and exits
            // 0. Other content would end in 3 and hide whether -F had worked.
            writeTestFile(b.file("in.bin"), QByteArray(64, '\x5A'));
            // withFiles turns the file words into paths in the bench's folder. The part named is
            // the ATmega8515, and the chip behind the port is an ATmega8.
            QStringList arguments = b.withFiles(c.words) << "-P"
                                                         << "sim"
                                                         << "-p"
                                                         << "m8515";
            if (forced)
                arguments << "-F";
            const ZirResult run = b.zir(arguments);
            const QString mismatch = str(S::ZirPartMismatch).arg("m8515", "ATmega8") + '\n';
            if (!forced) {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err, mismatch + str(S::ZirPartForceHint) + '\n');
                EXPECT_EQ(run.out, QString());
                // Holds for the writing verbs as well: the refusal has to come before the first
                // erase or write goes out.
                EXPECT_EQ(changingInstructions(b.chip), 0);
                EXPECT_FALSE(QFile::exists(b.file("out.bin")));
                continue;
            }
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            // Only the start is compared, because a verb such as program adds its own line after
            // the warning. The mismatch is still reported under -F, followed by the note that it
            // was overridden.
            EXPECT_TRUE(run.err.startsWith(mismatch + str(S::ZirPartForced) + '\n'))
                << run.err.toStdString();
            EXPECT_EQ(changingInstructions(b.chip) > 0, c.writes);
            EXPECT_EQ(QFile::exists(b.file("out.bin")), c.words.first() == "read");
        }
    }
}

// In lock modes 3 and 4 an AT89S51/52 hides its signature. What erases first unlocks it
// and checks it after the erase, before writing; what does not erase finds no chip.
TEST(ZirVerbs, aChipWhoseLockBitsHideItsSignatureIsErasedFirstThenChecked)
{
    const QByteArray image = randomBytes(300, 29);
    // Rows without a verb use the -U list form, which must follow the same order as the verbs:
    // erase, check, then write. The rows that name s51 meet an AT89S52, and this can be seen only
    // once the erase has made the signature readable.
    const struct
    {
        const char *name;
        QStringList words; // "in.bin" stands for the image's file
        int exitCode;
        bool written;
    } cases[] = {
        {"erase", {"erase", "-p", "s52"}, 0, false},
        {"program", {"program", "-p", "s52", "in.bin"}, 0, true},
        {"list", {"-p", "s52", "-U", "flash:w:in.bin"}, 0, true},
        {"list -e, then verify",
         {"-p", "s52", "-e", "-U", "flash:w:in.bin", "-U", "flash:v:in.bin"},
         0,
         true},
        // Erased, and then seen to be another chip: nothing is written.
        {"erase another part", {"erase", "-p", "s51"}, 1, false},
        {"program another part", {"program", "-p", "s51", "in.bin"}, 1, false},
        {"list another part", {"-p", "s51", "-U", "flash:w:in.bin"}, 1, false},
        {"read", {"read", "-p", "s52", "out.bin"}, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZirBench b(ChipModel::AT89S52);
        // Content that is neither blank nor the image, so that the final check can tell an
        // untouched flash from an erased or a written one.
        b.chip.flash().fill('\x3C');
        // Level 3 is what hides the signature. The rest of the row depends on it, so a failure
        // here ends the test.
        ASSERT_EQ(b.zir({"lock", "-P", "sim", "-p", "s52", "write", "3"}).exitCode, 0);
        writeTestFile(b.file("in.bin"), image);
        QStringList arguments = b.withFiles(c.words);
        const ZirResult run = b.zir(arguments << "-P"
                                              << "sim");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // The list rows begin with "-p", so they count as erasing, which they do, as each one
        // writes the flash.
        const bool erases = c.words.first() != "read";
        // An erase brings the lock bits back to FF. Without one the three bits of level 3 stay
        // programmed: FF with its low three bits cleared is F8.
        EXPECT_EQ(b.chip.lockBits(), erases ? 0xFF : 0xF8);
        // Three outcomes: not erased keeps the 3C fill, erased and accepted holds the image, and
        // erased but found to be another part stays blank.
        const QByteArray expected = !erases     ? QByteArray(image.size(), '\x3C')
                                    : c.written ? image
                                                : QByteArray(image.size(), '\xFF');
        EXPECT_EQ(b.chip.flash().left(image.size()), expected);
        // The messages follow the order of events: the signature is hidden, so the chip is erased
        // first; then the part turns out to be another; then comes the hint about -F. The read row
        // also exits 1 but erases nothing, so it is left out here.
        if (c.exitCode == 1 && erases) {
            EXPECT_EQ(run.err, str(S::ZirSignatureHidden).arg("AT89S51") + '\n' +
                                   str(S::ZirPartMismatch).arg("s51", "AT89S52") + '\n' +
                                   str(S::ZirPartForceHint) + '\n');
        }
    }
}

// -v on a verb: the port's driver and call costs, the chip and how late CTS shows, then each
// operation's byte count and time before and after.
TEST(ZirVerbs, verboseSaysTheChipAndWhatEachVerbDoesBeforeAndAfter)
{
    // These strings are patterns, since times and costs change from run to run. Parentheses that
    // belong to the text are escaped, and numbers have a decimal comma.
    const QString cost =
        QStringLiteral("Porta sim \\(driver -\\): uma chamada que muda uma linha "
                       "custa [0-9]+,[0-9] µs, uma leitura de CTS [0-9]+,[0-9] µs");
    // NUMBER is only letters, so escape() leaves it as it is and it can be swapped for a pattern
    // afterwards. Putting the pattern in first would have it escaped too, and it would match only
    // itself.
    const QString settle = QRegularExpression::escape(str(S::ZirVerboseSettle).arg("NUMBER"))
                               .replace(QStringLiteral("NUMBER"), QStringLiteral("[0-9]+,[0-9]"));
    const QString chip8 =
        QRegularExpression::escape(str(S::ZirVerboseChip).arg("ATmega8", "1E 93 07"));
    const QString erasing = QStringLiteral("chip: apagar, cerca de [0-9]+,[0-9] s");
    const QString erased = QStringLiteral("chip: apagado em [0-9]+,[0-9] s");
    // One byte is a byte.
    const auto count = [](int bytes) {
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    };
    // Gives the memory's size and then the bytes to be handled, which may be fewer: 700 bytes
    // written to a flash of 8192. The word for kind goes in unescaped, so it must contain no
    // characters special to a pattern.
    const auto before = [&](const char *memory, int size, S kind, int bytes) {
        return QStringLiteral("%1 \\(%2\\): %3 %4, cerca de [0-9]+,[0-9] s")
            .arg(memory, count(size), str(kind), count(bytes));
    };
    const auto after = [&](const char *memory, int bytes) {
        return QStringLiteral("%1: %2 em [0-9]+,[0-9] s").arg(memory, count(bytes));
    };
    // In the fuse row both announcements come before either result. The test row has no chip line,
    // because test names the chip on standard output.
    const struct
    {
        ChipModel model;
        QStringList words;
        QStringList lines; // patterns of the lines on standard error, in order
    } cases[] = {
        {ChipModel::ATmega8,
         {"program", "-p", "m8", "in.bin"},
         {cost, chip8, settle, erasing, erased, before("flash", 8192, S::ZirKindWrite, 700),
          after("flash", 700), "700 bytes gravados, 700 verificados, [0-9]+,[0-9] s"}},
        {ChipModel::ATmega8,
         {"compare", "-p", "m8", "-m", "eeprom", "in.bin"},
         {cost, chip8, settle, before("eeprom", 512, S::ZirKindVerify, 300), after("eeprom", 300)}},
        {ChipModel::ATmega8,
         {"fuse", "-p", "m8", "read"},
         {cost, chip8, settle, before("lfuse", 1, S::ZirKindRead, 1),
          before("hfuse", 1, S::ZirKindRead, 1), after("lfuse", 1), after("hfuse", 1)}},
        {ChipModel::ATmega8, {"erase", "-p", "m8"}, {cost, chip8, settle, erasing, erased}},
        // No signature to name: said so, and the verb goes on.
        {ChipModel::AT89S8252,
         {"read", "-p", "s8252", "out.bin"},
         {cost, QRegularExpression::escape(str(S::ZirNoSignature).arg("AT89S8252")),
          QRegularExpression::escape(str(S::ZirVerboseSettleUnknown)),
          before("flash", 8192, S::ZirKindRead, 8192), after("flash", 8192)}},
        {ChipModel::AT89S52, {"test", "-p", "s52"}, {cost, settle}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        ZirBench b(c.model);
        const bool eeprom = c.words.contains("eeprom");
        // All FF equals a blank chip, so compare finds no difference and exits 0. The EEPROM has
        // 512 bytes, hence 300 there in place of 700.
        writeTestFile(b.file("in.bin"), QByteArray(eeprom ? 300 : 700, '\xFF'));
        QStringList arguments = b.withFiles(c.words);
        const ZirResult run = b.zir(arguments << "-v"
                                              << "-P"
                                              << "sim");
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
        // Stops the test when the number of lines is wrong, because the loop below uses the same
        // index in both lists.
        ASSERT_EQ(said.size(), c.lines.size()) << run.err.toStdString();
        for (int i = 0; i < said.size(); ++i)
            EXPECT_TRUE(QRegularExpression('^' + c.lines[i] + '$').match(said[i]).hasMatch())
                << said[i].toStdString() << " against " << c.lines[i].toStdString();
    }
}

// -v through an FT232R: its step rate and transfer cost, and no CTS delay to measure.
TEST(ZirVerbs, verboseOnAnFt232rSaysItsStepsAndTransfersInsteadOfLineCalls)
{
    ZirBench b(ChipModel::AT89S52);
    // Without the bench's opener the port name is handled by the program itself, which is what
    // understands "sim:s52+ft232r".
    b.environment.opener = nullptr;

    const ZirResult run = b.zir({"test", "-v", "-p", "s52", "-P", "sim:s52+ft232r"});

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList said = run.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), 2) << run.err.toStdString();
    // COST is a placeholder of letters that outlives the escaping and then becomes a number
    // pattern. It is the only measured value in the line; the other figures are fixed and must
    // match exactly.
    const QString transfer =
        QRegularExpression::escape(
            str(S::ZirVerboseFt232r).arg("sim:s52+ft232r", "99968", "50,0").arg(128).arg("COST"))
            .replace("COST", "[0-9]+,[0-9]");
    EXPECT_TRUE(QRegularExpression("^" + transfer + "$").match(said[0]).hasMatch())
        << said[0].toStdString();
    // Nothing in this line is measured, so it is compared as plain text.
    EXPECT_EQ(said[1], str(S::ZirVerboseFt232rMiso));
}

// The ports listed are those of the machine, so the test checks the form of each line and compares
// the names with SerialPortLines. It must pass with no ports at all.
TEST(ZirPorts, listsEachPortPresentOnOneLineAndOpensNone)
{
    ZirBench b(ChipModel::ATmega8);
    const ZirResult run = b.zir({"ports"});
    EXPECT_EQ(run.exitCode, 0);
    QStringList names;
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        // split keeps empty fields, so the count stays six even when one has no text. A wrong
        // count stops the test before fields[5] is read.
        ASSERT_EQ(fields.size(), 6)
            << line.toStdString(); // name, device, description, maker, USB ids, driver
        names << fields[0];
        const QString driver = SerialPortLines::driverName(fields[0]);
        EXPECT_EQ(fields[5], driver.isEmpty() ? QStringLiteral("-") : driver);
    }
    // Same names in the same order, so a port left out or listed twice would fail.
    EXPECT_EQ(names, SerialPortLines::presentPorts());
    // Having no ports is not an error: the exit code is still 0, and a note on standard error
    // explains the empty output.
    EXPECT_EQ(run.err, names.isEmpty() ? str(S::ZirNoPortsPresent) + '\n' : QString());
    EXPECT_TRUE(b.openedNames.isEmpty());
}

// On a terminal the progress line is redrawn in place: what -v says must not end up on it.
TEST(ZirVerbs, onATerminalWhatVerboseSaysStartsALineOfItsOwn)
{
    // Covers both ways into the program, a verb and a -U list, as each must keep its messages off
    // the progress line.
    for (const QStringList &words :
         {QStringList{"compare", "-v", "in.bin"}, QStringList{"-v", "-U", "flash:r:out.bin"}}) {
        SCOPED_TRACE(words.join(' ').toStdString());
        ZirBench b(ChipModel::ATmega8);
        b.environment.errIsTerminal = true;
        // Equal to the blank flash, so the compare run exits 0.
        writeTestFile(b.file("in.bin"), QByteArray(100, '\xFF'));
        QStringList arguments = b.withFiles(words);
        const ZirResult run = b.zir(arguments << "-P"
                                              << "sim"
                                              << "-p"
                                              << "m8");
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // What the screen keeps of each line: the text after its last carriage return.
        QStringList shown;
        // A carriage return goes back to the start of the line, so what follows overwrites what
        // was there: "50%\rchip" leaves "chip". The erase-to-end-of-line code is removed too,
        // since it shows nothing.
        for (const QString &line : run.err.split('\n'))
            shown << line.section('\r', -1).remove(QStringLiteral("\x1b[K"));
        EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Porta sim (driver -): ")))
            << run.err.toStdString();
        // contains() looks for a whole line, so a message stuck to the end of a progress text
        // would not be found.
        EXPECT_TRUE(shown.contains(str(S::ZirVerboseChip).arg("ATmega8", "1E 93 07")))
            << run.err.toStdString();
    }
}
