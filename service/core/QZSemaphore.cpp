/*
 * Wraps a POSIX semaphore so that misuse and failed calls surface as exceptions, with a flag in
 * each class recording whether the semaphore exists or the guard holds a unit.
 */
#include "service/core/QZSemaphore.h"

#include <cerrno>

QZSemaphore::~QZSemaphore() noexcept(false) {
    if (initialised) Destroy();
}

void QZSemaphore::Init(int count) {
    if (initialised) throw QZ_Semaphore_use_exception();
    // A negative count becomes a huge unsigned value, which sem_init refuses with EINVAL.
    if (sem_init(&semaphore, 0, static_cast<unsigned>(count)) != 0) throw QZ_Semaphore_exception(errno);
    initialised = true;
}

void QZSemaphore::Destroy() {
    if (!initialised) throw QZ_Semaphore_use_exception();
    if (sem_destroy(&semaphore) != 0) throw QZ_Semaphore_exception(errno);
    // Cleared only after success, which also permits a new Init.
    initialised = false;
}

void QZSemaphore::Post() {
    if (!initialised) throw QZ_Semaphore_use_exception();
    if (sem_post(&semaphore) != 0) throw QZ_Semaphore_exception(errno);
}

void QZSemaphore::Wait() {
    if (!initialised) throw QZ_Semaphore_use_exception();
    if (sem_wait(&semaphore) != 0) throw QZ_Semaphore_exception(errno);
}

void QZSemaphoreUser::Wait() {
    if (acquired) throw QZ_SemaphoreUser_exception();
    semaphore.Wait();
    // Set only once the wait has returned: if it throws, the guard's destructor has no unit to
    // post.
    acquired = true;
}

void QZSemaphoreUser::Post() {
    if (!acquired) throw QZ_SemaphoreUser_exception();
    semaphore.Post();
    acquired = false;
}
