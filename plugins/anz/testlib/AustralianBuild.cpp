// The build switch of the unit tests: the Australian build.
extern "C" __attribute__((visibility("default"))) const unsigned char gbNz = 0;
