#pragma once

// One instance of T per thread over one POSIX thread-specific key: made on a
// thread's first Get, destroyed by the key's destructor function when that
// thread ends. Failures throw QZ_Thread_specific_exception or
// QZ_Thread_memory_exception.

#include <pthread.h>

#include <cerrno>
#include <new>

#include "common/threads/QZNonCopyable.h"
#include "common/threads/QZThreadException.h"

template <class T>
class QZThreadSpecificData : private QZNonCopyable {
  public:
    typedef void (*Destructor)(void*);

    explicit QZThreadSpecificData(bool initialise = true, Destructor destructor = DefaultTlsDestructor)
        : key(0), destructor(destructor), bKeyCreated(false) {
        if (initialise) Initialise();
    }
    // Values of threads still running are not destroyed.
    ~QZThreadSpecificData() { Finalise(); }

    int Initialise() {
        int rc = pthread_key_create(&key, destructor);
        if (rc != 0) {
            key = 0;
            throw QZ_Thread_specific_exception(rc);
        }
        bKeyCreated = true;
        return 0;
    }

    void Finalise() {
        if (!bKeyCreated) return;
        pthread_key_delete(key);
        key = 0;
        bKeyCreated = false;
    }

    // The calling thread's value, null when it has none; never makes one.
    T* GetIfExists() const { return bKeyCreated ? static_cast<T*>(pthread_getspecific(key)) : nullptr; }

    // The calling thread's value, made on first use; created (when given)
    // tells whether it was made now.
    T* Get(bool* created = nullptr) {
        T* value = GetIfExists();
        if (created) *created = value == nullptr;
        if (value) return value;
        value = new (std::nothrow) T();
        if (!value) throw QZ_Thread_memory_exception(0);
        Set(value);
        return value;
    }

    // Registers value for the calling thread; a previous value is neither
    // destroyed nor returned. On failure the value is destroyed.
    int Set(T* value) {
        int rc = bKeyCreated ? pthread_setspecific(key, value) : EINVAL;
        if (rc != 0) {
            delete value;
            throw QZ_Thread_specific_exception(rc);
        }
        return 0;
    }

    // Destroys the calling thread's value, if any, with the destructor function
    // and leaves the thread without one. A library runs it on unload for the
    // thread that unloads it: deleting the key alone would lose that value.
    void ReleaseOwn() {
        if (!bKeyCreated) return;
        void* value = pthread_getspecific(key);
        if (!value) return;
        pthread_setspecific(key, nullptr);
        if (destructor) destructor(value);
    }

    static void DefaultTlsDestructor(void* value) { delete static_cast<T*>(value); }

  private:
    pthread_key_t key;
    Destructor destructor;
    // A created key may be numbered 0, so its existence is kept apart.
    bool bKeyCreated;
};
