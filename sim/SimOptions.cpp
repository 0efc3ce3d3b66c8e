#include "SimOptions.h"

#include "resources/StringTable.h"

#include <QStringList>
#include <iterator>

namespace {

using Kind = SimOptions::Kind;

// Every option a simulated port takes, one row each. Keep the README's list in step.
constexpr SimOptions::Row kRows[] = {
    // The chip's output needs SCK low this long before MISO shows the next bit.
    {"slow-output", Kind::Duration},
    // A USB serial adapter: each DTR or RTS call takes this long.
    {"line-call", Kind::Duration},
    // Each CTS read takes this long.
    {"cts-read", Kind::Duration},
    // CTS tells the line as it was this long before (a status the adapter reported earlier).
    {"cts-lag", Kind::Duration},
    // A busy machine: now and then a line call is held up this long on its way to the adapter,
    // or on its way back.
    {"held-up", Kind::Duration},
    // The chip samples MOSI on the falling SCK edge and changes MISO after the rising one.
    {"reverse-phase", Kind::Flag},
    // The chip's flash byte write cycle.
    {"byte-write", Kind::Duration},
    // Faults of the cable or the board (BoardFaults).
    {"miso-low", Kind::Flag},
    {"miso-high", Kind::Flag},
    {"bridged", Kind::Flag},
    {"no-clock", Kind::Flag},
    {"extra-edge", Kind::Flag},
    {"loose-contact", Kind::Duration},
    // The nth byte write lands one address lower, on a byte already read back.
    {"stray-write", Kind::Number, std::numeric_limits<int>::max()},
    // The ATmega8's page buffer holds this byte everywhere when the port opens.
    {"stale-page-buffer", Kind::Number, 0xFF},
    // The cable on an FT232R in synchronous bit-bang mode instead of a serial port.
    {"ft232r", Kind::Flag},
    // Each USB request to the FT232R takes this long (1 ms when not given).
    {"usb-call", Kind::Duration},
    // The nth USB request to the FT232R fails, as an unplugged adapter's would.
    {"usb-fail", Kind::Number, std::numeric_limits<int>::max()},
};

const SimOptions::Row *rowNamed(const QString &name)
{
    for (const SimOptions::Row &row : kRows)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// "1500", "0x20", or a duration such as "20us", "2ms", "1s" in nanoseconds.
bool parseValue(const SimOptions::Row &row, const QString &text, qint64 *value)
{
    if (row.kind == Kind::Number) {
        bool ok = false;
        *value = text.toLongLong(&ok, 0);
        return ok && *value >= 0 && *value <= row.maximum;
    }
    static const struct
    {
        const char *unit;
        qint64 ns;
    } units[] = {{"ns", 1}, {"us", 1000}, {"ms", 1000000}, {"s", 1000000000}};
    for (const auto &unit : units) {
        const QLatin1String suffix(unit.unit);
        if (!text.endsWith(suffix))
            continue;
        const QString digits = text.left(text.size() - suffix.size());
        // "2ms" also ends in "s": only a plain number may stand before the unit.
        bool ok = false;
        const double amount = digits.toDouble(&ok);
        if (!ok || amount < 0 || digits.isEmpty() || !digits.at(0).isDigit())
            continue;
        *value = qint64(amount * double(unit.ns) + 0.5);
        return true;
    }
    return false;
}

} // namespace

bool SimOptions::parse(const QString &text, SimOptions *options, QString *error)
{
    options->values_.clear();
    if (text.isEmpty())
        return true;
    if (!text.startsWith(QLatin1Char('+'))) {
        *error = str(S::SimOptionUnknown).arg(text);
        return false;
    }
    const QStringList items = text.mid(1).split(QLatin1Char('+'));
    for (const QString &item : items) {
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? item : item.left(equals);
        const SimOptions::Row *row = rowNamed(name);
        if (!row) {
            *error = str(S::SimOptionUnknown).arg(name);
            return false;
        }
        qint64 value = 1;
        if (row->kind == Kind::Flag) {
            if (equals >= 0) {
                *error = str(S::SimOptionTakesNoValue).arg(name);
                return false;
            }
        } else if (equals < 0) {
            *error = str(S::SimOptionNeedsValue).arg(name);
            return false;
        } else if (!parseValue(*row, item.mid(equals + 1), &value)) {
            *error = str(S::SimOptionBadValue).arg(item);
            return false;
        }
        options->values_[row->name] = value;
    }
    return true;
}

QString SimOptions::known()
{
    QStringList names;
    for (const Row &row : kRows) {
        const char *value = row.kind == Kind::Flag     ? ""
                            : row.kind == Kind::Number ? "=<número>"
                                                       : "=<duração>";
        names << QLatin1String(row.name) + QString::fromUtf8(value);
    }
    return names.join(QLatin1String(", "));
}

qint64 SimOptions::value(const char *name, qint64 fallback) const
{
    const auto found = values_.find(name);
    return found == values_.end() ? fallback : found->second;
}
