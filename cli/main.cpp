#include "cli/Zir.h"
#include "files/ErrorReason.h"
#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Qt keeps only the system's English text of a failed write, made when it failed; the errno
// behind it gives the reason in Portuguese, as every file error says it.
QString reasonOf(const QString &systemText)
{
    for (int error = 1; error < 256; ++error) {
        if (QString::fromLocal8Bit(std::strerror(error)) == systemText)
            return errorReason(error);
    }
    return systemText;
}

} // namespace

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
    const int code = runZir(app.arguments().mid(1), out, err, environment);

    // A result that never reached its reader (a full disk, a closed pipe) is no success; a
    // signal's own code stands.
    out.flush();
    const bool outFailed =
        out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (outFailed && code < 128) {
        err << str(S::ZirStdoutFailed).arg(reasonOf(out.device()->errorString())) << '\n';
        return 1;
    }
    return code;
}
