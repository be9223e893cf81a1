#pragma once
// The calling thread's implicit id of the id-less functions.

// 0 with the id (0 when the thread has none and create is false), or a code:
// 6413 locally when the id-less functions' database is not open (an implicit
// id on a database closed since lets go of it and also answers 6413).
int GetImplicitId(int* id, bool create, int openType);
