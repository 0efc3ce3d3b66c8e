#include "cli/Zir.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
    ZirEnvironment environment;
    environment.portVariable = qEnvironmentVariable("ZIR_PORT");
    environment.errIsTerminal = isatty(STDERR_FILENO) == 1;
    return runZir(app.arguments().mid(1), out, err, environment);
}
