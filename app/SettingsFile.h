#pragma once

#include <QByteArray>
#include <QString>

// The two settings: section "CONFIG", keys "CHIP" and "PORTA", in a file people also edit by
// hand. Names match without regard to case; a write changes its own key's value and keeps
// every other line of the file as it was. A write that changes nothing leaves the file alone;
// any other goes to disk at once through the file layer, and one that did not reach the file
// throws std::runtime_error("Unable to write to <path>") for the window's error guard, with
// the old file whole. Something at the path that cannot be a settings file (not a regular
// file, or far larger than one) is neither read nor written: problem() says why.
class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);

    // The executable's path with its extension replaced by ".ini".
    static QString besideExecutable(const QString &executablePath);
    // The file an installation puts in its share folder, found from the executable's folder.
    static QString installationMarker(const QString &executablePath);
    // Beside the executable for a build folder or a copy in a folder of its own (a USB stick),
    // when that folder can be written. An installed copy (the marker present), whatever its
    // prefix and whoever runs it, and a copy in a folder it cannot write keep the same file
    // name in configFolder: on its first use there, a file beside the executable is copied
    // in, so the values it holds carry over.
    static QString forExecutable(const QString &executablePath, const QString &configFolder);
    // As above, in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    static QString forExecutable(const QString &executablePath);

    QString path() const { return path_; }
    // Why the file at the path is left alone (read as missing, never written), as the
    // user should be told once; empty when it is a settings file or there is none.
    QString problem() const { return problem_; }

    // 0 when missing or not a number; any other number as it stands, in range or not.
    int chip() const;
    void setChip(int tag);

    // "COM1" when missing.
    QString port() const;
    void setPort(const QString &name);

private:
    QString value(const char *key) const;
    void write(const char *key, const QString &value);

    QString path_;
    QString problem_;
};

// The largest file taken as a settings file: two short keys, and room for comments.
constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;

// The text of an INI file with one key set to value: the key's last line in the section
// (the one a reader takes) gets the new value, a missing key is added at the end of the
// section, a missing section at the end of the file. Every other byte stays as it was.
QByteArray withIniValue(const QByteArray &text, const char *section, const char *key,
                        const QByteArray &value);
