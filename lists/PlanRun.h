#pragma once

#include "lists/PlanInputs.h"
#include "session/Plan.h"
#include "session/PlanSession.h"

class QTextStream;
struct VerbCall;

// Loads every file the plan writes or compares. Returns 0, or the exit code after saying
// what is wrong; a file that cannot be read throws its own error.
int loadPlanInputs(const Plan &plan, QTextStream &err, PlanInputs &inputs);

// Runs the plan's operations against the chip of one session, in order, with at most one
// erase; returns the exit code of the first that fails, or 0.
int runPlan(const Plan &plan, const PlanInputs &inputs, PlanSession &session);

// zir with an operation list and no verb.
int operationListVerb(const VerbCall &call);
