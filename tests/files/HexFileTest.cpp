#include "files/HexFile.h"
#include "resources/StringTable.h"
#include "tests/files/FileTestHelpers.h"
#include "tests/support/FakeWindow.h"

#include <QMetaProperty>
#include <QTemporaryDir>

namespace {

using Pending = THexFile::Pending;

// The program's reading sequence: UnusedBytes 255, text, DataSize, Update.
void readText(THexFile &hex, const QByteArray &text, qint32 size)
{
    hex.setUnusedBytes(0xFF);
    hex.setText(text);
    hex.setDataSize(size);
    hex.Update();
}

std::string readError(const QByteArray &text, qint32 size = 0x100)
{
    THexFile hex;
    return errorOf([&] { readText(hex, text, size); });
}

QByteArray linesOf(const THexFile &hex)
{
    QByteArray out;
    for (const QByteArray &line : hex.lines())
        out += line + '|';
    return out;
}

struct ErrorCase
{
    const char *what;
    const char *text;
    qint32 size;
    const char *error;
};

TEST(HexFileReader, RejectsMalformedTextWithItsMessage)
{
    const std::string checksum = "Checksum error in .HEX file\r\r ";
    const ErrorCase cases[] = {
        {"leading blank", " :00000001FF", 0x100, "Invalid .HEX file"},
        {"empty line", "\r\n:00000001FF", 0x100, "Invalid .HEX file"},
        {"other text", "hello\n:00000001FF", 0x100, "Invalid .HEX file"},
        {"lowercase end checksum", ":00000001ff", 0x100, "Invalid end of file in .HEX"},
        {"blank after end", ":00000001FF ", 0x100, "Invalid end of file in .HEX"},
        {"end with wrong checksum", ":00000001FE", 0x100, "Invalid end of file in .HEX"},
        {"type 06", ":0000000600FA", 0x100, "Invalid/unsupported block in.HEX file"},
        {"lowercase type", ":0000000a", 0x100, "Invalid/unsupported block in.HEX file"},
        // Extended linear address records: the upper address is named where it leads outside.
        {"type 04 of 1 before data", ":020000040001F9\n:0100000042BD", 0xFFFE,
         "Line 2 of .HEX file puts data at address 10000: this program handles only addresses "
         "below FFFE"},
        {"AVR EEPROM section", ":02000004008179\n:0100000042BD", 0xFFFE,
         "Line 2 of .HEX file puts data at address 810000: this program handles only addresses "
         "below FFFE. Data at 810000 and above is an AVR EEPROM section: make the flash file "
         "with avr-objcopy -R .eeprom (or -j .text -j .data) and the EEPROM file with "
         "avr-objcopy -j .eeprom --change-section-lma .eeprom=0"},
        {"type 04 with a wrong checksum", ":020000040000FB", 0x100, "FA <> FB"},
        {"type 04 with bad digits", ":0200000400G0FA", 0x100,
         "Bad hex digits in the address record on line 1 of .HEX file"},
        {"type 04 with another count", ":0400000400000000F8", 0x100,
         "Invalid byte count on line 1 of .HEX file"},
        {"type 04 one short", ":020000040000F", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        // A segment record of bad digits that sends data outside says so, not "address -1110".
        {"type 02 with bad digits", ":02000002ZZZZ00\n:0100000042BD", 0xFFFE,
         "Bad hex digits in the address record on line 1 of .HEX file"},
        {"wrong checksum", ":03000000020030CC", 0x100, "CB <> CC"},
        {"lowercase checksum", ":03000000020030cb", 0x100, "CB <> cb"},
        {"lowercase data byte", ":01000000ab54", 0x100, "10 <> 54"},
        // Data past the buffer is named as such, whatever its bytes sum to.
        {"record past the buffer, nonzero tail", ":080000000102030400000009E5", 4,
         "Line 1 of .HEX file puts data at address 0004: this program handles only addresses "
         "below 0004"},
        {"record past the buffer, zero tail", ":080000000102030400000000EE", 4,
         "Line 1 of .HEX file puts data at address 0004: this program handles only addresses "
         "below 0004"},
        {"byte at FFFE", ":02FFFD000708F3", 0xFFFE,
         "Line 1 of .HEX file puts data at address FFFE: this program handles only addresses "
         "below FFFE"},
        {"segment base past the buffer", ":0100000042BD\n:020000021000EC\n:010005007783", 0xFFFE,
         "Line 3 of .HEX file puts data at address 10005: this program handles only addresses "
         "below FFFE"},
        {"past the buffer with a wrong checksum", ":080000000102030400000009E4", 4, "E5 <> E4"},
        // One character short of each record: the length checks have no slack.
        {"header one short", ":0000000", 0x100, "Line 1 of .HEX file is too short for its record"},
        {"checksum one short", ":0100000042B", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        {"segment record one short", ":02000002100", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        {"data shorter than the count", ":1000000001020304FF", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        {"checksum missing", ":0100000042", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        {"short header", ":0000", 0x100, "Line 1 of .HEX file is too short for its record"},
        {"short segment record", ":0200000210", 0x100,
         "Line 1 of .HEX file is too short for its record"},
        {"on a later line", ":0100000042BD\n:02000000AB", 0x100,
         "Line 2 of .HEX file is too short for its record"},
        {"count decodes to -1", ":0g0000000000", 0x100,
         "Invalid byte count on line 1 of .HEX file"},
        {"count decodes to -16", ":g00000000000", 0x100,
         "Invalid byte count on line 1 of .HEX file"},
    };
    for (const ErrorCase &c : cases) {
        std::string expected = c.error;
        if (expected.find(" <> ") != std::string::npos)
            expected.insert(0, checksum);
        EXPECT_EQ(readError(c.text, c.size), expected) << c.what;
    }
}

TEST(HexFileReader, KeepsWhatItStoredBeforeAnError)
{
    THexFile hex;
    EXPECT_NE(errorOf([&] { readText(hex, ":0100000042BD\n:01000100ab54", 0x10); }), "<no error>");
    EXPECT_EQ(hex.DataBin(0), 0x42);
    EXPECT_EQ(hex.DataBin(1), 0xEF); // "ab" counts 16 * 10 + -1
    EXPECT_TRUE(hex.DataUsed(1));
    EXPECT_EQ(hex.pendingDirection(), Pending::TextNewer);
    EXPECT_EQ(hex.lines().size(), 2u);
}

struct ReadCase
{
    const char *what;
    const char *text;
    qint32 size;
    std::vector<std::pair<qint32, int>> bytes; // address, value: every used byte
    const char *before = nullptr;              // a text read into the same component first
};

TEST(HexFileReader, StoresRecordsAsTheTextSays)
{
    const ReadCase cases[] = {
        {"no end record", ":0100000042BD", 0x10, {{0, 0x42}}},
        {"lines after the end record are not read",
         ":0100000042BD\n:00000001FF\ngarbage",
         0x10,
         {{0, 0x42}}},
        {"a later record wins", ":0100000011EE\n:0100000042BD", 0x10, {{0, 0x42}}},
        {"characters after the checksum are ignored", ":0100050077830000", 0x10, {{5, 0x77}}},
        {"a record that ends at the buffer's last byte",
         ":0400000001020304F2",
         4,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"segment 1000 moves data to 0x10000",
         ":020000021000EC\n:010005007783",
         0x10010,
         {{0x10005, 0x77}}},
        {"segment record's own fields are not tested",
         ":FFFFFF020000\n:010005007783",
         0x10,
         {{5, 0x77}}},
        {"type 04 of 0, as srec_cat begins",
         ":020000040000FA\n:0100050077830000",
         0x10,
         {{5, 0x77}}},
        {"type 04 of 1 moves data to 0x10000",
         ":020000040001F9\n:010005007783",
         0x10010,
         {{0x10005, 0x77}}},
        {"a type 04 record replaces a segment base",
         ":020000021000EC\n:020000040000FA\n:010005007783",
         0x10,
         {{5, 0x77}}},
        {"start addresses carry no data",
         ":0400000300000000F9\n:0400000500000000F7\n:010005007783",
         0x10,
         {{5, 0x77}}},
        {"bad segment digits that land inside read as before",
         ":020000021Z00D3\n:010005007783",
         0xF010,
         {{0xF005, 0x77}}},
        {"empty text", "", 0x10, {}},
        {"a second text clears what the first stored",
         ":0100020033CA",
         0x10,
         {{2, 0x33}},
         ":020000001122CB"},
    };
    for (const ReadCase &c : cases) {
        THexFile hex;
        if (c.before)
            readText(hex, c.before, c.size);
        readText(hex, c.text, c.size);
        std::vector<std::pair<qint32, int>> used;
        for (qint32 i = 0; i < hex.DataSize(); ++i) {
            if (hex.DataUsed(i))
                used.emplace_back(i, hex.DataBin(i));
            else
                EXPECT_EQ(hex.DataBin(i), 0xFF) << c.what << " at " << i;
        }
        EXPECT_EQ(used, c.bytes) << c.what;
        EXPECT_EQ(hex.pendingDirection(), Pending::None) << c.what;
    }
}

TEST(HexFileReader, SegmentBaseOutlivesLoadingAnotherText)
{
    THexFile hex;
    readText(hex, ":020000020010EC\n:00000001FF", 0x200); // base 0x100
    EXPECT_EQ(hex.segmentBase(), 0x100);
    hex.setText(":010005007783");
    hex.Update();
    EXPECT_TRUE(hex.DataUsed(0x105));
    EXPECT_FALSE(hex.DataUsed(5));
}

TEST(HexFileText, SplitsLinesLikeTheFileLayer)
{
    const struct
    {
        const char *text;
        int length;
        const char *lines;
    } cases[] = {
        {"a\r\nb\r\n", -1, "a|b|"},      {"a\rb\nc", -1, "a|b|c|"}, {"a\n\nb", -1, "a||b|"},
        {"a\r\n\r\n", -1, "a||"},        {"\n", -1, "|"},           {"", -1, ""},
        {"  a  \t\r\n", -1, "  a  \t|"}, {"a\nb\0c\nd", 7, "a|b|"}, {"\0a", 2, ""},
    };
    for (const auto &c : cases) {
        THexFile hex;
        hex.setText(c.length < 0 ? QByteArray(c.text) : QByteArray(c.text, c.length));
        EXPECT_EQ(linesOf(hex), QByteArray(c.lines)) << c.text;
        EXPECT_EQ(hex.pendingDirection(), Pending::TextNewer);
    }
}

struct WriteCase
{
    const char *what;
    qint32 size;
    qint32 lineLen;
    std::vector<std::pair<qint32, int>> bytes;
    const char *lines;
};

TEST(HexFileWriter, WritesRecordsOfUsedBytes)
{
    std::vector<std::pair<qint32, int>> twenty;
    twenty.reserve(20);
    for (int i = 0; i < 20; ++i)
        twenty.emplace_back(i, i);
    std::vector<std::pair<qint32, int>> top16;
    for (int i = 0xFFF0; i < 0x10000; ++i)
        top16.emplace_back(i, 0);
    const WriteCase cases[] = {
        {"the documented example",
         3,
         16,
         {{0, 0x02}, {1, 0x00}, {2, 0x30}},
         ":03000000020030CB|:00000001FF|"},
        {"20 bytes: a full record and a short one", 20, 16, twenty,
         ":10000000000102030405060708090A0B0C0D0E0F78|:0400100010111213A6|:00000001FF|"},
        {"only bytes 5 to 7",
         0x10,
         16,
         {{5, 0xAA}, {6, 0xBB}, {7, 0xCC}},
         ":03000500AABBCCC7|:00000001FF|"},
        {"an unused byte splits the record",
         8,
         16,
         {{0, 1}, {1, 2}, {2, 3}, {4, 4}, {5, 5}},
         ":03000000010203F7|:020004000405F1|:00000001FF|"},
        {"line length 1", 2, 1, {{0, 0x11}, {1, 0x22}}, ":0100000011EE|:0100010022DC|:00000001FF|"},
        {"no used byte", 0x10, 16, {}, ":00000001FF|"},
        {"the last address of 64 KB", 0x10000, 16, {{0xFFFF, 0x5A}}, ":01FFFF005AA7|:00000001FF|"},
        {"a full record ending at FFFF", 0x10000, 16, top16,
         ":10FFF0000000000000000000000000000000000001|:00000001FF|"},
    };
    for (const WriteCase &c : cases) {
        THexFile hex;
        hex.setUnusedBytes(0xFF);
        hex.setDataSize(c.size);
        hex.setHexLineLen(c.lineLen);
        for (const auto &b : c.bytes) {
            hex.setDataBin(b.first, quint8(b.second));
            hex.setDataUsed(b.first, true);
        }
        if (c.bytes.empty())
            hex.setDataUsed(0, false); // the buffer must be newer for the writer to run
        hex.Update();
        EXPECT_EQ(linesOf(hex), QByteArray(c.lines)) << c.what;
    }
}

TEST(HexFileWriter, RecordsAreNotAlignedToTheLineLength)
{
    THexFile hex;
    hex.setDataSize(0x30);
    for (int i = 3; i < 0x30; ++i)
        hex.setDataUsed(i, true);
    hex.Update();
    ASSERT_GE(hex.lines().size(), 2u);
    EXPECT_TRUE(hex.lines()[0].startsWith(":10000300"));
    EXPECT_TRUE(hex.lines()[1].startsWith(":10001300"));
}

TEST(HexFileWriter, RefusesWhatSixteenBitHexCannotExpress)
{
    THexFile hex;
    for (qint32 bad : {0, -1, 256, 1000}) {
        EXPECT_EQ(errorOf([&] { hex.setHexLineLen(bad); }),
                  str(S::HexLineLenOutOfRange).arg(bad).toStdString());
        EXPECT_EQ(hex.HexLineLen(), 16);
    }
    hex.setHexLineLen(255);
    EXPECT_EQ(hex.HexLineLen(), 255);

    hex.setText(":00000001FF");
    hex.setDataSize(0x10001);
    hex.setDataUsed(0x10000, true);
    EXPECT_EQ(errorOf([&] { hex.Update(); }),
              "65537 bytes of data cannot be written as 16-bit .HEX, which addresses at most "
              "65536");
    EXPECT_EQ(linesOf(hex), QByteArray(":00000001FF|")) << "the old lines stay";
    EXPECT_EQ(hex.pendingDirection(), Pending::BufferNewer);
}

TEST(HexFileWriter, ReaderGetsBackEveryUsedByte)
{
    const struct
    {
        qint32 size;
        qint32 lineLen;
        unsigned seed;
    } cases[] = {{1, 1, 1}, {300, 7, 2}, {4096, 16, 3}, {0x10000, 255, 4}, {0x10000, 16, 5}};
    for (const auto &c : cases) {
        const QByteArray values = randomBytes(c.size, c.seed);
        const QByteArray usage = randomBytes(c.size, c.seed + 100);
        THexFile writer;
        writer.setDataSize(c.size);
        writer.setHexLineLen(c.lineLen);
        for (qint32 i = 0; i < c.size; ++i) {
            writer.setDataBin(i, quint8(values[i]));
            writer.setDataUsed(i, (usage[i] & 3) != 0);
        }
        writer.Update();
        THexFile reader;
        readText(reader, writer.text(), c.size);
        for (qint32 i = 0; i < c.size; ++i) {
            ASSERT_EQ(reader.DataUsed(i), writer.DataUsed(i)) << c.size << " at " << i;
            ASSERT_EQ(reader.DataBin(i), writer.DataUsed(i) ? quint8(values[i]) : 0xFF)
                << c.size << " at " << i;
        }
    }
}

TEST(HexFileState, PendingDirectionFollowsTheLastChange)
{
    THexFile hex;
    EXPECT_EQ(hex.pendingDirection(), Pending::None);
    hex.setDataSize(4);
    EXPECT_EQ(hex.pendingDirection(), Pending::TextNewer);
    hex.Update();
    hex.setDataSize(4);
    EXPECT_EQ(hex.pendingDirection(), Pending::None) << "same size";
    hex.setDataBin(1, 9);
    EXPECT_EQ(hex.pendingDirection(), Pending::BufferNewer);
    hex.setText(":00000001FF");
    EXPECT_EQ(hex.pendingDirection(), Pending::TextNewer);
    hex.setHexLineLen(8);
    EXPECT_EQ(hex.pendingDirection(), Pending::TextNewer) << "a newer text stays pending";
    hex.Update();
    hex.setHexLineLen(4);
    EXPECT_EQ(hex.pendingDirection(), Pending::BufferNewer);
    hex.setDataUsed(0, true);
    hex.Update();
    EXPECT_EQ(hex.pendingDirection(), Pending::None);
}

TEST(HexFileState, SameDataSizeKeepsTheBuffer)
{
    THexFile hex;
    hex.setDataSize(4);
    hex.setDataBin(2, 0x55);
    hex.setDataUsed(2, true);
    hex.setDataSize(4);
    EXPECT_EQ(hex.DataBin(2), 0x55);
    EXPECT_TRUE(hex.DataUsed(2));
    hex.setUnusedBytes(0xAA);
    hex.setDataSize(5);
    EXPECT_EQ(hex.DataBin(2), 0xAA);
    EXPECT_FALSE(hex.DataUsed(2));
}

TEST(HexFileState, AutoUpdateRewritesOnlyWhenTheTextChanges)
{
    THexFile hex;
    hex.setDataSize(4);
    hex.setAutoUpdate(true);
    EXPECT_EQ(linesOf(hex), QByteArray()) << "the empty text was read";
    hex.setDataBin(0, 0x42);
    EXPECT_EQ(linesOf(hex), QByteArray()) << "an unused byte is not in the text";
    EXPECT_EQ(hex.pendingDirection(), Pending::BufferNewer);
    hex.setDataUsed(0, true);
    EXPECT_EQ(linesOf(hex), QByteArray(":0100000042BD|:00000001FF|"));
    hex.setDataBin(0, 0x11);
    EXPECT_EQ(linesOf(hex), QByteArray(":0100000011EE|:00000001FF|"));
}

TEST(HexFileState, LineLengthChangeReadsAPendingTextBeforeRewriting)
{
    THexFile automatic;
    automatic.setDataSize(0x20);
    automatic.Update();
    automatic.setText(":03000000010203F7");
    EXPECT_EQ(automatic.pendingDirection(), Pending::TextNewer);
    automatic.setAutoUpdate(false);
    automatic.BeginUpdate();
    automatic.setAutoUpdate(true); // updating: nothing runs yet
    EXPECT_EQ(automatic.pendingDirection(), Pending::TextNewer);
    automatic.setHexLineLen(2);
    EXPECT_EQ(automatic.HexLineLen(), 2);
    EXPECT_EQ(automatic.pendingDirection(), Pending::TextNewer) << "changed while updating";
    automatic.EndUpdate();
    EXPECT_EQ(automatic.pendingDirection(), Pending::None);
    EXPECT_TRUE(automatic.DataUsed(2));

    automatic.setText(":03000000040506EE");
    automatic.setHexLineLen(1); // AutoUpdate on: read the text, then rewrite in lines of 1
    EXPECT_EQ(linesOf(automatic),
              QByteArray(":0100000004FB|:0100010005F9|:0100020006F7|:00000001FF|"));
}

TEST(HexFileState, AFailedUpdateDoesNotLeaveItUpdating)
{
    THexFile hex;
    hex.setDataSize(4);
    hex.setAutoUpdate(true);
    EXPECT_NE(errorOf([&] { hex.setText("junk"); }), "<no error>");
    hex.setText(":0100000042BD");
    EXPECT_EQ(hex.DataBin(0), 0x42) << "the automatic update still runs";
}

TEST(HexFileState, SaveToFileWritesTheCurrentLinesOnly)
{
    QTemporaryDir dir;
    THexFile hex;
    hex.SaveToFile(dir.filePath("empty.hex"));
    EXPECT_EQ(readTestFile(dir.filePath("empty.hex")), QByteArray()) << "fresh: no end record";

    hex.setDataSize(2);
    hex.setDataUsed(0, true);
    hex.setDataBin(0, 0x11);
    hex.Update();
    hex.setDataBin(0, 0x22);
    hex.SaveToFile(dir.filePath("stale.hex"));
    EXPECT_EQ(readTestFile(dir.filePath("stale.hex")),
              QByteArray(":0100000011EE\r\n:00000001FF\r\n"));
}

TEST(HexFileIndex, OutOfRangeIndexesAreRefused)
{
    THexFile hex;
    hex.setDataSize(4);
    hex.Update();
    for (qint32 bad : {-1, 4, 0x7FFFFFFF}) {
        EXPECT_EQ(errorOf([&] { hex.setDataBin(bad, 1); }), "\"DataBin\" index out of space");
        EXPECT_EQ(errorOf([&] { hex.setDataUsed(bad, true); }), "\"DataUsed\" index out of space");
        EXPECT_EQ(errorOf([&] { hex.DataBin(bad); }), "\"DataBin\" index out of space");
        EXPECT_EQ(errorOf([&] { hex.DataUsed(bad); }), "\"DataUsed\" index out of space");
    }
    EXPECT_EQ(hex.pendingDirection(), Pending::None) << "a refused write marks nothing";
    EXPECT_EQ(errorOf([&] { hex.setDataSize(-1); }), "DataSize cannot be negative");
    EXPECT_EQ(hex.DataSize(), 4);
}

TEST(HexFileProperties, PublishedInOrderWithTheirDefaults)
{
    THexFile hex;
    const QMetaObject *meta = hex.metaObject();
    QStringList names;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    EXPECT_EQ(names.join(','), "HexfileVersion,DataSize,AutoUpdate,HexLineLen,UnusedBytes");
    EXPECT_EQ(hex.property("DataSize").toInt(), 0);
    EXPECT_EQ(hex.property("HexLineLen").toInt(), 16);
    EXPECT_EQ(hex.property("AutoUpdate").toBool(), false);
    EXPECT_EQ(hex.property("UnusedBytes").toInt(), 0);
    EXPECT_EQ(hex.HexfileVersion(), THexFile::hv16Bit);
    EXPECT_TRUE(hex.setProperty("DataSize", 8));
    EXPECT_EQ(hex.DataSize(), 8);
}

TEST(HexFileProperties, ThirtyTwoBitVersionShowsItsBoxAndIsStored)
{
    FakeWindow window;
    QObject owner;
    auto *hex = new THexFile(&owner, &window);
    EXPECT_EQ(hex->parent(), &owner);
    hex->setHexfileVersion(THexFile::hv16Bit);
    EXPECT_TRUE(window.boxes.empty());
    hex->setHexfileVersion(THexFile::hv32Bit);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "Arquivos HEX no formato 32bits não são suportados!");
    EXPECT_EQ(window.boxes[0].icon, WindowSeam::Icon::Critical);
    EXPECT_EQ(window.boxes[0].buttons, int(WindowSeam::Ok));
    EXPECT_EQ(hex->HexfileVersion(), THexFile::hv32Bit);
}

TEST(HexFileFiles, MissingOrUnwritableFilesNameTheFile)
{
    QTemporaryDir dir;
    THexFile hex;
    const QString missing = dir.filePath("missing.hex");
    EXPECT_EQ(errorOf([&] { hex.LoadFromFile(missing); }),
              ("Não foi possível abrir o arquivo \"" + missing + "\": arquivo ou pasta inexistente")
                  .toStdString());
    const QString nowhere = dir.filePath("no/such/dir/out.hex");
    EXPECT_NE(errorOf([&] {
                  hex.SaveToFile(nowhere);
              }).find(("Não foi possível criar o arquivo \"" + nowhere + "\"").toStdString()),
              std::string::npos);
}

} // namespace
