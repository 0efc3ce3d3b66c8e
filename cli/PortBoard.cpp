#include "PortBoard.h"

#include <QTextStream>

namespace {

constexpr qint64 kRedrawMs = 100;

} // namespace

PortBoard::PortBoard(QTextStream &err, const QStringList &ports, bool terminal)
    : err_(err), ports_(ports), terminal_(terminal), lines_(std::size_t(ports.size())),
      statuses_(std::size_t(ports.size())), drawnAtMs_(std::size_t(ports.size()), -1)
{
    clock_.start();
}

QString PortBoard::prefixed(int port, const QString &text) const
{
    return ports_[port] + QLatin1String(": ") + text;
}

void PortBoard::drawAll()
{
    if (drawn_)
        err_ << "\x1b[" << ports_.size() << 'A';
    for (int i = 0; i < ports_.size(); ++i)
        err_ << '\r' << prefixed(i, lines_[std::size_t(i)]) << "\x1b[K\n";
    drawn_ = true;
    err_.flush();
}

void PortBoard::update(int port, const QString &status, const QString &line, bool force)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t i = std::size_t(port);
    if (!terminal_) {
        if (status.isEmpty() || status == statuses_[i])
            return;
        statuses_[i] = status;
        err_ << prefixed(port, status) << '\n';
        err_.flush();
        return;
    }
    lines_[i] = line;
    const qint64 now = clock_.elapsed();
    if (!force && drawnAtMs_[i] >= 0 && now - drawnAtMs_[i] < kRedrawMs)
        return;
    drawnAtMs_[i] = now;
    drawAll();
}

void PortBoard::message(int port, const QString &text)
{
    print(ports_[port] + QLatin1String(": "), text);
}

void PortBoard::note(const QString &text)
{
    print(QString(), text);
}

void PortBoard::print(const QString &prefix, const QString &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_ && drawn_) {
        // Over the board's first line, then the board again below the message.
        err_ << "\x1b[" << ports_.size() << "A\r\x1b[J";
        drawn_ = false;
    }
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        err_ << prefix << line << '\n';
    if (terminal_)
        drawAll();
    err_.flush();
}

void PortBoard::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_ && !drawn_ && !lines_.empty())
        drawAll();
    err_.flush();
}
