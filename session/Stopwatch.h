#pragma once

#include "seams/Clock.h"

#include <QString>

// Time taken on the session's clock (virtual in the tests), for the texts that report it.
class Stopwatch
{
public:
    explicit Stopwatch(Clock &clock) : clock_(clock), start_(clock.counter()) {}

    double seconds() const
    {
        return double(clock_.counter() - start_) / double(clock_.frequency());
    }
    QString secondsText() const { return secondsText(seconds()); }
    // One decimal, with the comma the messages use: "3,2".
    static QString secondsText(double seconds)
    {
        return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    }

private:
    Clock &clock_;
    qint64 start_;
};
