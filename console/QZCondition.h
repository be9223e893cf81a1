#pragma once
// Condition variable used with the mutex and scoped lock of the common library.

#include <condition_variable>

#include "common/threads/QZMutex.h"
#include "common/threads/QZNonCopyable.h"
#include "common/threads/QZThreadException.h"

class QZ_Thread_resource_exception : public QZ_Thread_exception {
  public:
    QZ_Thread_resource_exception() : QZ_Thread_exception(0) {}
    const char* what() const noexcept override { return "QZ_Thread_resource_exception"; }
};

class QZ_Thread_lock_use_exception : public QZ_Thread_exception {
  public:
    QZ_Thread_lock_use_exception() : QZ_Thread_exception(0) {}
    const char* what() const noexcept override { return "QZ_Thread_lock_use_exception"; }
};

class QZCondition : private QZNonCopyable {
  public:
    // Throws QZ_Thread_resource_exception when the condition cannot be made.
    QZCondition();

    void Signal();
    void Broadcast();
    // Waits with the lock's mutex, released while waiting and held again on
    // return; throws QZ_Thread_lock_use_exception when the lock does not hold it.
    void Wait(QZScopedLock& lock);
    // Waits with a mutex that the caller holds.
    void Wait(QZMutex& mutex);

  private:
    // The mutex is reached only through its Lock and Unlock, so the condition
    // keeps its own guard of the wait (condition_variable_any).
    std::condition_variable_any condition_;
};
