/*
 * Runs one journal write, turning an IOError into a recorded message and a stop.
 */
#include "sorting/BackgroundRun.h"

#include "util/Errors.h"

namespace velkar {

bool BackgroundRun::storeInJournal(const std::function<void()>& write, QStringList& errors,
                                   bool& stopped) {
    try {
        write();
        return true;
    } catch (const IOError& e) {
        // Only IOError is caught here; any other exception leaves this call.
        errors << e.message();
        stopped = true;
        return false;
    }
}

} // namespace velkar
