#include "SettingsFile.h"

#include "files/FileAccess.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

// Plain UTF-8 in and out: the header then needs no conversion library.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

const char kSection[] = "CONFIG";
const char kChipKey[] = "CHIP";
const char kPortKey[] = "PORTA";
const QString kDefaultPort = QStringLiteral("COM1");

// Reads as SimpleIni does: names compared without regard to case, blanks around them ignored.
bool sameName(const QByteArray &a, const char *b)
{
    return a.trimmed().compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

bool isComment(const QByteArray &trimmedLine)
{
    return trimmedLine.startsWith(';') || trimmedLine.startsWith('#');
}

} // namespace

QByteArray withIniValue(const QByteArray &text, const char *section, const char *key,
                        const QByteArray &value)
{
    const QByteArray lineEnd = text.contains("\r\n") ? QByteArrayLiteral("\r") : QByteArray();
    QList<QByteArray> lines = text.split('\n');
    // split() leaves an empty piece after a final line break; it is no line of its own.
    bool endsWithBreak = text.isEmpty() || text.endsWith('\n');
    if (endsWithBreak)
        lines.removeLast();

    int keyLine = -1;    // the key's last line inside the section
    int sectionEnd = -1; // the last entry (or the header) of the section's last occurrence
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || isComment(trimmed))
            continue;
        if (trimmed.startsWith('[')) {
            const int close = trimmed.indexOf(']');
            if (close > 0) {
                inSection = sameName(trimmed.mid(1, close - 1), section);
                if (inSection)
                    sectionEnd = i;
            }
            continue;
        }
        const int equals = lines[i].indexOf('=');
        if (!inSection || equals < 0)
            continue;
        sectionEnd = i;
        if (sameName(lines[i].left(equals), key))
            keyLine = i;
    }

    if (keyLine >= 0) {
        QByteArray &line = lines[keyLine];
        const bool carriageReturn = line.endsWith('\r');
        // Keep the key as the user spelled it and the blanks they put after "=".
        int valueStart = line.indexOf('=') + 1;
        while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
            ++valueStart;
        line = line.left(valueStart) + value + (carriageReturn ? "\r" : "");
    } else {
        // New lines follow a last line that has no line break yet.
        if (!endsWithBreak && !lines.isEmpty())
            lines.last() += lineEnd;
        endsWithBreak = true;
        const QByteArray entry = key + ('=' + value) + lineEnd;
        if (sectionEnd >= 0) {
            lines.insert(sectionEnd + 1, entry);
        } else {
            lines.append('[' + QByteArray(section) + ']' + lineEnd);
            lines.append(entry);
        }
    }
    return lines.join('\n') + (endsWithBreak ? "\n" : "");
}

SettingsFile::SettingsFile(const QString &path) : path_(path) {}

QString SettingsFile::besideExecutable(const QString &executablePath)
{
    const QFileInfo info(executablePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

QString SettingsFile::installationMarker(const QString &executablePath)
{
    return QFileInfo(executablePath).path() + QStringLiteral("/" ZIR_INSTALLATION_MARKER);
}

QString SettingsFile::forExecutable(const QString &executablePath, const QString &configFolder)
{
    QString beside = besideExecutable(executablePath);
    const QFileInfo folder(QFileInfo(beside).path());
    const bool installed = QFileInfo::exists(installationMarker(executablePath));
    // Without a configuration folder (no HOME) the file stays where the user can see it fail.
    if (configFolder.isEmpty() || (!installed && folder.isDir() && folder.isWritable()))
        return beside;
    const QString inConfig = QDir(configFolder).filePath(QFileInfo(beside).fileName());
    // The first start there takes the values of a file beside the executable, which this
    // program then reads no more. Should the copy fail, the first write says so.
    if (!QFileInfo::exists(inConfig) && QFileInfo(beside).isFile() && QDir().mkpath(configFolder)) {
        try {
            writeWholeFile(inConfig, readWholeFile(beside));
        } catch (const std::exception &) {
        }
    }
    return inConfig;
}

QString SettingsFile::forExecutable(const QString &executablePath)
{
    return forExecutable(executablePath,
                         QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

int SettingsFile::chip() const
{
    bool ok = false;
    const int tag = value(kChipKey).trimmed().toInt(&ok);
    return ok ? tag : 0;
}

void SettingsFile::setChip(int tag)
{
    write(kChipKey, QString::number(tag));
}

QString SettingsFile::port() const
{
    const QString name = value(kPortKey);
    return name.isNull() ? kDefaultPort : name;
}

void SettingsFile::setPort(const QString &name)
{
    write(kPortKey, name);
}

// Null when the file, the section or the key is missing or the file cannot be read.
QString SettingsFile::value(const char *key) const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    CSimpleIniA ini(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false);
    if (ini.LoadData(text.constData(), size_t(text.size())) < 0)
        return {};
    const char *found = ini.GetValue(kSection, key, nullptr);
    return found ? QString::fromUtf8(found) : QString();
}

void SettingsFile::write(const char *key, const QString &value)
{
    const auto fail = [this] {
        throw std::runtime_error(
            str(S::UnableToWrite).replace(QLatin1String("%s"), path_).toStdString());
    };

    QByteArray text;
    QFile existing(path_);
    if (existing.exists()) {
        // A file that cannot be read must not be replaced by one holding a single key.
        if (!existing.open(QIODevice::ReadOnly))
            fail();
        text = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            fail();
        existing.close();
    } else if (!QDir().mkpath(QFileInfo(path_).path())) {
        // A fresh account may have no ~/.config yet.
        fail();
    }

    const QByteArray updated = withIniValue(text, kSection, key, value.toUtf8());
    QSaveFile file(path_);
    // A folder that allows no temporary file still lets a writable file be written in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(updated) != updated.size() || !file.commit())
        fail();
}
