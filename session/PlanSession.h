#pragma once

#include "session/OperationList.h"

#include <QString>
#include <functional>
#include <map>

class Clock;
class Link;
class QTextStream;
class TerminalWindow;
struct OpResult;

// The steps of a chip that are not operations of its list, as --progress json and the end
// table name them (an operation goes by its own name, "flash:w").
namespace Step {
inline const QString connect = QStringLiteral("connect");
inline const QString erase = QStringLiteral("erase");
inline const QString serial = QStringLiteral("serial");
inline const QString load = QStringLiteral("load");
inline const QString log = QStringLiteral("log");
} // namespace Step

// One chip session: the link on an opened port, the window its operations talk through,
// the clock they wait on and where texts and data go.
struct PlanSession
{
    Link &link;
    TerminalWindow &window;
    Clock &clock;
    QTextStream &out;
    QTextStream &err;
    // An operation's end as an exit code, its cause said (ChipSession::finish).
    std::function<int(const OpResult &)> finish;
    // A failure's cause (said as `line` when that is given), and what to check after it
    // (ChipSession::failure, ChipSession::advise).
    std::function<void(const QString &cause, const QString &line)> failure;
    std::function<void(const QString &text)> advise;
    // For a production run's table and progress: the chip that answered, and each step as it
    // starts ("erase", "flash:w").
    std::function<void(const QString &chip, const QString &signature)> onChip = {};
    std::function<void(const QString &operation)> onOperation = {};
    // For the production log: each write to flash or EEPROM, as the pass after its last write
    // read it back (empty when no pass read every byte).
    std::function<void(Operation::Memory memory, const std::map<int, quint8> &bytes)> onReadBack =
        {};
};
