#include "SettingsFile.h"

#include "resources/StringTable.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

const QString kChipKey = QStringLiteral("CONFIG/CHIP");
const QString kPortKey = QStringLiteral("CONFIG/PORTA");
const QString kDefaultPort = QStringLiteral("COM1");

// The INI reader turns a value with commas into a list; a port name may hold commas.
QString plainText(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

SettingsFile::SettingsFile(const QString &path) : path_(path), settings_(path, QSettings::IniFormat)
{
}

QString SettingsFile::besideExecutable(const QString &executablePath)
{
    const QFileInfo info(executablePath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
}

int SettingsFile::chip() const
{
    bool ok = false;
    const int tag = plainText(settings_.value(kChipKey)).trimmed().toInt(&ok);
    return ok ? tag : 0;
}

void SettingsFile::setChip(int tag)
{
    write(kChipKey, tag);
}

QString SettingsFile::port() const
{
    const QVariant value = settings_.value(kPortKey);
    return value.isValid() ? plainText(value) : kDefaultPort;
}

void SettingsFile::setPort(const QString &name)
{
    write(kPortKey, name);
}

void SettingsFile::write(const QString &key, const QVariant &value)
{
    // A fresh writer each time: QSettings keeps the first error it met for good, so a
    // shared one would go on reporting a failure after the folder became writable again.
    QSettings writer(path_, QSettings::IniFormat);
    writer.setValue(key, value);
    writer.sync();
    if (writer.status() == QSettings::AccessError)
        throw std::runtime_error(
            str(S::UnableToWrite).replace(QLatin1String("%s"), path_).toStdString());
}
