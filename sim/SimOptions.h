#pragma once

#include <QString>
#include <QtGlobal>
#include <limits>
#include <map>
#include <string>

// The options of a simulated port, "+name" or "+name=value" after the chip's name in
// "sim:<chip>+opt+opt=value:<state-file>". What each option means to the chip or the lines
// around it is decided where the port is made; here they are only checked against one table.
class SimOptions
{
public:
    enum class Kind { Flag, Number, Duration };
    struct Row
    {
        const char *name;
        Kind kind;
        qint64 maximum = std::numeric_limits<qint64>::max(); // a number's largest value
    };

    // Parses the text after the chip's name (empty, or starting with '+'). On a bad option
    // returns false and sets `error` to what was wrong, in the user's words.
    static bool parse(const QString &text, SimOptions *options, QString *error);
    // "name, name=<duração>, ...": every option the table knows.
    static QString known();

    bool has(const char *name) const { return values_.count(name) != 0; }
    // A number as given, a duration in nanoseconds; `fallback` when the option is absent.
    qint64 value(const char *name, qint64 fallback = 0) const;
    bool empty() const { return values_.empty(); }

private:
    std::map<std::string, qint64> values_;
};
