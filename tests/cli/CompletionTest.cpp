#include "ops/PartNames.h"

#include <QProcess>
#include <gtest/gtest.h>

// The bash completion installed with zir, run by bash as a shell would run it.
namespace {

// The words bash offers for the command line, the word under the cursor last.
QStringList offered(const QStringList &words)
{
    QString script = QStringLiteral("source '" ZIR_COMPLETION "'; COMP_WORDS=(");
    for (const QString &word : words)
        script += QLatin1Char('\'') + word + QLatin1String("' ");
    script += QStringLiteral("); COMP_CWORD=%1; COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'; _zir; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\"")
                  .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
    EXPECT_TRUE(bash.waitForFinished(10000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(Completion, offersVerbsOptionsPartsAndTheStepsOfAnOperation)
{
    const struct
    {
        QStringList words;
        QStringList expected;
    } cases[] = {
        {{"zir", "pro"}, {"program"}},
        {{"zir", "-p", "AT89S5"}, {"at89s53", "at89s52", "at89s51"}},
        {{"zir", "-p", "m85"}, {"m8515", "m8535"}},
        {{"zir", "--mo"}, {"--mode"}},
        {{"zir", "--se"}, {"--serial", "--serial-file", "--serial-overwrite"}},
        {{"zir", "--progress", ""}, {"json"}},
        {{"zir", "program", "-f", "h"}, {"hex"}},
        {{"zir", "program", "--mode", "r"}, {"rapida"}},
        {{"zir", "-U", "e"}, {"eeprom:"}},
        // COMP_WORDBREAKS splits at the colons; only what follows the last one is replaced.
        {{"zir", "-U", "lfuse", ":"}, {"w:", "r:", "v:"}},
        {{"zir", "-U", "flash", ":", "v"}, {"v:"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        EXPECT_EQ(offered(c.words), c.expected);
    }
}

TEST(Completion, knowsEveryPartNameZirKnows)
{
    EXPECT_EQ(offered({"zir", "-p", ""}), partNamesText().split(' '));
}
