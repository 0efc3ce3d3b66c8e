#include "app/ApplicationTitle.h"
#include "app/DialogFilter.h"

#include <gtest/gtest.h>

TEST(ApplicationTitle, isTheFileNameUpToItsFirstDotWithTheRestLowerCase)
{
    const char *const cases[][2] = {
        {"/opt/zir/Pelko", "Pelko"}, {"/opt/zir/PELKO.EXE", "Pelko"}, {"pelko", "pelko"},
        {"/a.b/my.prog.exe", "my"},  {"/x/zIR.exe", "zir"},           {"/x/ÁGUA", "Água"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applicationTitleFor(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
}

TEST(DialogFilter, pairsBecomeQtNameFilters)
{
    const char *const cases[][2] = {
        {"Arquivos .BIN|*.bin|Arquivos .HEX|*.hex", "Arquivos .BIN (*.bin);;Arquivos .HEX (*.hex)"},
        {"Arquivos (.BIN)|*.bin", "Arquivos (.BIN) (*.bin)"},
        {"Programas|*.bin;*.hex", "Programas (*.bin *.hex)"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qtNameFilters(QLatin1String(c[0])), QLatin1String(c[1])) << c[0];
}
