#pragma once

#include "seams/WindowSeam.h"

// A window that shows nothing and answers every box with OK: benchmarks measure the link.
class QuietWindow : public WindowSeam
{
public:
    void setStatusText(int, const QString &) override {}
    QString statusText(int) const override { return {}; }
    void setGaugeRange(int, int) override {}
    void setGaugePosition(int) override {}
    void processEvents() override {}
    int messageBox(const QString &, const QString &, Icon, int, int) override { return Ok; }
    void setOpenFilter(const QString &) override {}
    QString openFileName() override { return {}; }
    void setSaveFilter(const QString &) override {}
    void setSaveDefaultExt(const QString &) override {}
    QString saveFileName() override { return {}; }
    bool isChecked(const QString &) const override { return false; }
    void setChecked(const QString &, bool) override {}
    QString controlText(const QString &) const override { return {}; }
    void setControlEnabled(const QString &, bool) override {}
};
