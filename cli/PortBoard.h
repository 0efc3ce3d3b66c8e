#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

class QTextStream;

// What several ports running at once show on standard error. On a terminal, one line per port
// redrawn in place, with messages printed above the lines; otherwise plain lines, each
// prefixed with its port, one per change of a port's status (not per byte).
class PortBoard
{
public:
    PortBoard(QTextStream &err, const QStringList &ports, bool terminal);

    // A port's current line; force draws it even within a tenth of a second of the last.
    void update(int port, const QString &status, const QString &line, bool force = false);
    void message(int port, const QString &text);
    // A message about the whole run, of no port.
    void note(const QString &text);
    // Leaves the cursor below the board, so that what follows starts on a clean line.
    void close();

private:
    void drawAll();
    void print(const QString &prefix, const QString &text);
    QString prefixed(int port, const QString &text) const;

    std::mutex mutex_;
    QTextStream &err_;
    QStringList ports_;
    bool terminal_;
    bool drawn_ = false;
    std::vector<QString> lines_;
    std::vector<QString> statuses_;
    std::vector<qint64> drawnAtMs_;
    QElapsedTimer clock_;
};
