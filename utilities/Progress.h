#pragma once

// Throttle of progress output for long loops (builders, sorts, indexes).

// True, and the interval starts again, when more than 100000 processor clock
// ticks (clock(), 0.1 s of processor time) have passed since it last said true.
bool TimeToShowProgress();
