#pragma once

// A handle on one POSIX thread, with the sleeping and once-only routines that
// threaded code needs. The operations report the POSIX results as they come
// and never throw. A handle belongs to one owner thread.

#include <pthread.h>

#include "common/threads/QZNonCopyable.h"

class QZThread : private QZNonCopyable {
  public:
    typedef void* (*ThreadProc)(void*);

    QZThread() : thread(0) {}
    // Detaches a thread still held; never waits for it.
    ~QZThread();

    // Starts a thread with default attributes and holds it: the
    // pthread_create result, 0 when started. A failure keeps the id held before.
    int CreateNewThread(ThreadProc proc, void* argument);
    // Detaches the held thread and forgets it, whatever the result; ESRCH
    // when no thread is held.
    int DetachThread();
    // Waits for the thread to end and forgets it: -2 when none is held.
    int JoinThread(void** result);
    // Waits at most timeoutMs milliseconds: -2 when none is held, the system
    // error number when the clock cannot be read, 0 when joined (thread
    // forgotten) or timed out (timedOut set, thread kept); other join errors
    // unchanged with the thread kept.
    int TimedJoin(void** result, int timeoutMs, bool& timedOut);
    bool HoldsThread() const { return thread != 0; }

    static void Sleep(int milliseconds);
    static void SleepSeconds(int seconds);
    // Runs init exactly once per process for the flag; later callers wait
    // until the first run has finished.
    static void CallOnce(pthread_once_t& flag, void (*init)());

    // The deadline of TimedJoin: now plus the time-out, nanoseconds kept below
    // one second.
    static timespec AddMilliseconds(timespec now, int milliseconds);

  private:
    pthread_t thread;
};
