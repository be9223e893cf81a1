#include "console/QZCondition.h"

QZCondition::QZCondition() {
  if (pthread_cond_init(&condition_, nullptr) != 0) throw QZ_Thread_resource_exception();
}

QZCondition::~QZCondition() { pthread_cond_destroy(&condition_); }

void QZCondition::Signal() { pthread_cond_signal(&condition_); }

void QZCondition::Broadcast() { pthread_cond_broadcast(&condition_); }

void QZCondition::Wait(QZScopedLock& lock) {
  if (!lock.IsLocked()) throw QZ_Thread_lock_use_exception();
  Wait(lock.Mutex());
}

void QZCondition::Wait(QZMutex& mutex) { pthread_cond_wait(&condition_, mutex.Native()); }
