#pragma once

#include <exception>

// Exceptions of the thread primitives. The number is the error that the
// failing POSIX call returned (0 for a misused guard).
class QZ_Thread_exception : public std::exception {
  public:
    explicit QZ_Thread_exception(int error) : iError(error) {}
    ~QZ_Thread_exception() override {}

    int Error() const { return iError; }

    int iError;
};

class QZ_Thread_lock_exception : public QZ_Thread_exception {
  public:
    explicit QZ_Thread_lock_exception(int error) : QZ_Thread_exception(error) {}
    const char* what() const noexcept override { return "QZ_Thread_lock_exception"; }
};

class QZ_Thread_mutex_init_exception : public QZ_Thread_exception {
  public:
    explicit QZ_Thread_mutex_init_exception(int error) : QZ_Thread_exception(error) {}
    const char* what() const noexcept override { return "QZ_Thread_mutex_init_exception"; }
};

// A thread-specific key cannot be created, or a value cannot be registered
// for the calling thread (QZThreadSpecificData).
class QZ_Thread_specific_exception : public QZ_Thread_exception {
  public:
    explicit QZ_Thread_specific_exception(int error) : QZ_Thread_exception(error) {}
    const char* what() const noexcept override { return "QZ_Thread_specific_exception"; }
};

// A thread's value cannot be allocated (QZThreadSpecificData); the number is 0.
class QZ_Thread_memory_exception : public QZ_Thread_exception {
  public:
    explicit QZ_Thread_memory_exception(int error) : QZ_Thread_exception(error) {}
    const char* what() const noexcept override { return "QZ_Thread_memory_exception"; }
};
