#include "PartNames.h"

#include "ops/ChipTable.h"

namespace {

constexpr Part kParts[] = {
    {"AT89S8252", "s8252", {"s8252", "at89s8252", "89s8252", nullptr}, nullptr, false},
    {"AT89S8253", "s8253", {"s8253", "at89s8253", "89s8253", nullptr}, nullptr, true},
    {"AT89S53", "s53", {"s53", "at89s53", "89s53", nullptr}, nullptr, false},
    {"AT89S52", "s52", {"s52", "at89s52", "89s52", nullptr}, nullptr, true},
    {"AT89S51", "s51", {"s51", "at89s51", "89s51", nullptr}, nullptr, true},
    {"ATmega8", "atmega8", {"atmega8", "m8", nullptr, nullptr}, "RSTDISBL", true},
    {"ATmega8515", "atmega8", {"atmega8515", "m8515", nullptr, nullptr}, "S8515C", true},
    {"ATmega8535", "atmega8", {"atmega8535", "m8535", nullptr, nullptr}, "S8535C", true},
};

} // namespace

const Part *partByName(const QString &name)
{
    for (const Part &part : kParts) {
        for (const char *known : part.names) {
            if (known && name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
                return &part;
        }
    }
    return nullptr;
}

const ChipRow &chipRowOf(const Part &part)
{
    return *chipByCommandLineName(QLatin1String(part.rowName));
}

QString partNamesText()
{
    QString text;
    for (const Part &part : kParts) {
        for (const char *known : part.names) {
            if (known)
                text += (text.isEmpty() ? "" : " ") + QLatin1String(known);
        }
    }
    // Not a part: the chip on the port, found by its answer.
    return text + QLatin1String(" auto");
}
