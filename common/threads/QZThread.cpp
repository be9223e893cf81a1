#include "common/threads/QZThread.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

QZThread::~QZThread() {
    if (thread != 0) pthread_detach(thread);
}

int QZThread::CreateNewThread(ThreadProc proc, void* argument) {
    pthread_t id;
    int rc = pthread_create(&id, nullptr, proc, argument);
    if (rc == 0) thread = id;
    return rc;
}

int QZThread::DetachThread() {
    // No thread id to give the system: pthread_detach would take 0 for one.
    if (thread == 0) return ESRCH;
    int rc = pthread_detach(thread);
    thread = 0;
    return rc;
}

int QZThread::JoinThread(void** result) {
    if (thread == 0) return -2;
    int rc = pthread_join(thread, result);
    thread = 0;
    return rc;
}

timespec QZThread::AddMilliseconds(timespec now, int milliseconds) {
    now.tv_sec += milliseconds / 1000;
    now.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
    if (now.tv_nsec >= 1000000000L) {
        now.tv_nsec -= 1000000000L;
        now.tv_sec += 1;
    }
    return now;
}

int QZThread::TimedJoin(void** result, int timeoutMs, bool& timedOut) {
    if (thread == 0) return -2;
    timedOut = false;
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return errno;
    timespec deadline = AddMilliseconds(now, timeoutMs);
    int rc = pthread_timedjoin_np(thread, result, &deadline);
    if (rc == 0) {
        thread = 0;
        return 0;
    }
    if (rc == ETIMEDOUT) {
        timedOut = true;
        return 0;
    }
    return rc;
}

void QZThread::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    usleep((useconds_t)milliseconds * 1000);
}

void QZThread::SleepSeconds(int seconds) {
    if (seconds <= 0) return;
    sleep((unsigned)seconds);
}

void QZThread::CallOnce(pthread_once_t& flag, void (*init)()) {
    pthread_once(&flag, init);
}
