#include "ProgramImage.h"

#include "files/FileAccess.h"
#include "files/HexFile.h"
#include "resources/StringTable.h"
#include "seams/WindowSeam.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <glob.h>

namespace {

constexpr qint64 kMaxLoadableSize = 10000000;
constexpr qint64 kMaxBinaryImage = 65536;
constexpr qint32 kHexImageSize = 0xFFFE;

QString extensionOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

qint32 loadBinaryImage(const QString &fileName, vetorbyte &image)
{
    // Through the file layer, whose errors give the reason in Portuguese.
    const QByteArray bytes = readWholeFile(fileName, kMaxLoadableSize);
    const qint64 wanted = qMin(qint64(bytes.size()), kMaxBinaryImage);
    vetorbyte loaded(bytes.constData(), bytes.constData() + wanted);
    image.swap(loaded);
    return qint32(wanted);
}

} // namespace

qint32 LoadHexImage(const QString &fileName, vetorbyte &image)
{
    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.LoadFromFile(fileName);
    hex.setDataSize(kHexImageSize);
    hex.Update();
    vetorbyte loaded = hex.dataBuffer();
    const std::vector<quint8> &used = hex.usedMap();
    const auto lastUsed = std::find_if(used.rbegin(), used.rend(), [](quint8 u) { return u; });
    const qint32 last = lastUsed == used.rend() ? 0 : qint32(used.rend() - lastUsed) - 1;
    image.swap(loaded);
    return last + 1;
}

qint32 LoadProgramImage(const QString &fileName, vetorbyte &image, WindowSeam &window)
{
    if (FileSizeOf(fileName) > kMaxLoadableSize) {
        window.messageBox(str(S::TitleError), str(S::FileTooLarge), WindowSeam::Icon::Critical,
                          WindowSeam::Ok);
        return 0;
    }
    if (extensionOf(fileName).toLower() == QLatin1String(".hex"))
        return LoadHexImage(fileName, image);
    return loadBinaryImage(fileName, image);
}

qint64 FileSizeOf(const QString &fileName)
{
    QFileInfo found(fileName);
    if (!found.exists()) {
        // The platform's own file search: glob(3) wildcards, first match in sorted order.
        glob_t matches{};
        const int status = glob(QFile::encodeName(fileName).constData(), 0, nullptr, &matches);
        if (status == 0 && matches.gl_pathc > 0)
            found = QFileInfo(QFile::decodeName(matches.gl_pathv[0]));
        globfree(&matches);
        if (status != 0)
            return -1;
    }
    // A directory entry carries no size of its own.
    return found.isDir() ? 0 : found.size();
}
