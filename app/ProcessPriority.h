#pragma once

// Asks for a higher scheduling priority, so that the bit clock's busy-waits are interrupted
// less. Without the right to raise it the process simply runs at its normal priority.
void raiseProcessPriority();
