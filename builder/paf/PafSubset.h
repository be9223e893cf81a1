#pragma once

// A raw PAF release cut down to one state, written into the current directory.

// 0 after the copies ran (whatever their result), -1 when an output file
// exists already, -6 for a state of four or more characters, -7 when the
// operator stops.
int CreatePafSubset(const char* rawDirectory);
