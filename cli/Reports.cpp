#include "Reports.h"

#include "ChipSession.h"
#include "ops/OpResult.h"
#include "resources/StringTable.h"

#include <QTextStream>

void reportWriteFailure(QTextStream &err, const QString &status, const OpResult &result)
{
    err << status << '\n';
    reportWriteAddress(err, result);
}

QString writeFailureCause(const QString &status, const OpResult &result)
{
    if (result.mismatches.empty())
        return status;
    return str(S::ZirFailedAt).arg(status, hexAddress(result.mismatches.front().address));
}

void reportWriteAddress(QTextStream &err, const OpResult &result)
{
    if (result.mismatches.empty())
        return;
    const ByteMismatch &at = result.mismatches.front();
    err << str(S::ZirVerifyFailed)
               .arg(hexAddress(at.address), hexByte(at.expected), hexByte(at.actual))
        << '\n';
}

void reportDifferences(QTextStream &stream, const OpResult &result, bool flash)
{
    stream << differenceCount(result) << '\n';
    reportDifferenceLines(stream, result);
    if (looksNotErased(result, flash))
        stream << str(S::ZirNotErasedHint) << '\n';
}

QString differenceCount(const OpResult &result)
{
    return QString::number(result.differences) + QLatin1Char(' ') + str(S::BytesDifferent);
}

void reportDifferenceLines(QTextStream &stream, const OpResult &result)
{
    stream << str(S::ZirDifferencesHeading) << '\n';
    for (const ByteMismatch &m : result.mismatches)
        stream << "0x" << hexAddress(m.address) << "    " << hexByte(m.expected) << "       "
               << hexByte(m.actual) << '\n';
    stream << str(S::ZirBitsReport).arg(result.bitsReadZero).arg(result.bitsReadOne) << '\n';
}

bool looksNotErased(const OpResult &result, bool flash)
{
    // Writing flash only takes bits to 0; a cell that was not erased keeps the 0s it had.
    return flash && result.bitsReadZero > 0 && result.bitsReadOne == 0;
}
