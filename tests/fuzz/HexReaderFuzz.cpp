// Feeds arbitrary text to the HEX reader. Input: three header bytes for the buffer size, one
// for the line length of the rewrite, then the text. The size is 0 to 0x3FF (the low ten bits
// of the first two bytes) unless bit 1 of the third byte asks for the full range, 0 to 0x1FFFF
// (first two bytes, bit 0 of the third).
// Besides the sanitizers' checks, a text that reads without error must come back unchanged
// through the writer: same used map, same bytes, unused ones included.
//
// Small buffers by default, and an oracle that compares whole buffers (one memcmp each) rather
// than byte by byte: with a hook on every compare, a walk over a large buffer cost far more
// than the parsing it was there to check, while the reader and the writer take the same paths
// at any size. Large buffers stay reachable, and are tried when a mutation sets the bit.
#include "files/HexFile.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// A short quarantine keeps freed buffers hot; it still holds many runs' worth of memory.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const qint32 fullSize = qint32(data[0] | data[1] << 8 | (data[2] & 1) << 16);
    const qint32 dataSize = data[2] & 2 ? fullSize : fullSize & 0x3FF;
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
    if (dataSize == 0 || dataSize > 0x10000)
        return 0; // nothing to write, or beyond what the writer expresses

    // The writer rewrites the very buffer the reader filled; touching one entry marks it newer.
    hex.setDataUsed(0, hex.DataUsed(0));
    hex.setHexLineLen(lineLen);
    hex.Update();

    THexFile reread;
    reread.setUnusedBytes(0xFF);
    reread.setText(hex.text());
    reread.setDataSize(dataSize);
    reread.Update(); // throws, and so fails the run, if the writer produced a bad text
    if (reread.usedMap() != hex.usedMap() || reread.dataBuffer() != hex.dataBuffer())
        std::abort();
    return 0;
}
