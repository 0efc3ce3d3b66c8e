#include "resources/StringTable.h"
#include "tests/app/ModalBoxes.h"
#include "windows/uEditHex.h"

#include <Okteta/AbstractByteArrayModel>
#include <Okteta/ByteArrayColumnView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The editor with a file opened through its own menu, as a user opens one.
class EditHexTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    void open(const QString &name)
    {
        boxes.fileNames.push_back(name);
        trigger("Abrir1");
    }
    void trigger(const char *action)
    {
        editor.findChild<QAction *>(QLatin1String(action))->trigger();
    }
    // An edit as typing would make it: the data changes and counts as modified.
    void edit(Okteta::Address at, char value)
    {
        editor.view()->byteArrayModel()->setByte(at, Okteta::Byte(value));
    }

    QTemporaryDir dir;
    ModalBoxes boxes;
    TFormEditHex editor;
};

} // namespace

TEST_F(EditHexTest, opensUpToTenMillionBytesAndRefusesOneMore)
{
    struct Case
    {
        qint64 size;
        bool opens;
    };
    const Case cases[] = {{10000000, true}, {10000001, false}};
    writeFile(path("before.bin"), "keep");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        open(path("before.bin"));
        QFile big(path("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(c.size));
        big.close();
        boxes.seen.clear();

        open(path("big.bin"));

        if (c.opens) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_EQ(editor.data().size(), c.size);
            EXPECT_EQ(editor.fileName(), path("big.bin"));
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].title, str(S::TitleError));
            EXPECT_EQ(boxes.seen[0].text, str(S::FileTooLarge));
            EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
            EXPECT_EQ(editor.data(), QByteArray("keep"));
            EXPECT_EQ(editor.fileName(), path("before.bin"));
        }
    }
}

TEST_F(EditHexTest, closeQuestionSavesDropsOrKeepsTheEdits)
{
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool staysOpen;
        QByteArray onDisk;
        QByteArray shownAfter;
    };
    const Case cases[] = {
        {QMessageBox::Cancel, true, "ABC", "ZBC"},
        {QMessageBox::No, false, "ABC", ""},
        {QMessageBox::Yes, false, "ZBC", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        writeFile(path("a.bin"), "ABC");
        editor.showWindow();
        open(path("a.bin"));
        edit(0, 'Z');
        ASSERT_TRUE(editor.isModified());
        boxes.seen.clear();
        boxes.answers = {c.answer};

        trigger("Sair1");

        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, str(S::TitleAttention));
        EXPECT_EQ(boxes.seen[0].text, str(S::EditorSaveQuestion));
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
        EXPECT_EQ(editor.isVisible(), c.staysOpen);
        EXPECT_EQ(editor.isModified(), c.staysOpen);
        EXPECT_EQ(readFile(path("a.bin")), c.onDisk);
        EXPECT_EQ(editor.data(), c.shownAfter);
        boxes.answers = {QMessageBox::No};
        editor.close();
        boxes.answers.clear();
    }
}

TEST_F(EditHexTest, closesWithoutAQuestionWhenNothingChanged)
{
    writeFile(path("a.bin"), "ABC");
    editor.showWindow();
    open(path("a.bin"));
    trigger("Sair1");
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(editor.data().isEmpty());
}

