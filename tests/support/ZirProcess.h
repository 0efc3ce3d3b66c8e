#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

// zir as a program of its own, with its standard input given and both outputs caught.
struct Piped
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

inline Piped runZirProgram(const QStringList &arguments, const QByteArray &input = QByteArray(),
                           int timeoutMs = 30000)
{
    QProcess process;
    process.start(QStringLiteral(ZIR_EXECUTABLE), arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A pseudo-terminal, as an interactive shell gives zir: its standard error, or its input.
class Pty
{
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = QString::fromLocal8Bit(ptsname(master_));
        if (master_ >= 0)
            fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Pty()
    {
        if (master_ >= 0)
            close(master_);
    }
    const QString &slave() const { return slave_; }

    // What zir has written so far.
    const QByteArray &read()
    {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(master_, buffer, sizeof buffer)) > 0)
            seen_.append(buffer, int(got));
        return seen_;
    }

private:
    int master_ = -1;
    QString slave_;
    QByteArray seen_;
};
