#pragma once

#include "seams/SerialLines.h"

#include <memory>

// Lines that work for a given number of driver calls and then fail every call, as an
// adapter pulled out of its socket does. The calls before that go to the wrapped lines.
class FailingLines : public SerialLines
{
public:
    FailingLines(std::unique_ptr<SerialLines> inner, long callsBeforeFailure)
        : inner_(std::move(inner)), left_(callsBeforeFailure)
    {
    }

    void setDtr(bool asserted) override
    {
        spend();
        inner_->setDtr(asserted);
    }
    void setRts(bool asserted) override
    {
        spend();
        inner_->setRts(asserted);
    }
    bool cts() override
    {
        spend();
        return inner_->cts();
    }

    SerialLines &inner() { return *inner_; }
    long failedCalls() const { return failed_; }

private:
    void spend()
    {
        if (left_ <= 0) {
            ++failed_;
            throw PortLost("Input/output error");
        }
        --left_;
    }

    std::unique_ptr<SerialLines> inner_;
    long left_;
    long failed_ = 0;
};
