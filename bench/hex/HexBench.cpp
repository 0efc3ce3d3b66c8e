// Reads and writes a 64 KB image as Intel HEX with THexFile, and has srec_cat do the same
// with the same files in the same run. Prints the median of several runs of each.
// Usage: bench_hex [runs]
#include "files/FileAccess.h"
#include "files/HexBinConversion.h"
#include "files/HexFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr qint32 kImageSize = 0x10000;

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The whole 64 KB: the program's own loader stops at 0xFFFE bytes, srec_cat does not.
void readHex(const QString &hexFile)
{
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.LoadFromFile(hexFile);
    hex.setDataSize(kImageSize);
    hex.Update();
}

void runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTemporaryDir dir;
    const QString bin = dir.filePath("image.bin");
    const QString hexFile = dir.filePath("image.hex");

    QByteArray image(kImageSize, '\0');
    std::mt19937 random(1);
    for (char &c : image)
        c = char(random() & 0xFF);
    writeWholeFile(bin, image);
    saveBinaryAsHex(image, hexFile, bin);

    std::printf("64 KB image, every byte used, 16 data bytes per record; median of %d runs\n",
                runs);
    const double ourRead = medianMs(runs, [&] { readHex(hexFile); });
    const double ourWrite =
        medianMs(runs, [&] { saveBinaryAsHex(image, dir.filePath("ours.hex"), bin); });
    std::printf("THexFile  read  HEX -> buffer : %8.2f ms\n", ourRead);
    std::printf("THexFile  write buffer -> HEX : %8.2f ms\n", ourWrite);

    const QString srecCat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    if (srecCat.isEmpty()) {
        std::printf("srec_cat is not installed: no comparison in this run\n");
        return 0;
    }
    const double start = medianMs(runs, [&] { runTool(srecCat, {"-version"}); });
    const double toolRead = medianMs(runs, [&] {
        runTool(srecCat, {hexFile, "-Intel", "-o", dir.filePath("srec.bin"), "-Binary"});
    });
    const double toolWrite = medianMs(runs, [&] {
        runTool(srecCat, {bin, "-Binary", "-o", dir.filePath("srec.hex"), "-Intel",
                          "-address-length=2", "-Output_Block_Size=16", "-CRLF"});
    });
    std::printf("srec_cat  read  HEX -> binary : %8.2f ms (process start alone %.2f ms)\n",
                toolRead, start);
    std::printf("srec_cat  write binary -> HEX : %8.2f ms\n", toolWrite);
    std::printf("ratio THexFile / srec_cat, start excluded: read %.2f, write %.2f\n",
                ourRead / std::max(0.01, toolRead - start),
                ourWrite / std::max(0.01, toolWrite - start));
    return 0;
}
