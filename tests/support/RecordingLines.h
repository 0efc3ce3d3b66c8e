#pragma once

#include "seams/SerialLines.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// Serial lines that record every driver call and answer CTS from a function, so a test can
// see the exact line sequence and decode the bytes sent.
class RecordingLines : public SerialLines
{
public:
    enum class Op { Dtr, Rts, Cts };
    struct Call
    {
        Op op;
        bool level; // the level set, or the CTS answered
    };

    void setDtr(bool asserted) override { calls.push_back({Op::Dtr, asserted}); }
    void setRts(bool asserted) override { calls.push_back({Op::Rts, asserted}); }
    bool cts() override
    {
        const bool level = ctsAnswer ? ctsAnswer() : false;
        calls.push_back({Op::Cts, level});
        return level;
    }

    // The bytes shifted out: the DTR level (inverted) at every CTS read, eight to a byte.
    QByteArray bytesSent() const;

    std::vector<Call> calls;
    std::function<bool()> ctsAnswer; // default: never asserted (no chip)
};

// CTS answers that shift out the given bytes, most significant bit first, as a chip would.
std::function<bool()> ctsReplying(const QByteArray &bytes);

// Shows bytes as "AC 53 00" for readable failures.
QString hexBytes(const QByteArray &bytes);
