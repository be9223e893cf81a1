#pragma once

// The point-in-shape export: a process-wide table of open shape files, each
// with its grid index (built on the spot when missing), shared by every caller.

#include <ctime>
#include <string>

#include "utilities/shapes/ShapeFile.h"

// Distance in kilometres from (lat, lon) to the nearest point of the
// polygon's boundary; 0 for a polygon without edges.
double DistanceToShapeBoundary(const ShapeFileShape& shape, double lat, double lon);

// Takes out of the table and closes every entry that no call uses and that
// was last used more than idleSeconds before now: the number closed.
int CloseIdleShapeFiles(time_t now, int idleSeconds);
// The closer thread: every 30 s closes the entries idle for 60 s; ends when
// it finds the table empty. At most one runs.
extern "C" void* ShapeFileCloserThreadProc(void* argument);
// Starts the closer thread detached: the thread handle's code.
int StartShapeFileCloserThread();

// For tests: the number of grid indexes built by opening, and the number of
// entries in the table.
int ShapeFileGridBuilds();
int ShapeFileTableSize();
