#pragma once
// Condition variable over a POSIX condition, used with the mutex and scoped
// lock of the common library.

#include <pthread.h>

#include "bindings/stanlib/StandInCommon.h"

using stanbinding_standin::QZ_Thread_exception;
using stanbinding_standin::QZMutex;
using stanbinding_standin::QZScopedLock;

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

class QZCondition {
public:
  QZCondition();
  ~QZCondition();
  QZCondition(const QZCondition&) = delete;
  QZCondition& operator=(const QZCondition&) = delete;

  void Signal();
  void Broadcast();
  // Waits with the lock's mutex, which the lock must hold.
  void Wait(QZScopedLock& lock);
  // Waits with a mutex that the caller holds.
  void Wait(QZMutex& mutex);

private:
  pthread_cond_t condition_;
};
