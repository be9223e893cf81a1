#pragma once

// A file open for reading that many threads read at once at random offsets.
// Every positional read of one open file takes and drops a reference on the
// kernel's object of that file; threads reading through one handle bounce
// that counter between their processors. So each reading thread gets a
// handle of its own on its first read, opened through /proc/self/fd so that
// it reaches the very file opened (even when it was renamed or removed since).
// A thread past the slots, or a process that spent its share of handles
// (a quarter of its open-file limit), reads through the shared handle.

#include <atomic>

#include "common/threads/QZNonCopyable.h"

class ThreadHandles : private QZNonCopyable {
  public:
    static constexpr int kSlots = 64;

    ThreadHandles();
    ~ThreadHandles() { Release(); }

    // The handle the file was opened with; the owner keeps and closes it,
    // after Release.
    void Attach(int fd) {
        Release();
        iShared = fd;
    }
    // Closes the threads' handles and forgets the shared one.
    void Release();
    // The calling thread's handle: its own, or the shared one (-1 when none).
    int Fd();

  private:
    int iShared;
    std::atomic<int> aFds[kSlots];
};

// The calling thread's slot, 0 .. ThreadHandles::kSlots - 1, kept until the
// thread ends; -1 when every slot is taken.
int ReaderThreadSlot();
