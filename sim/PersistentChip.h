#pragma once

#include "SimChip.h"

#include <QString>
#include <memory>

// A simulated chip whose state lives in a file: written back, whole, at most once a second
// of chip time while the chip changes, and when the port closes.
class PersistentChip : public SerialLines
{
public:
    PersistentChip(std::unique_ptr<SimChip> chip, const QString &path, Clock &clock);
    ~PersistentChip() override;

    void setDtr(bool asserted) override { chip_->setDtr(asserted); }
    void setRts(bool asserted) override;
    bool cts() override { return chip_->cts(); }

    SimChip &chip() { return *chip_; }
    const QString &path() const { return path_; }
    bool save();

private:
    std::unique_ptr<SimChip> chip_;
    QString path_;
    Clock &clock_;
    quint64 seenChanges_;
    qint64 savedAt_ = 0;
};
