#pragma once

#include <pthread.h>

#include "common/threads/QZNonCopyable.h"
#include "common/threads/QZThreadException.h"

// Option flags of QZMutex.
enum {
    QZMUTEX_DEFER = 1,         // the owner calls Init before first use
    QZMUTEX_RECURSIVE = 2,     // the same thread may lock again
    QZMUTEX_NOT_RECURSIVE = 4  // wins over QZMUTEX_RECURSIVE
};

// A POSIX mutex. Failures of the POSIX calls are thrown as
// QZ_Thread_exception-derived exceptions, never returned.
class QZMutex : private QZNonCopyable {
  public:
    explicit QZMutex(int options = 0);
    ~QZMutex();

    void Init(int options);
    bool IsInitialised() const { return bInitialised; }
    bool IsRecursive() const { return bRecursive; }
    void Lock() { Lock_(); }
    void Unlock() { Unlock_(); }
    void Delete();

  private:
    void Init_(bool recursive);
    void Lock_();
    void Unlock_();
    void Delete_();

    bool bRecursive;
    bool bInitialised;
    int iOptions;
    pthread_mutex_t oMutex;
};

// Takes a mutex and gives it back on every way out of a block.
class QZScopedLock : private QZNonCopyable {
  public:
    QZScopedLock(QZMutex& mutex, bool lockNow);
    ~QZScopedLock();

    void Lock();
    void Unlock();

  private:
    QZMutex* pMutex;
    bool bHeld;
};
