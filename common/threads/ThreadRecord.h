#pragma once

// A record of type T for each thread, held under a thread key rather than in
// thread-local storage: a library opened at run time keeps no TLS block of its
// own (such a block outlives an unload in the loader's and the leak checker's
// books, and a thread-local with a destructor keeps the library from leaving).
// The key goes with the object; so does the record of the thread that destroys
// it (the thread that unloads the library), while records of threads still
// running then cannot be reached any more. Header-only.

#include <pthread.h>

#include <new>

#include "common/threads/QZNonCopyable.h"

template <class T>
class ThreadRecord : private QZNonCopyable {
  public:
    ThreadRecord() : bMade(pthread_key_create(&oKey, &Destroy) == 0) {}
    ~ThreadRecord() {
        if (!bMade) return;
        delete Peek();
        pthread_setspecific(oKey, nullptr);
        pthread_key_delete(oKey);
        bMade = false;
    }

    // The calling thread's record, null when it has none.
    T* Peek() const { return bMade ? static_cast<T*>(pthread_getspecific(oKey)) : nullptr; }
    // The calling thread's record, made on first use; null without a key or memory.
    T* Get() {
        T* record = Peek();
        if (record || !bMade) return record;
        record = new (std::nothrow) T();
        if (record && pthread_setspecific(oKey, record) != 0) {
            delete record;
            record = nullptr;
        }
        return record;
    }

  private:
    static void Destroy(void* record) { delete static_cast<T*>(record); }

    pthread_key_t oKey;
    bool bMade;
};
