#include "ProcessPriority.h"

#include <sys/resource.h>

void raiseProcessPriority()
{
    constexpr int kHighPriorityNice = -10;
    (void)setpriority(PRIO_PROCESS, 0, kHighPriorityNice);
}
