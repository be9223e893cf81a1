/*
 * Wraps POSIX mutexes and the dynamic loader, and turns their failures into exceptions or error
 * codes. LibraryWrapper::Load opens the library, then lets the derived class bind its functions,
 * and closes the library again if that fails, so a wrapper ends up either fully bound or not
 * loaded.
 */
#include "bindings/stanlib/StandInCommon.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace stanbinding_standin {

QZMutex::QZMutex(int) { pthread_mutex_init(&mutex_, nullptr); }
QZMutex::~QZMutex() { pthread_mutex_destroy(&mutex_); }

void QZMutex::Lock() {
  int rc = pthread_mutex_lock(&mutex_);
  if (rc != 0) {
    fprintf(stderr, "\npthread_mutex_lock returned %d\n", rc);
    throw QZ_Thread_lock_exception(rc);
  }
}

void QZMutex::Unlock() {
  int rc = pthread_mutex_unlock(&mutex_);
  if (rc != 0) {
    fprintf(stderr, "\npthread_mutex_unlock returned %d\n", rc);
    throw QZ_Thread_lock_exception(rc);
  }
}

QZScopedLock::QZScopedLock(QZMutex& mutex, bool lockNow) : mutex_(&mutex) {
  if (lockNow) Lock();
}

QZScopedLock::~QZScopedLock() {
  if (held_) mutex_->Unlock();
}

void QZScopedLock::Lock() {
  // Code 0 marks misuse of this guard, since pthread failures carry a non-zero code.
  if (held_) throw QZ_Thread_lock_exception(0);
  mutex_->Lock();
  // Set after the mutex call, so that the destructor does not unlock a mutex whose locking threw.
  held_ = true;
}

void QZScopedLock::Unlock() {
  if (!held_) throw QZ_Thread_lock_exception(0);
  mutex_->Unlock();
  held_ = false;
}

void* QZDLL::Load(const char* fileName) { return dlopen(fileName, RTLD_LAZY | RTLD_LOCAL); }
void* QZDLL::GetProc(void* handle, const char* name) { return dlsym(handle, name); }
bool QZDLL::Unload(void* handle) { return dlclose(handle) == 0; }

void QZDLL::GetError(char* buffer, size_t size) {
  if (size == 0) return;
  // dlerror clears its message when read, so a second call gives an empty text.
  const char* text = dlerror();
  snprintf(buffer, size, "%s", text ? text : "");
}

LibraryWrapper::LibraryWrapper(const char* fileName) {
  snprintf(fileName_, sizeof fileName_, "%s", fileName ? fileName : "");
}

int LibraryWrapper::Load(char* errorText) {
  if (handle_) return 0;
  handle_ = QZDLL::Load(fileName_);
  if (!handle_) {
    if (errorText) {
      QZDLL::GetError(errorText, 255);
      size_t length = strlen(errorText);
      // Counts the two characters of the separator: a 200-character text and a 20-character name
      // make 222 and are joined.
      if (length + strlen(fileName_) + 2 <= 254) {
        strcat(errorText, ". ");
        strcat(errorText, fileName_);
      }
    }
    return ERR_LIBWRAP_LOADLIBRARY;
  }
  if (LoadFunctions(errorText)) return 0;
  QZDLL::Unload(handle_);
  handle_ = nullptr;
  if (errorText) {
    // LoadFunctions must leave a terminated text here, as the message is appended to it within 256
    // bytes.
    size_t length = strlen(errorText);
    snprintf(errorText + length, 256 - length, " function doesn't exist in %s", fileName_);
  }
  return ERR_LIBWRAP_LOADFUNCTIONS;
}

bool LibraryWrapper::Unload() {
  if (!handle_) return true;
  if (!QZDLL::Unload(handle_)) return false;
  handle_ = nullptr;
  return true;
}

}  // namespace stanbinding_standin
