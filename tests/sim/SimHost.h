#pragma once

#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "sim/BoardFaults.h"
#include "sim/PortFactory.h"
#include "sim/SimChip.h"
#include "sim/VirtualClock.h"
#include "tests/support/DeviceBench.h"
#include "tests/support/FailingLines.h"
#include "tests/support/FakeWindow.h"

#include <QByteArray>
#include <initializer_list>
#include <memory>

// A host wired to one simulated chip in virtual time: the real link drives the lines; `chip`
// points at the chip (owned by the link) so a test can seed and inspect it. With
// `failAfter` the port is lost after that many line calls.
struct SimHost
{
    explicit SimHost(ChipModel model, int targetCode = 0, long failAfter = -1)
        : model(model), failAfter(failAfter)
    {
        state.targetCode = targetCode;
        link.OpenSerialPort(QStringLiteral("sim"));
    }

    // Shifts the bytes out with SpiTransfer and returns what came back during each.
    QByteArray send(const QByteArray &bytes)
    {
        QByteArray replies;
        for (char b : bytes)
            replies.append(char(link.SpiTransfer(quint8(b))));
        return replies;
    }
    QByteArray send(std::initializer_list<int> bytes) { return send(bytesOf(bytes)); }
    // The reply to the instruction's last byte.
    quint8 ask(const QByteArray &bytes) { return quint8(send(bytes).back()); }
    quint8 ask(std::initializer_list<int> bytes) { return ask(bytesOf(bytes)); }

    // Programming Enable in the chip's own frame, whatever the target code says.
    QByteArray enable()
    {
        return chip->profile().instructions.frameLength == 3 ? send({0xAC, 0x53, 0x00})
                                                             : send({0xAC, 0x53, 0x00, 0x00});
    }
    void waitUs(qint64 us) { clock.advanceNs(us * 1000); }

    ChipModel model;
    long failAfter;
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    SimChip *chip = nullptr;
    Link link{state, clock, window, [this](const QString &) -> std::unique_ptr<SerialLines> {
                  auto made = std::make_unique<SimChip>(model, clock);
                  chip = made.get();
                  if (failAfter < 0)
                      return made;
                  return std::make_unique<FailingLines>(std::move(made), failAfter);
              }};
};

// A host on a port opened by its name, as the program opens it ("sim:s52+bridged"); `chip`
// points at the simulated chip behind whatever faults the name gives it.
struct NamedPortHost
{
    explicit NamedPortHost(const QString &name, int targetCode = 0)
    {
        state.targetCode = targetCode;
        state.timing.writeDelayMs = 4;
        link.OpenSerialPort(name);
        auto *faults = dynamic_cast<BoardFaults *>(link.port());
        chip = dynamic_cast<SimChip *>(faults ? &faults->chip() : link.port());
    }

    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    Link link{state, clock, window, [this](const QString &name) { return openPort(name, clock); }};
    SimChip *chip = nullptr;
};
