#include "session/ByteValue.h"

namespace {

std::optional<quint8> digitsIn(const QString &digits, int base, int minCount, int maxCount)
{
    if (digits.size() < minCount || digits.size() > maxCount)
        return std::nullopt;
    uint value = 0;
    for (const QChar c : digits) {
        const char ascii = c.toLatin1();
        const int digit = ascii >= '0' && ascii <= '9'   ? ascii - '0'
                          : ascii >= 'a' && ascii <= 'f' ? ascii - 'a' + 10
                          : ascii >= 'A' && ascii <= 'F' ? ascii - 'A' + 10
                                                         : base;
        if (digit >= base)
            return std::nullopt;
        value = value * uint(base) + uint(digit);
    }
    return quint8(value);
}

} // namespace

std::optional<quint8> parseByteValue(const QString &text)
{
    const QString prefix = text.left(2).toLower();
    if (prefix == QLatin1String("0x"))
        return digitsIn(text.mid(2), 16, 1, 2);
    if (prefix == QLatin1String("0b"))
        return digitsIn(text.mid(2), 2, 8, 8);
    return digitsIn(text, 16, 2, 2);
}
