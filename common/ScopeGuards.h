#pragma once

#include "common/threads/QZNonCopyable.h"

// Free what a pointer variable holds and null the variable.
template <class T>
void delete_and_null(T*& p) {
    if (p) delete p;
    p = nullptr;
}

template <class T>
void delete_array_and_null(T*& p) {
    if (p) delete[] p;
    p = nullptr;
}

// Deletes the object held by a pointer variable when the scope ends, unless
// DontDelete was called (after the owner stored the pointer elsewhere).
template <class P>
class PointerDeleter;

template <class T>
class PointerDeleter<T*> : private QZNonCopyable {
  public:
    explicit PointerDeleter(T*& p) : rPointer(p) {}
    ~PointerDeleter() { delete_and_null(rPointer); }
    void DontDelete() { rPointer = nullptr; }

  private:
    T*& rPointer;
};

// Deletes the array held by a pointer variable when the scope ends.
template <class P>
class ArrayDeleter;

template <class T>
class ArrayDeleter<T*> : private QZNonCopyable {
  public:
    explicit ArrayDeleter(T*& p) : rPointer(p) {}
    ~ArrayDeleter() { delete_array_and_null(rPointer); }

  private:
    T*& rPointer;
};
