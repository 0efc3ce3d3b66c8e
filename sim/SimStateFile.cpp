#include "SimStateFile.h"

#include "SimChip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr char kMagic[] = "ZIRSIM1\n";
constexpr int kHashBytes = 32;
constexpr int kConfigBytes = 4; // lock, fuse low, fuse high, user fuses

QByteArray header(const SimChip &chip)
{
    return QByteArray(kMagic) + chip.profile().name + '\n';
}

QByteArray hash(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

} // namespace

QByteArray SimStateFile::encode(const SimChip &chip)
{
    QByteArray data = header(chip);
    data += chip.flash();
    data += chip.eeprom();
    data += char(chip.lockBits());
    data += char(chip.fuseLow());
    data += char(chip.fuseHigh());
    data += char(chip.userFuses());
    data += hash(data);
    return data;
}

bool SimStateFile::decode(const QByteArray &data, SimChip &chip)
{
    const QByteArray head = header(chip);
    const int flashSize = chip.profile().flashSize;
    const int eepromSize = chip.profile().eepromSize;
    const int bodySize = head.size() + flashSize + eepromSize + kConfigBytes;
    if (data.size() != bodySize + kHashBytes || !data.startsWith(head))
        return false;
    const QByteArray body = data.left(bodySize);
    if (hash(body) != data.mid(bodySize))
        return false;
    int at = head.size();
    chip.flash() = body.mid(at, flashSize);
    at += flashSize;
    chip.eeprom() = body.mid(at, eepromSize);
    at += eepromSize;
    chip.setLockBits(quint8(body[at]));
    chip.setFuseLow(quint8(body[at + 1]));
    chip.setFuseHigh(quint8(body[at + 2]));
    chip.setUserFuses(quint8(body[at + 3]));
    // Fuses read from the file are those the chip powers up with.
    chip.reset();
    return true;
}

SimStateFile::LoadResult SimStateFile::load(const QString &path, SimChip &chip, QString *detail)
{
    if (!QFileInfo::exists(path))
        return LoadResult::Missing;
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        if (detail)
            *detail = file.errorString();
        return LoadResult::Unreadable;
    }
    if (decode(data, chip))
        return LoadResult::Loaded;
    // A file that names another chip is worth naming: the user gave the wrong chip or file.
    const QList<QByteArray> lines = data.split('\n');
    if (data.startsWith(kMagic) && lines.size() > 2) {
        const QString other = QString::fromLatin1(lines[1]);
        if (other != QLatin1String(chip.profile().name) && chipModelFromName(other)) {
            if (detail)
                *detail = other;
            return LoadResult::OtherChip;
        }
    }
    return LoadResult::Corrupt;
}

bool SimStateFile::save(const QString &path, const SimChip &chip, QString *error)
{
    QSaveFile file(path);
    const QByteArray data = encode(chip);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
