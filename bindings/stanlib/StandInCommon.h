/*
 * Declares a mutex with its scoped guard, and a base class for libraries opened at run time.
 * QZScopedLock tracks whether it holds its QZMutex, while a class derived from LibraryWrapper
 * supplies LoadFunctions, which Load calls once the library is open.
 */
#pragma once
// Private stand-ins for the common library's run-time loading and locks, used
// until the common library provides LibraryWrapper, QZDLL, QZMutex and
// QZScopedLock. Kept in their own namespace so they never clash with the real ones.

#include <pthread.h>

#include <cstddef>
#include <exception>

namespace stanbinding_standin {

constexpr int ERR_LIBWRAP_LOADLIBRARY = 990;
constexpr int ERR_LIBWRAP_LOADFUNCTIONS = 991;
constexpr int ERR_LIBWRAP_LIBRARYNOTLOADED = 992;

class QZ_Thread_exception : public std::exception {
public:
  explicit QZ_Thread_exception(int error) : error_(error) {}
  int Error() const { return error_; }

private:
  int error_;
};

class QZ_Thread_lock_exception : public QZ_Thread_exception {
public:
  using QZ_Thread_exception::QZ_Thread_exception;
  const char* what() const noexcept override { return "QZ_Thread_lock_exception"; }
};

class QZMutex {
public:
  explicit QZMutex(int options = 0);
  ~QZMutex();
  QZMutex(const QZMutex&) = delete;
  QZMutex& operator=(const QZMutex&) = delete;
  void Lock();
  void Unlock();
  // Locking through this pointer bypasses the held_ flag of QZScopedLock.
  pthread_mutex_t* Native() { return &mutex_; }

private:
  pthread_mutex_t mutex_;
};

class QZScopedLock {
public:
  QZScopedLock(QZMutex& mutex, bool lockNow);
  ~QZScopedLock();
  QZScopedLock(const QZScopedLock&) = delete;
  QZScopedLock& operator=(const QZScopedLock&) = delete;
  void Lock();
  void Unlock();
  bool IsLocked() const { return held_; }
  QZMutex& Mutex() { return *mutex_; }

private:
  // Not owned: the mutex must outlive the guard.
  QZMutex* mutex_;
  // Tells whether this guard holds the mutex, not whether another one does.
  bool held_ = false;
};

struct QZDLL {
  static void* Load(const char* fileName);
  static void* GetProc(void* handle, const char* name);
  static bool Unload(void* handle);
  static void GetError(char* buffer, size_t size);
};

class LibraryWrapper {
public:
  explicit LibraryWrapper(const char* fileName);
  // Called by Load with handle_ already set. Returning false makes Load close the library and
  // append its own words to errorText, which may be null.
  virtual bool LoadFunctions(char* errorText) = 0;
  // Does not close the library; that takes a call to Unload.
  virtual ~LibraryWrapper() = default;
  LibraryWrapper(const LibraryWrapper&) = delete;
  LibraryWrapper& operator=(const LibraryWrapper&) = delete;

  int Load(char* errorText);
  bool Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  const char* FileName() const { return fileName_; }

protected:
  void* handle_ = nullptr;

private:
  // Holds 63 characters and the terminator; longer names are cut.
  char fileName_[64];
};

}  // namespace stanbinding_standin
