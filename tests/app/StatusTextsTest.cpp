#include "FormBench.h"
#include "app/StatusPanel.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

// The state texts of panel 0 as the user sees them painted: a run holds painting back and
// paints ten times a second, so only a text still there when a box opens, or when the run
// ends, is sure to be seen.

namespace {

QString shownIn(TForm1 &form, int panel)
{
    return form.findChild<StatusPanel *>(QStringLiteral("StatusPanel%1").arg(panel))->shownText();
}

QString fileOf(const FormBench &bench, const QString &name, const QByteArray &data)
{
    QFile file(bench.dir_.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return file.fileName();
}

} // namespace

// A file too large to load gets its box while "aguarde..." still stands behind it.
TEST(StatusTexts, aguardeStandsBehindTheBoxOfAFileTooLargeToLoad)
{
    for (const char *button : {"BitBtnGravar", "BitBtn3"}) {
        SCOPED_TRACE(button);
        FormBench bench;
        bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n"));
        TForm1 &form = bench.start();
        form.show();
        QFile huge(bench.dir_.filePath(QStringLiteral("huge.bin")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(10'000'001));
        huge.close();
        bench.boxes.fileNames = {huge.fileName()};
        QString behind;
        bench.boxes.whileBoxShown = [&] { behind = shownIn(form, 0); };

        bench.click(QLatin1String(button));

        ASSERT_EQ(bench.boxes.seen.size(), 1u);
        EXPECT_EQ(bench.boxes.seen[0].text,
                  QStringLiteral("Arquivo muito grande para ser carregado"));
        EXPECT_EQ(behind, QStringLiteral("aguarde..."));
    }
}

// "Comparar" says "Comparando" while it compares: it is still there behind the differences box.
TEST(StatusTexts, comparandoStandsBehindTheDifferencesBox)
{
    FormBench bench;
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=5\nPORTA=sim:atmega8\n"));
    TForm1 &form = bench.start();
    form.show();
    QByteArray data(50, char(0xFF)); // the erased chip, but for one byte
    data[20] = 0;
    bench.boxes.fileNames = {fileOf(bench, QStringLiteral("c.bin"), data)};
    QString behind;
    bench.boxes.whileBoxShown = [&] { behind = shownIn(form, 0); };

    bench.click(QStringLiteral("BitBtn3"));

    ASSERT_EQ(bench.boxes.seen.size(), 1u);
    EXPECT_EQ(behind, QStringLiteral("Comparando"));
    EXPECT_EQ(shownIn(form, 0), QStringLiteral("Concluído"));
}

// Diferencial writes under "Gravando"; a cancelled run leaves the text of its pass.
TEST(StatusTexts, gravandoStaysAfterACancelledDiferencialRun)
{
    FormBench bench(ChipModel::AT89S8252);
    bench.writeIni(QStringLiteral("[CONFIG]\nCHIP=0\nPORTA=sim:s8252\n"));
    TForm1 &form = bench.start();
    form.show();
    bench.trigger(QStringLiteral("menuDiferencial"));
    form.state().pendingFile = fileOf(bench, QStringLiteral("d.bin"), QByteArray(300, 'x'));
    // "C" at the first events the run lets through once the chip has answered.
    QTimer::singleShot(0, &form, [&] { bench.click(QStringLiteral("BitBtnCancela")); });

    bench.click(QStringLiteral("BitBtnGravar"));

    EXPECT_EQ(shownIn(form, 0), QStringLiteral("Gravando"));
    EXPECT_FALSE(form.state().pendingFile.isEmpty()); // cancelled, not ended
    EXPECT_EQ(bench.chip->flash().left(1), QByteArray("x"));
    EXPECT_NE(bench.chip->flash().mid(1, 299), QByteArray(299, 'x'));
}
