#pragma once

#include "link/FtdiLines.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"
#include "ops/ChipTable.h"
#include "sim/SimChip.h"
#include "sim/SimFt232r.h"
#include "sim/VirtualClock.h"
#include "tests/support/FakeWindow.h"

#include <memory>

// zir's quick path on a simulated chip behind a simulated FT232R (1 ms a USB request), in
// virtual time. The chip and the device's counts stay reachable after the port is gone.
struct FtdiBench
{
    FtdiBench(const char *partName, ChipModel model, bool reversePhase = false)
        : model_(model), reversePhase_(reversePhase)
    {
        applyChipValues(*chipByCommandLineName(QLatin1String(partName)), state);
        link.setQuick(true);
        link.OpenSerialPort(QStringLiteral("ft232r"));
        link.allowCodePages(true);
    }

    ChipModel model_;
    bool reversePhase_;
    ProgrammingState state;
    VirtualClock clock;
    FakeWindow window;
    SimFt232r::Counts counts;
    SimChip *chip = nullptr;
    SimFt232r *device = nullptr;
    Link link{state, clock, window, [this](const QString &) {
                  auto made = std::make_unique<SimFt232r>(clock, 1000000, &counts);
                  auto owned = std::make_unique<SimChip>(model_, made->pinClock());
                  owned->setReversePhase(reversePhase_);
                  chip = owned.get();
                  device = made.get();
                  made->attach(std::move(owned));
                  return openFtdiLines(std::move(made), clock);
              }};
};
