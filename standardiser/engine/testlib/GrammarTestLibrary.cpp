// A grammar library for the engine's tests. Every function takes the request
// text in the buffer and answers in it, as grammar library functions do.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {
std::atomic<int> giInitResult{0};
std::atomic<int> giInitDelay{0};  // milliseconds
std::atomic<bool> gbInitHeld{false};  // TestInit waits while set (a minute at most)
std::atomic<int> giInitCalls{0};
std::atomic<int> giFinalCalls{0};
}  // namespace

extern "C" {

// "N:text" answers text and returns N; any other request is left as it is
// and 0 returned.
int TestCall(char* buffer, int size) {
    char* colon = std::strchr(buffer, ':');
    if (!colon) return 0;
    int result = std::atoi(buffer);
    std::memmove(buffer, colon + 1, std::strlen(colon + 1) + 1);
    buffer[size] = 0;
    return result;
}

// Answers the size it was given.
int TestSize(char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "%d", size);
    return 0;
}

int TestThrow(char*, int) {
    throw std::runtime_error("test");
}

int pafCallPafFromStan(char* buffer, int size) {
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "paf");
    return 0;
}

int TestInit() {
    ++giInitCalls;
    if (giInitDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(giInitDelay.load()));
    for (int i = 0; i < 60000 && gbInitHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return giInitResult;
}

int TestFinal() {
    ++giFinalCalls;
    return 0;
}

int TestInitThrow() {
    throw std::runtime_error("init");
}

int TestFinalThrow() {
    ++giFinalCalls;
    throw std::runtime_error("final");
}

// Control and inspection for the tests.
void TestControlSetInitResult(int result) {
    giInitResult = result;
}
void TestControlSetInitDelay(int milliseconds) {
    giInitDelay = milliseconds;
}
// While held, a read of a grammar that names the library waits in TestInit,
// so that a test chooses when the read ends.
void TestControlHoldInit(int hold) {
    gbInitHeld = hold != 0;
}
int TestControlInitCalls() {
    return giInitCalls;
}
int TestControlFinalCalls() {
    return giFinalCalls;
}
void TestControlReset() {
    giInitResult = 0;
    giInitDelay = 0;
    gbInitHeld = false;
    giInitCalls = 0;
    giFinalCalls = 0;
}
}
