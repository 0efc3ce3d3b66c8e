#pragma once

#include "link/PortOpenError.h"
#include "seams/FtdiDevice.h"
#include "seams/SerialLines.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// FT232R adapters as a table, with no USB behind them: the bus notes which serial numbers were
// opened and which devices were given back (closed), however the session ended.
class FakeFtdiBus : public FtdiBus
{
public:
    explicit FakeFtdiBus(std::vector<FtdiAdapter> table = {}) : table_(std::move(table)) {}

    void setAdapters(std::vector<FtdiAdapter> table) { table_ = std::move(table); }
    std::vector<FtdiAdapter> adapters() override { return table_; }
    std::unique_ptr<FtdiDevice> open(const QString &serial) override;

    QStringList opened() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return opened_;
    }
    QStringList closed() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }
    // The next open fails so, as a device without permission or held by another program.
    void refuseWith(const QString &cause) { refusal_ = cause; }

private:
    class Device;

    std::vector<FtdiAdapter> table_;
    std::optional<QString> refusal_;
    mutable std::mutex mutex_;
    QStringList opened_, closed_;
};

class FakeFtdiBus::Device : public FtdiDevice
{
public:
    Device(FakeFtdiBus &bus, const QString &serial) : bus_(bus), serial_(serial) {}
    ~Device() override { close(); }
    void setMode(Mode, quint8) override {}
    void setModemLines(bool, bool) override {}
    void setBaudRate(int) override {}
    void setLatencyTimer(int) override {}
    void purge() override {}
    void write(const quint8 *, int) override {}
    int read(quint8 *, int) override { return 0; }
    void close() override
    {
        if (closed_)
            return;
        closed_ = true;
        std::lock_guard<std::mutex> lock(bus_.mutex_);
        bus_.closed_ << serial_;
    }

private:
    FakeFtdiBus &bus_;
    QString serial_;
    bool closed_ = false;
};

inline std::unique_ptr<FtdiDevice> FakeFtdiBus::open(const QString &serial)
{
    if (refusal_)
        throw PortOpenError(*refusal_);
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ << serial;
    return std::make_unique<Device>(*this, serial);
}

// Lines that hold an opened adapter for as long as they live, and reach a chip through other
// lines: what zir does with the device is then only to keep it and give it back.
class HeldAdapterLines : public SerialLines
{
public:
    HeldAdapterLines(std::unique_ptr<FtdiDevice> device, std::unique_ptr<SerialLines> chip)
        : device_(std::move(device)), chip_(std::move(chip))
    {
    }
    void setDtr(bool asserted) override { chip_->setDtr(asserted); }
    void setRts(bool asserted) override { chip_->setRts(asserted); }
    bool cts() override { return chip_->cts(); }

private:
    std::unique_ptr<FtdiDevice> device_;
    std::unique_ptr<SerialLines> chip_;
};
