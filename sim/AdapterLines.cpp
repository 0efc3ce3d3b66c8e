#include "AdapterLines.h"

#include "VirtualClock.h"

AdapterLines::AdapterLines(std::unique_ptr<SerialLines> lines, Clock &clock, const Model &model)
    : lines_(std::move(lines)), clock_(clock), model_(model)
{
    history_.push_back({nowNs(), lines_->cts()});
}

qint64 AdapterLines::nowNs()
{
    if (auto *virtualClock = dynamic_cast<VirtualClock *>(&clock_))
        return virtualClock->nowNs();
    return qint64(static_cast<long double>(clock_.counter()) * 1e9L /
                  static_cast<long double>(clock_.frequency()));
}

// Virtual time jumps over the call; real time spins through it, as a round trip would block.
void AdapterLines::pass(qint64 ns)
{
    if (ns <= 0)
        return;
    if (auto *virtualClock = dynamic_cast<VirtualClock *>(&clock_)) {
        virtualClock->advanceNs(ns);
        return;
    }
    const qint64 end = nowNs() + ns;
    while (nowNs() < end) {
    }
}

void AdapterLines::noteCts()
{
    const bool level = lines_->cts();
    if (level != history_.back().asserted)
        history_.push_back({nowNs(), level});
    forget(nowNs() - model_.ctsLagNs);
}

// What is older than the level in force at `seenNs` can no longer be asked for.
void AdapterLines::forget(qint64 seenNs)
{
    while (history_.size() > 1 && history_[1].sinceNs <= seenNs)
        history_.pop_front();
}

template <typename Set> void AdapterLines::lineCall(Set set)
{
    ++lineCalls_;
    if (lineCalls_ % kHeldBefore == 0)
        pass(model_.heldUpNs);
    pass(model_.lineCallNs);
    set();
    noteCts();
    if (lineCalls_ % kHeldAfter == 0)
        pass(model_.heldUpNs);
}

void AdapterLines::setDtr(bool asserted)
{
    lineCall([&] { lines_->setDtr(asserted); });
}

void AdapterLines::setRts(bool asserted)
{
    lineCall([&] { lines_->setRts(asserted); });
}

bool AdapterLines::cts()
{
    pass(model_.ctsReadNs);
    forget(nowNs() - model_.ctsLagNs);
    return history_.front().asserted;
}
