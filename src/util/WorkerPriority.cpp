#include "util/WorkerPriority.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace velkar {

void yieldToWindowThread() {
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux the nice value belongs to the thread named by its id, so this
    // leaves the window thread and every other thread as they are.
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (nice == -1 && errno != 0)
        return;
    // Lowering one's own priority needs no right; a failure changes nothing.
    (void)setpriority(PRIO_PROCESS, thread, qMin(nice + 4, 19));
#endif
}

} // namespace velkar
