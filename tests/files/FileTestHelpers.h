#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/resource.h>

// Small file helpers shared by the tests of files/, ops/ and zir.

// Files may grow to `bytes` only; a write past it fails with EFBIG, as on a full disk, and
// SIGXFSZ is ignored so the failure comes back as an error instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int);
};

inline void writeTestFile(const QString &name, const QByteArray &data)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

inline QByteArray readTestFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

#ifdef ZIR_FIXTURES
inline QString fixture(const char *name)
{
    return QStringLiteral(ZIR_FIXTURES "/") + QLatin1String(name);
}
#endif

// HEX files made by real toolchains, with the image objcopy or srec_cat makes of each
// (tests/files/fixtures/make-fixtures.sh).
struct ToolchainFixture
{
    const char *hex;
    const char *reference;
};
constexpr ToolchainFixture kToolchainFixtures[] = {
    {"blink8051.ihx", "blink8051.objcopy.bin"},
    {"blink_atmega8.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8_eeprom.hex", "blink_atmega8_eeprom.objcopy.bin"},
    {"blink_atmega8_len1.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8_len7.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8_len32.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8_len255.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8.srec_cat.hex", "blink_atmega8.objcopy.bin"},
    {"blink_atmega8.srec_cat_default.hex", "blink_atmega8.objcopy.bin"},
};

inline QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray out(size, '\0');
    for (char &c : out)
        c = char(random() & 0xFF);
    return out;
}

// The text of the std::runtime_error that f throws, or "<no error>".
template <typename F> std::string errorOf(F &&f)
{
    try {
        f();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "<no error>";
}
