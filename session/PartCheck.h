#pragma once

struct Plan;
struct PlanSession;

// The connection test, then the chip's signature against the part given with -p. Returns 0
// when the run may go on, else its exit code with the cause said; -F lets a wrong chip by.
// An AT89S51/52 whose lock bits hide its signature passes only when the run `erasesFirst`:
// `hidden` is then set, and the check is for the caller to make again after the erase.
int checkPart(const Plan &plan, PlanSession &session, bool erasesFirst, bool *hidden = nullptr);
