// Feeds arbitrary text to the HEX reader. Input: two bytes of buffer size (0 to 0x1FFFF with
// the low bit of a third), one byte of line length for the rewrite, then the text.
// Besides the sanitizers' checks, a text that reads without error must come back unchanged
// through the writer: same used map, same bytes.
#include "files/HexFile.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

bool sameImage(const THexFile &a, const THexFile &b)
{
    for (qint32 i = 0; i < a.DataSize(); ++i)
        if (a.DataUsed(i) != b.DataUsed(i) || (a.DataUsed(i) && a.DataBin(i) != b.DataBin(i)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const qint32 dataSize = qint32(data[0] | data[1] << 8 | (data[2] & 1) << 16);
    const qint32 lineLen = 1 + data[3] % 255;
    const QByteArray text(reinterpret_cast<const char *>(data + 4), int(size - 4));

    THexFile hex;
    hex.setUnusedBytes(0xFF);
    hex.setText(text);
    hex.setDataSize(dataSize);
    try {
        hex.Update();
    } catch (const std::runtime_error &) {
        return 0; // a rejected text is a fine outcome; only how it is rejected matters
    }
    if (dataSize > 0x10000)
        return 0; // beyond what the writer expresses

    THexFile written;
    written.setDataSize(dataSize);
    for (qint32 i = 0; i < dataSize; ++i) {
        written.setDataBin(i, hex.DataBin(i));
        written.setDataUsed(i, hex.DataUsed(i));
    }
    written.setHexLineLen(lineLen);
    written.Update();

    THexFile reread;
    reread.setText(written.text());
    reread.setDataSize(dataSize);
    reread.Update(); // throws, and so fails the run, if the writer produced a bad text
    if (!sameImage(hex, reread))
        std::abort();
    return 0;
}
