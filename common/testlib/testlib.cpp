// A tiny shared library that the run-time loading tests open and bind.

extern "C" {

__attribute__((visibility("default"))) int qztestAdd(int a, int b) {
    return a + b;
}

__attribute__((visibility("default"))) const char* qztestName() {
    return "common test library";
}
}
