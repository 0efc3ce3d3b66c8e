#pragma once

#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "sim/VirtualClock.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/RecordingLines.h"

#include <QByteArray>
#include <initializer_list>
#include <memory>

// A device operation's world on recording lines in virtual time: the link, its state, the
// window seam. The lines stay owned by the link; `lines` points at them while a port is open.
struct DeviceBench
{
    explicit DeviceBench(int targetCode, bool withPort = true)
    {
        state.targetCode = targetCode;
        state.timing.writeDelayMs = 4;
        if (withPort)
            link.OpenSerialPort(QStringLiteral("rec"));
        window.statusHistory0.clear();
    }

    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    RecordingLines *lines = nullptr;
    Link link{state, clock, window, [this](const QString &) {
                  auto made = std::make_unique<RecordingLines>();
                  lines = made.get();
                  return std::unique_ptr<SerialLines>(std::move(made));
              }};
};

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// What a chip that answers the signature check sends back: nothing during the Programming
// Enable, 0x1E on the last byte of the check.
inline QByteArray signatureReply(int enableLength)
{
    QByteArray reply(enableLength + 3, '\0');
    reply.append(char(0x1E));
    return reply;
}
