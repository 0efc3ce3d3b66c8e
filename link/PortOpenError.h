#pragma once

#include <QString>
#include <stdexcept>

// A port that could not be opened, with the cause in the user's words and what to do about
// it. Port openers throw it; the window shows the cause as its box's detail, zir prints it.
class PortOpenError : public std::runtime_error
{
public:
    explicit PortOpenError(const QString &cause)
        : std::runtime_error(cause.toStdString()), cause_(cause)
    {
    }
    const QString &cause() const { return cause_; }

private:
    QString cause_;
};
