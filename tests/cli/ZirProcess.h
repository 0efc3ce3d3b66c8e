#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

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
