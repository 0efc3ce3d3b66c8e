#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

class WindowSeam;

// One memory image held in two forms at once: a byte buffer with a parallel "used" map, and
// the lines of an Intel HEX text. The reader takes 16-bit files and the segment (02) and
// linear (04) address records of larger ones; the writer writes 16-bit files. Update converts from
// whichever form changed last. Errors are std::runtime_error carrying the text the user sees.
class THexFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(THexfileVersion HexfileVersion READ HexfileVersion WRITE setHexfileVersion)
    Q_PROPERTY(qint32 DataSize READ DataSize WRITE setDataSize)
    Q_PROPERTY(bool AutoUpdate READ AutoUpdate WRITE setAutoUpdate)
    Q_PROPERTY(qint32 HexLineLen READ HexLineLen WRITE setHexLineLen)
    Q_PROPERTY(quint8 UnusedBytes READ UnusedBytes WRITE setUnusedBytes)

public:
    enum THexfileVersion : quint8 { hv16Bit = 0, hv32Bit = 1 };
    Q_ENUM(THexfileVersion)

    enum class Pending { None, TextNewer, BufferNewer };

    // window receives the hv32Bit message box; without one the box is not shown.
    explicit THexFile(QObject *owner = nullptr, WindowSeam *window = nullptr);

    THexfileVersion HexfileVersion() const { return version; }
    void setHexfileVersion(THexfileVersion value);
    qint32 DataSize() const { return dataSize; }
    void setDataSize(qint32 value);
    bool AutoUpdate() const { return autoUpdate; }
    void setAutoUpdate(bool value);
    qint32 HexLineLen() const { return hexLineLen; }
    void setHexLineLen(qint32 value);
    quint8 UnusedBytes() const { return unusedBytes; }
    void setUnusedBytes(quint8 value) { unusedBytes = value; }

    quint8 DataBin(qint32 index) const;
    void setDataBin(qint32 index, quint8 value);
    bool DataUsed(qint32 index) const;
    void setDataUsed(qint32 index, bool value);

    void LoadFromFile(const QString &fileName);
    // Writes the current lines, each followed by CR LF; it does not run Update.
    void SaveToFile(const QString &fileName) const;
    void Update();
    void BeginUpdate() { updating = true; }
    void EndUpdate();

    // The text form without files: LoadFromFile's splitting, and SaveToFile's bytes.
    void setText(const QByteArray &text);
    QByteArray text() const;
    const std::vector<QByteArray> &lines() const { return lineList; }
    // Both buffers whole, for callers that copy or compare a whole image.
    const std::vector<quint8> &dataBuffer() const { return data; }
    const std::vector<quint8> &usedMap() const { return used; }

    Pending pendingDirection() const { return pending; }
    qint64 segmentBase() const { return segment; }

private:
    void autoUpdateIfIdle();
    void readLines();
    void writeLines();
    void readLine(const QByteArray &line, int lineNumber, bool &ended);
    [[noreturn]] void failOutside(int lineNumber, qint64 address) const;

    WindowSeam *window;
    THexfileVersion version = hv16Bit;
    qint32 dataSize = 0;
    bool autoUpdate = false;
    qint32 hexLineLen = 16;
    quint8 unusedBytes = 0;
    std::vector<quint8> data;
    std::vector<quint8> used;
    std::vector<QByteArray> lineList;
    Pending pending = Pending::None;
    bool updating = false;
    qint64 segment = 0;
    int badBaseLine = 0; // the segment record whose digits made the base, when they were bad
};
