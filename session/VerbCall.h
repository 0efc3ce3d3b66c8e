#pragma once

#include <QStringList>

class QTextStream;
struct ZirEnvironment;

// A verb that talks to a chip (or lists the ports), as zir's verb table calls it: the words
// after the verb, options and arguments mixed, and where to write.
struct VerbCall
{
    const char *name;
    const char *synopsis;
    int argumentCount;
    QStringList words;
    QTextStream &out;
    QTextStream &err;
    const ZirEnvironment &environment;
};