TEST_F(EditHexTest, openingAnotherFileAsksFirstWhenThereAreUnsavedEdits)
{
    writeFile(path("a.bin"), "ABC");
    writeFile(path("b.bin"), "XY");
    open(path("a.bin"));
    edit(1, 'Q');

    // Cancel: no file is asked for, the edits stay.
    boxes.answers = {QMessageBox::Cancel};
    open(path("b.bin"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, str(S::EditorSaveQuestion));
    EXPECT_EQ(editor.data(), QByteArray("AQC"));
    EXPECT_TRUE(editor.isModified());
    boxes.fileNames.clear();

    // No: the other file replaces the edits, which never reach the disk.
    boxes.answers = {QMessageBox::No};
    open(path("b.bin"));
    EXPECT_EQ(editor.data(), QByteArray("XY"));
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(readFile(path("a.bin")), QByteArray("ABC"));
}

TEST_F(EditHexTest, saveWithoutANameAsksForOneAndSaveAsAdoptsIt)
{
    editor.showWindow();
    editor.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->click(); // Modo INSERT
    editor.view()->byteArrayModel()->insert(0, reinterpret_cast<const Okteta::Byte *>("new"), 3);
    ASSERT_TRUE(editor.isModified());

    boxes.fileNames = {path("new.bin")};
    trigger("Salvar1");
    EXPECT_EQ(readFile(path("new.bin")), QByteArray("new"));
    EXPECT_EQ(editor.fileName(), path("new.bin"));
    EXPECT_FALSE(editor.isModified());

    edit(0, 'N');
    boxes.fileNames = {path("copy.bin")};
    trigger("Salvarcomo1");
    EXPECT_EQ(readFile(path("copy.bin")), QByteArray("New"));
    EXPECT_EQ(readFile(path("new.bin")), QByteArray("new"));
    EXPECT_EQ(editor.fileName(), path("copy.bin"));
    trigger("Sair1"); // nothing unsaved: no question
    EXPECT_TRUE(boxes.seen.empty());
}

// The file-size limit makes the write fail half-way, as a full disk would.
TEST_F(EditHexTest, failedSaveLeavesTheOldFileWhole)
{
    const QByteArray old(100, 'o');
    writeFile(path("a.bin"), old);
    open(path("a.bin"));
    const QByteArray more(8192, 'n');
    editor.view()->byteArrayModel()->insert(
        0, reinterpret_cast<const Okteta::Byte *>(more.constData()), more.size());

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    trigger("Salvar1");
    setrlimit(RLIMIT_FSIZE, &saved);

    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(readFile(path("a.bin")), old);
    EXPECT_TRUE(editor.isModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.bin")});
}

TEST_F(EditHexTest, insertAndReadOnlyBoxesDriveTheControlAndOutliveClosing)
{
    auto *insert = editor.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    auto *readOnly = editor.findChild<QCheckBox *>(QStringLiteral("CheckBox2"));
    EXPECT_EQ(insert->text(), str(S::EditorInsertMode));
    EXPECT_EQ(readOnly->text(), str(S::EditorReadOnly));
    EXPECT_TRUE(editor.view()->isOverwriteMode());
    EXPECT_FALSE(editor.view()->isReadOnly());

    editor.showWindow();
    insert->click();
    readOnly->click();
    trigger("Sair1");
    writeFile(path("a.bin"), "AB");
    editor.showWindow();
    open(path("a.bin"));

    EXPECT_TRUE(insert->isChecked());
    EXPECT_TRUE(readOnly->isChecked());
    EXPECT_FALSE(editor.view()->isOverwriteMode());
    EXPECT_TRUE(editor.view()->isReadOnly());
}

TEST_F(EditHexTest, findsByteSequencesOnwardFromTheCursorAndGoesToAnAddress)
{
    writeFile(path("a.bin"), QByteArray::fromHex("0011223311220000"));
    open(path("a.bin"));

    boxes.typedTexts = {QStringLiteral("11 22"), QStringLiteral("1122"), QStringLiteral("11 22")};
    trigger("Localizar1");
    EXPECT_EQ(editor.view()->cursorPosition(), 1);
    trigger("Localizar1");
    EXPECT_EQ(editor.view()->cursorPosition(), 4);
    trigger("Localizar1"); // from the start again
    EXPECT_EQ(editor.view()->cursorPosition(), 1);
    EXPECT_TRUE(boxes.seen.empty());

    boxes.typedTexts = {QStringLiteral("44")};
    trigger("Localizar1");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, str(S::EditorNotFound));

    boxes.typedTexts = {QStringLiteral("7"), QStringLiteral("8")};
    trigger("IrPara1");
    EXPECT_EQ(editor.view()->cursorPosition(), 7);
    trigger("IrPara1"); // past the last byte
    EXPECT_EQ(editor.view()->cursorPosition(), 7);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[1].text, str(S::EditorBadAddress).arg(QStringLiteral("7")));
}

namespace {

void press(QWidget *target, Qt::Key key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
}

} // namespace

