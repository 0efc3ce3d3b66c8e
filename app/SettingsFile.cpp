#include "SettingsFile.h"

#include "files/FileAccess.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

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

// What the path holds, read without ever waiting on it.
struct SettingsText
{
    enum { Missing, Read, Unreadable, LeftAlone } kind = Missing;
    QByteArray text;
    QString reason; // LeftAlone: why, in the user's words
};

SettingsText readSettingsText(const QString &path)
{
    SettingsText result;
    // Not blocking, so that a pipe in its place cannot hold the start-up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.kind = errno == ENOENT ? SettingsText::Missing : SettingsText::Unreadable;
        return result;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        result.kind = SettingsText::Unreadable;
    } else if (!S_ISREG(status.st_mode)) {
        result.kind = SettingsText::LeftAlone;
        result.reason = str(S::NotARegularFile);
    } else if (status.st_size > kMaxSettingsFileSize) {
        result.kind = SettingsText::LeftAlone;
        result.reason = str(S::SettingsTooLarge).arg(kMaxSettingsFileSize);
    } else {
        QFile file;
        result.kind =
            file.open(fd, QIODevice::ReadOnly) ? SettingsText::Read : SettingsText::Unreadable;
        if (result.kind == SettingsText::Read)
            result.text = file.read(kMaxSettingsFileSize + 1);
        if (file.error() != QFileDevice::NoError || result.text.size() > kMaxSettingsFileSize)
            result.kind = SettingsText::Unreadable;
    }
    ::close(fd);
    return result;
}

// Some editors start a UTF-8 file with a byte-order mark; it belongs to no line.
const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

QByteArray withIniValue(const QByteArray &fileText, const char *section, const char *key,
                        const QByteArray &value)
{
    const bool marked = fileText.startsWith(kByteOrderMark);
    const QByteArray text = marked ? fileText.mid(kByteOrderMark.size()) : fileText;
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
    return (marked ? kByteOrderMark : QByteArray()) + lines.join('\n') +
           (endsWithBreak ? "\n" : "");
}

SettingsFile::SettingsFile(const QString &path) : path_(path)
{
    const SettingsText found = readSettingsText(path_);
    if (found.kind == SettingsText::LeftAlone)
        problem_ = str(S::SettingsLeftAlone).arg(path_, found.reason);
}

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
    const SettingsText file = readSettingsText(path_);
    if (file.kind != SettingsText::Read)
        return {};
    CSimpleIniA ini(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false);
    if (ini.LoadData(file.text.constData(), size_t(file.text.size())) < 0)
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

    const SettingsText found = readSettingsText(path_);
    if (found.kind == SettingsText::LeftAlone)
        return; // said once, at start-up
    // A file that cannot be read must not be replaced by one holding a single key.
    if (found.kind == SettingsText::Unreadable)
        fail();
    // A fresh account may have no ~/.config yet.
    if (found.kind == SettingsText::Missing && !QDir().mkpath(QFileInfo(path_).path()))
        fail();

    const QByteArray updated = withIniValue(found.text, kSection, key, value.toUtf8());
    // Rewriting the same bytes would only fail on a read-only file, or split a hard link.
    if (found.kind == SettingsText::Read && updated == found.text)
        return;
    try {
        writeWholeFile(path_, updated);
    } catch (const std::exception &) {
        fail();
    }
}
