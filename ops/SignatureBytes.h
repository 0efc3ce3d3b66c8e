#pragma once

#include <QString>
#include <QtGlobal>

class Link;

// The signature bytes a chip answered with. A chip whose instructions have no signature read
// (AT89S8252, AT89S53) gives none.
struct SignatureBytes
{
    int count = 0;
    quint8 bytes[3] = {};

    QString hex() const; // "1E 93 07"
};

// A chip known by its signature. The ATmega8 entry of the chip table serves all three
// ATmega8 variants.
struct KnownChip
{
    quint8 bytes[3];
    const char *name;
    const char *commandLineName;
    bool codePages; // the flash has the 256-byte page modes (AT89S51, AT89S52)
};

// Reads all the signature bytes of the state's target code. The chip must be in programming
// mode, its answer checked.
SignatureBytes readSignatureBytes(Link &link);

// nullptr for a signature no known chip has.
const KnownChip *chipBySignature(const SignatureBytes &signature);