// Every way of changing the data, tried with "Somente leitura" ticked.
TEST_F(EditHexTest, readOnlyRefusesTypingUndoRedoPasteAndCut)
{
    writeFile(path("a.bin"), "ABCD");
    editor.showWindow();
    open(path("a.bin"));
    edit(0, 'Z');
    trigger("Desfazer1"); // back to ABCD, with ZBCD to redo
    edit(1, 'Y');         // AYCD, with AYCD to undo
    const QByteArray before = editor.data();
    ASSERT_EQ(before, QByteArray("AYCD"));
    editor.findChild<QCheckBox *>(QStringLiteral("CheckBox2"))->click();
    QApplication::clipboard()->setText(QStringLiteral("00112233"));
    const std::pair<const char *, std::function<void()>> attempts[] = {
        {"typing", [&] { press(editor.view(), Qt::Key_5, QStringLiteral("5")); }},
        {"undo", [&] { trigger("Desfazer1"); }},
        {"redo", [&] { trigger("Refazer1"); }},
        {"paste", [&] { editor.view()->paste(); }},
        {"cut",
         [&] {
             editor.view()->selectAll(true);
             editor.view()->cut();
         }},
    };
    for (const auto &[what, attempt] : attempts) {
        attempt();
        EXPECT_EQ(editor.data(), before) << what;
    }
    EXPECT_FALSE(editor.findChild<QAction *>(QStringLiteral("Desfazer1"))->isEnabled());
    EXPECT_FALSE(editor.findChild<QAction *>(QStringLiteral("Refazer1"))->isEnabled());
}

// The Insert key switches the control's mode; the box follows it, and the box switches it.
TEST_F(EditHexTest, insertModeBoxFollowsTheInsertKeyBothWays)
{
    writeFile(path("a.bin"), "AB");
    editor.showWindow();
    open(path("a.bin"));
    auto *insert = editor.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));

    press(editor.view(), Qt::Key_Insert);
    EXPECT_TRUE(insert->isChecked());
    press(editor.view(), Qt::Key_4, QStringLiteral("4"));
    EXPECT_EQ(editor.data().size(), 3) << "typed in insert mode, so the file grows";

    press(editor.view(), Qt::Key_Insert);
    EXPECT_FALSE(insert->isChecked());
    insert->click();
    EXPECT_FALSE(editor.view()->isOverwriteMode());
}

// Nothing is written when the save fails, and the box says why in the user's language.
TEST_F(EditHexTest, failedSaveSaysWhyInPortugueseAndLeavesTheFileAlone)
{
    const QString folder = path("sub");
    const QString file = path("sub/a.bin");
    const struct
    {
        const char *what;
        std::function<void()> spoil; // done to the disk after opening
        QString reason;
    } cases[] = {
        {"folder gone", [&] { QDir(folder).removeRecursively(); },
         QStringLiteral("arquivo ou pasta inexistente")},
        {"folder now a file",
         [&] {
             QDir(folder).removeRecursively();
             writeFile(folder, "keep");
         },
         QStringLiteral("não é uma pasta")},
        {"file now a folder",
         [&] {
             QFile::remove(file);
             QDir().mkpath(file);
         },
         QStringLiteral("é uma pasta")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder);
        QDir().mkpath(folder);
        writeFile(file, "old");
        editor.showWindow();
        open(file);
        edit(0, 'n');
        c.spoil();
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        boxes.seen.clear();

        trigger("Salvar1");

        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(
            boxes.seen[0].text,
            QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(file, c.reason));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        EXPECT_TRUE(editor.isModified());
        EXPECT_EQ(editor.fileName(), file);
        boxes.answers = {QMessageBox::No};
        editor.close();
        boxes.answers.clear();
        QDir(folder).removeRecursively();
    }
}

// As a screen reader and the task bar read it: the file's name, and a mark while unsaved.
TEST_F(EditHexTest, titleNamesTheFileAndMarksUnsavedEdits)
{
    const auto title = [&] {
        return QAccessible::queryAccessibleInterface(&editor)->text(QAccessible::Name);
    };
    EXPECT_EQ(title(), QStringLiteral("Editor HEX"));
    writeFile(path("prog.bin"), "AB");
    editor.showWindow();
    open(path("prog.bin"));
    EXPECT_EQ(title(), QStringLiteral("prog.bin - Editor HEX"));
    edit(0, 'Z');
    EXPECT_EQ(title(), QStringLiteral("prog.bin* - Editor HEX"));
    boxes.fileNames = {path("copy.bin")};
    trigger("Salvarcomo1");
    EXPECT_EQ(title(), QStringLiteral("copy.bin - Editor HEX"));
    trigger("Sair1");
    EXPECT_EQ(title(), QStringLiteral("Editor HEX"));
}
