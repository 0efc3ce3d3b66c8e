#pragma once

#include <QSettings>
#include <QString>

// The two settings beside the executable: section "CONFIG", keys "CHIP" and "PORTA".
// Every write goes to disk at once; a write that did not reach the file throws
// std::runtime_error("Unable to write to <path>") for the window's error guard.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);

    // The executable's path with its extension replaced by ".ini".
    static QString besideExecutable(const QString &executablePath);

    QString path() const { return path_; }

    // 0 when missing or not a number; any other number as it stands, in range or not.
    int chip() const;
    void setChip(int tag);

    // "COM1" when missing.
    QString port() const;
    void setPort(const QString &name);

private:
    void write(const QString &key, const QVariant &value);

    QString path_;
    QSettings settings_;
};
