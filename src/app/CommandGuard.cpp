/*
 * Counts overlapping holds and signals busy only on the first acquire and idle only on the last
 * release. A Hold owns one count, and moving it passes that count on by nulling the source. admit
 * and run refuse commands while any count remains.
 */
#include "app/CommandGuard.h"

#include <utility>

namespace velkar {

CommandGuard::Hold::Hold(CommandGuard& guard) : m_guard(&guard) {
    m_guard->acquire();
}

CommandGuard::Hold::Hold(Hold&& other) noexcept : m_guard(std::exchange(other.m_guard, nullptr)) {}

CommandGuard::Hold& CommandGuard::Hold::operator=(Hold&& other) noexcept {
    // A self-move must not release the count it would then go on holding.
    if (this != &other) {
        release();
        m_guard = std::exchange(other.m_guard, nullptr);
    }
    return *this;
}

CommandGuard::Hold::~Hold() {
    release();
}

void CommandGuard::Hold::release() {
    // exchange empties the hold first, so a later release or the destructor does nothing. The
    // QPointer is null once the guard is destroyed, so nothing is released then.
    if (const QPointer<CommandGuard> guard = std::exchange(m_guard, nullptr))
        guard->releaseOne();
}

CommandGuard::CommandGuard(QObject* parent) : QObject(parent) {}

bool CommandGuard::admit() {
    if (!isBusy())
        return true;
    emit refused();
    return false;
}

bool CommandGuard::run(const std::function<void()>& command) {
    if (!admit())
        return false;
    command();
    return true;
}

void CommandGuard::acquire() {
    // The post-increment makes busyChanged(true) fire only on the step from 0 to 1.
    if (m_holds++ == 0)
        emit busyChanged(true);
}

void CommandGuard::releaseOne() {
    if (--m_holds == 0)
        emit busyChanged(false);
}

} // namespace velkar
