#pragma once

// Grammar handles and reference-file ids that requests borrow and give back
// instead of opening and closing their own. A handle is kept under a key that
// names what it was opened on and every setting its opener made, so that a
// borrowed handle answers as a freshly opened one would. A handle that ended
// in a failure is closed, never kept. Handles idle for
// GrammarKeepAliveDuration seconds are closed by an idle closer; with a
// duration below 1 nothing is kept (each borrow opens, each return closes).

#include <functional>
#include <string>

enum class KeptKind { Grammar, Arf };

// One borrowed handle, closed on every way out unless given back with Keep.
class BorrowedHandle {
  public:
    explicit BorrowedHandle(KeptKind kind) : kind(kind) {}
    BorrowedHandle(const BorrowedHandle&) = delete;
    BorrowedHandle& operator=(const BorrowedHandle&) = delete;
    ~BorrowedHandle() { Close(); }
    // A kept handle of the key, else a new one from open (which sets value,
    // may set facts, and answers 0 or its code; a failed open leaves no handle).
    int Borrow(const std::string& key, const std::function<int(int*)>& open);
    // Gives the handle back for the next borrower of the key.
    void Keep();
    // Closes the handle.
    void Close();
    int value = 0;
    // What the opener learnt on opening (a delimiter, a maximum, the names of
    // the fields it answers), kept with the handle.
    int facts[2] = {0, 0};
    std::string notes;

  private:
    // Takes the kept handle at the index of a shard's list (its lock held).
    void Take(void* shard, size_t index);
    KeptKind kind;
    std::string key;
};

// Number of handles kept now (for tests).
int KeptHandleCount();
// Closes every kept handle (before the libraries are unloaded).
void CloseKeptHandles();
