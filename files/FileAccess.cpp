#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

void throwFileError(S text, const QString &fileName, const QString &detail)
{
    throw std::runtime_error(str(text).arg(fileName, detail).toStdString());
}

QByteArray readWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(S::FileOpenFailed, fileName, file.errorString());
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwFileError(S::FileReadFailed, fileName, file.errorString());
    return data;
}

void writeFileAtomically(const QString &fileName, const QByteArray &data)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(S::FileCreateFailed, fileName, file.errorString());
    if (file.write(data) != data.size() || !file.commit())
        throwFileError(S::FileWriteFailed, fileName, file.errorString());
}

bool sameExistingFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}
