#pragma once

#include "SimChip.h"
#include "SimStateFile.h"

#include <QString>
#include <memory>

// A simulated chip whose state lives in a file, locked while the port is open: written back,
// whole, at most once a second of chip time while the chip changes, at the end of every
// operation (flush), and when the port closes.
class PersistentChip : public SerialLines
{
public:
    PersistentChip(std::unique_ptr<SimChip> chip, std::unique_ptr<SimStateFile> file, Clock &clock);
    ~PersistentChip() override;

    void setDtr(bool asserted) override { chip_->setDtr(asserted); }
    void setRts(bool asserted) override;
    bool cts() override { return chip_->cts(); }
    // Throws std::runtime_error with the system's reason when the changes cannot be saved.
    void flush() override;

    SimChip &chip() { return *chip_; }
    const QString &path() const { return file_->path(); }
    bool save();

private:
    std::unique_ptr<SimChip> chip_;
    std::unique_ptr<SimStateFile> file_;
    Clock &clock_;
    quint64 seenChanges_;
    quint64 savedChanges_;
    qint64 savedAt_ = 0;
    QString saveError_;
};
