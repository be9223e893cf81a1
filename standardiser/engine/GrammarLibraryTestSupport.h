#pragma once

// Helpers of the grammar-library and grammar-table tests: the test library
// libgrammartest.so and its control functions.

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <string>

inline const std::string kLibDir = std::string(CORVANE_BINARY_DIR) + "/testlib/grammarlib";
inline const std::string kLib = kLibDir + "/libgrammartest.so";

// The test library's controls, through a handle of our own (the same library
// object as the grammars'). Counters are reset on creation and destruction.
struct TestLibrary {
  void* handle = dlopen(kLib.c_str(), RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  TestLibrary() { Get<void (*)()>("TestControlReset")(); }
  ~TestLibrary() {
    if (!handle) return;
    Get<void (*)()>("TestControlReset")();
    dlclose(handle);
  }
  TestLibrary(const TestLibrary&) = delete;
  TestLibrary& operator=(const TestLibrary&) = delete;
  void SetInitResult(int v) const { Get<void (*)(int)>("TestControlSetInitResult")(v); }
  void SetInitDelay(int ms) const { Get<void (*)(int)>("TestControlSetInitDelay")(ms); }
  void HoldInit(bool hold) const { Get<void (*)(int)>("TestControlHoldInit")(hold ? 1 : 0); }
  int InitCalls() const { return Get<int (*)()>("TestControlInitCalls")(); }
  int FinalCalls() const { return Get<int (*)()>("TestControlFinalCalls")(); }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
