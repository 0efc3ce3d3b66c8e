#pragma once

#include <QString>

class QTextStream;
struct OpResult;

// A write that did not verify: the run's own text, then the address, the byte written and
// the byte read.
void reportWriteFailure(QTextStream &err, const QString &status, const OpResult &result);
// Its cause in one line, "Erro de gravação em 0x005A", and the address line alone.
QString writeFailureCause(const QString &status, const OpResult &result);
void reportWriteAddress(QTextStream &err, const OpResult &result);

// A comparison's differences: how many bytes, the first ten as address, file byte and chip
// byte, the wrong bits each way and, on flash where every wrong bit reads 0, the hint that
// the memory was not erased.
void reportDifferences(QTextStream &stream, const OpResult &result, bool flash);
// Its parts: the count ("12 bytes diferentes"), the lines below it, and whether the hint
// applies.
QString differenceCount(const OpResult &result);
void reportDifferenceLines(QTextStream &stream, const OpResult &result);
bool looksNotErased(const OpResult &result, bool flash);
