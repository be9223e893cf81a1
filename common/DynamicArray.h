#pragma once

#include <cstddef>

#include "common/threads/QZNonCopyable.h"

// A grow-only scratch buffer. Resize keeps the contents only when the
// capacity already suffices; a larger size gives a fresh block.
template <class T>
class DynamicArray : private QZNonCopyable {
  public:
    DynamicArray() : pData(nullptr), iCapacity(0) {}
    ~DynamicArray() { Clear(); }

    bool Resize(size_t n) {
        if (iCapacity >= n) return true;
        Clear();
        pData = new T[n];
        iCapacity = n;
        return true;
    }

    T* Get() const { return pData; }
    size_t Capacity() const { return iCapacity; }
    T& operator[](size_t i) const { return pData[i]; }

    void Clear() {
        delete[] pData;
        pData = nullptr;
        iCapacity = 0;
    }

  private:
    T* pData;
    size_t iCapacity;
};
