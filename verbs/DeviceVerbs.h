#pragma once

#include "session/VerbCall.h"

int testVerb(const VerbCall &call);
int eraseVerb(const VerbCall &call);
int programVerb(const VerbCall &call);
int readVerb(const VerbCall &call);
int compareVerb(const VerbCall &call);
int lockVerb(const VerbCall &call);
int fuseVerb(const VerbCall &call);
int portsVerb(const VerbCall &call);
