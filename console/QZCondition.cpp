#include "console/QZCondition.h"

#include <system_error>

namespace {

// Lets a QZ lock or mutex be released and taken again by the waiting code.
template <class T>
struct Lockable {
    T& target;
    void lock() { target.Lock(); }
    void unlock() { target.Unlock(); }
};

}  // namespace

QZCondition::QZCondition() try : condition_() {
} catch (const std::system_error&) {
    throw QZ_Thread_resource_exception();
}

void QZCondition::Signal() {
    condition_.notify_one();
}

void QZCondition::Broadcast() {
    condition_.notify_all();
}

void QZCondition::Wait(QZScopedLock& lock) {
    Lockable<QZScopedLock> lockable{lock};
    try {
        condition_.wait(lockable);
    } catch (const QZ_Thread_lock_exception& e) {
        // A guard that does not hold its mutex refuses to unlock with error 0.
        if (e.Error() == 0) throw QZ_Thread_lock_use_exception();
        throw;
    }
}

void QZCondition::Wait(QZMutex& mutex) {
    Lockable<QZMutex> lockable{mutex};
    condition_.wait(lockable);
}
