#pragma once

// A counting semaphore private to the process, and the guard that a thread
// keeps on its stack while it holds one unit. Failures of the POSIX calls and
// misuse are thrown, as by the other thread primitives.

#include <semaphore.h>

#include "common/threads/QZNonCopyable.h"
#include "common/threads/QZThreadException.h"

// A semaphore call failed; the number is its errno.
class QZ_Semaphore_exception : public QZ_Thread_exception {
  public:
    explicit QZ_Semaphore_exception(int error) : QZ_Thread_exception(error) {}
    const char* what() const noexcept override { return "QZ_Semaphore_exception"; }
};

// A semaphore used before Init, or initialised twice.
class QZ_Semaphore_use_exception : public QZ_Thread_exception {
  public:
    QZ_Semaphore_use_exception() : QZ_Thread_exception(0) {}
    const char* what() const noexcept override { return "QZ_Semaphore_use_exception"; }
};

// A guard that waits while it holds a unit, or posts one it does not hold.
class QZ_SemaphoreUser_exception : public QZ_Thread_exception {
  public:
    QZ_SemaphoreUser_exception() : QZ_Thread_exception(0) {}
    const char* what() const noexcept override { return "QZ_SemaphoreUser_exception"; }
};

class QZSemaphore : private QZNonCopyable {
  public:
    QZSemaphore() : initialised(false), semaphore() {}
    // Destroys the semaphore when it is still initialised.
    ~QZSemaphore() noexcept(false);

    void Init(int count);
    void Destroy();
    void Post();
    // Not restarted after a signal: the interruption is thrown.
    void Wait();
    bool IsInitialised() const { return initialised; }

  private:
    bool initialised;
    sem_t semaphore;
};

// Holds at most one unit of a semaphore and gives it back when it goes out of scope.
class QZSemaphoreUser : private QZNonCopyable {
  public:
    explicit QZSemaphoreUser(QZSemaphore& s) : semaphore(s), acquired(false) {}
    ~QZSemaphoreUser() noexcept(false) {
        if (acquired) Post();
    }

    void Wait();
    void Post();
    bool Acquired() const { return acquired; }

  private:
    QZSemaphore& semaphore;
    bool acquired;
};
