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

SimStateFile::LoadResult SimStateFile::load(const QString &path, SimChip &chip)
{
    if (!QFileInfo::exists(path))
        return LoadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadResult::Failed;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return LoadResult::Failed;
    return decode(data, chip) ? LoadResult::Loaded : LoadResult::Failed;
}

bool SimStateFile::save(const QString &path, const SimChip &chip)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = encode(chip);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
