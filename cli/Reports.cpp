#include "Reports.h"

#include "ChipSession.h"
#include "ops/OpResult.h"
#include "resources/StringTable.h"

#include <QTextStream>

void reportWriteFailure(QTextStream &err, const QString &status, const OpResult &result)
{
    err << status << '\n';
    if (result.mismatches.empty())
        return;
    const ByteMismatch &at = result.mismatches.front();
    err << str(S::ZirVerifyFailed)
               .arg(hexAddress(at.address), hexByte(at.expected), hexByte(at.actual))
        << '\n';
}

void reportDifferences(QTextStream &stream, const OpResult &result, bool flash)
{
    stream << result.differences << ' ' << str(S::BytesDifferent) << '\n'
           << str(S::ZirDifferencesHeading) << '\n';
    for (const ByteMismatch &m : result.mismatches)
        stream << "0x" << hexAddress(m.address) << "    " << hexByte(m.expected) << "       "
               << hexByte(m.actual) << '\n';
    stream << str(S::ZirBitsReport).arg(result.bitsReadZero).arg(result.bitsReadOne) << '\n';
    // Writing flash only takes bits to 0; a cell that was not erased keeps the 0s it had.
    if (flash && result.bitsReadZero > 0 && result.bitsReadOne == 0)
        stream << str(S::ZirNotErasedHint) << '\n';
}
