#pragma once

#include "seams/SerialLines.h"

#include <QStringList>
#include <functional>

// Lines handed to the window: they drive the test's simulated chip, note every call, and
// say when the window has let them go.
class ProbeLines : public SerialLines
{
public:
    ProbeLines(SerialLines &chip, bool &released, QStringList &log)
        : chip_(chip), released_(released), log_(log)
    {
    }
    ~ProbeLines() override { released_ = true; }

    void setDtr(bool asserted) override;
    void setRts(bool asserted) override;
    bool cts() override;

    std::function<void()> onCts; // runs before every CTS read

private:
    SerialLines &chip_;
    bool &released_;
    QStringList &log_;
};
