#include "SignatureBytes.h"

#include "LinkDiagnosis.h"
#include "link/Link.h"
#include "link/ProgrammingState.h"

#include <iterator>

namespace {

constexpr KnownChip kKnownChips[] = {
    {{0x1E, 0x51, 0x06}, "AT89S51", "s51", true},
    {{0x1E, 0x52, 0x06}, "AT89S52", "s52", true},
    {{0x1E, 0x73, 0xFF}, "AT89S8253", "s8253", false},
    {{0x1E, 0x93, 0x07}, "ATmega8", "atmega8", false},
    {{0x1E, 0x93, 0x06}, "ATmega8515", "atmega8", false},
    {{0x1E, 0x93, 0x08}, "ATmega8535", "atmega8", false},
};

// The byte of the signature instruction that carries the byte's index, by target code; 0
// where there is no signature read. The AT89S8253 adds it to the 30H it starts from.
constexpr int kIndexByte[] = {0, 0, 0, 1, 2, 2, 2, 2};

} // namespace

QString SignatureBytes::hex() const
{
    return bytesText(bytes, count);
}

SignatureBytes readSignatureBytes(Link &link)
{
    SignatureBytes signature;
    const int code = link.state().targetCode;
    if (code < 0 || code >= int(std::size(kIndexByte)) || kIndexByte[code] == 0)
        return signature;
    Instruction read = instructionsFor(code).signature;
    ByteRule &index = read.bytes[kIndexByte[code]];
    const quint8 first = index.base;
    for (; signature.count < 3; ++signature.count) {
        index.base = quint8(first + signature.count);
        signature.bytes[signature.count] = link.sendInstruction(read);
    }
    return signature;
}

const KnownChip *chipBySignature(const SignatureBytes &signature)
{
    if (signature.count != 3)
        return nullptr;
    for (const KnownChip &chip : kKnownChips) {
        if (std::equal(std::begin(chip.bytes), std::end(chip.bytes), signature.bytes))
            return &chip;
    }
    return nullptr;
}
