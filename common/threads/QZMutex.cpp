#include "common/threads/QZMutex.h"

#include <cstdio>

QZMutex::QZMutex(int options) : bRecursive(false), bInitialised(false), iOptions(options), oMutex() {
    if (!(options & QZMUTEX_DEFER)) Init(0);
}

QZMutex::~QZMutex() {
    Delete();
}

void QZMutex::Init(int options) {
    if (bInitialised) return;
    int effective = iOptions | options;
    bool recursive = (effective & QZMUTEX_RECURSIVE) && !(effective & QZMUTEX_NOT_RECURSIVE);
    Init_(recursive);
    bInitialised = true;
}

void QZMutex::Init_(bool recursive) {
    int rc;
    if (recursive) {
        bRecursive = true;
        pthread_mutexattr_t attr;
        if ((rc = pthread_mutexattr_init(&attr)) != 0) throw QZ_Thread_mutex_init_exception(rc);
        if ((rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE)) != 0 ||
            (rc = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_PRIVATE)) != 0 ||
            (rc = pthread_mutex_init(&oMutex, &attr)) != 0) {
            pthread_mutexattr_destroy(&attr);
            throw QZ_Thread_mutex_init_exception(rc);
        }
        pthread_mutexattr_destroy(&attr);
    } else {
        bRecursive = false;
        if ((rc = pthread_mutex_init(&oMutex, nullptr)) != 0) throw QZ_Thread_mutex_init_exception(rc);
    }
}

void QZMutex::Lock_() {
    int rc = pthread_mutex_lock(&oMutex);
    if (rc != 0) {
        fprintf(stderr, "\npthread_mutex_lock returned %d\n", rc);
        throw QZ_Thread_lock_exception(rc);
    }
}

void QZMutex::Unlock_() {
    int rc = pthread_mutex_unlock(&oMutex);
    if (rc != 0) {
        fprintf(stderr, "\npthread_mutex_unlock returned %d\n", rc);
        throw QZ_Thread_lock_exception(rc);
    }
}

void QZMutex::Delete() {
    if (!bInitialised) return;
    Delete_();
    bInitialised = false;
}

void QZMutex::Delete_() {
    pthread_mutex_destroy(&oMutex);
}

QZScopedLock::QZScopedLock(QZMutex& mutex, bool lockNow) : pMutex(&mutex), bHeld(false) {
    if (lockNow) Lock();
}

QZScopedLock::~QZScopedLock() {
    if (bHeld) {
        bHeld = false;
        try {
            pMutex->Unlock();
        } catch (const QZ_Thread_exception&) {
            // A destructor must not throw; the message is already on standard error.
        }
    }
}

void QZScopedLock::Lock() {
    if (bHeld) throw QZ_Thread_lock_exception(0);
    pMutex->Lock();
    bHeld = true;
}

void QZScopedLock::Unlock() {
    if (!bHeld) throw QZ_Thread_lock_exception(0);
    pMutex->Unlock();
    bHeld = false;
}
