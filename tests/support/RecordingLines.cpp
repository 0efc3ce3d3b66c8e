#include "RecordingLines.h"

#include <memory>

QByteArray RecordingLines::bytesSent() const
{
    QByteArray out;
    bool dtr = false;
    int bits = 0;
    quint8 current = 0;
    for (const Call &call : calls) {
        if (call.op == Op::Dtr)
            dtr = call.level;
        if (call.op != Op::Cts)
            continue;
        current = quint8(current << 1 | (dtr ? 0 : 1));
        if (++bits == 8) {
            out.append(char(current));
            bits = 0;
            current = 0;
        }
    }
    return out;
}

std::function<bool()> ctsReplying(const QByteArray &bytes)
{
    auto index = std::make_shared<int>(0);
    return [bytes, index]() {
        const int bit = (*index)++;
        if (bit / 8 >= bytes.size())
            return false;
        const bool one = (quint8(bytes[bit / 8]) >> (7 - bit % 8)) & 1;
        return !one; // asserted CTS reads as 0
    };
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}
