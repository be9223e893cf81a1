#pragma once

// The connection threads that are alive, counted, with a copy of each one's
// socket: a stopping server wakes those that wait for a request and waits for
// all of them to end before it closes files and unloads libraries that they
// may still be using.

#include <cstddef>

struct LiveConnection;

// Counts a connection whose thread is about to start; null when the socket
// cannot be kept (the connection is then served uncounted, as before).
LiveConnection* ConnectionThreadStarting(int socket);
// The thread's last act: the connection leaves the count.
void ConnectionThreadEnded(LiveConnection* connection);
// The first bytes of a request have been received: the connection is busy
// and is let finish that request.
void ConnectionRequestBegins(LiveConnection* connection);
// The connection is about to wait for its next request; haveBytes when bytes
// of it are already held. Once the server stops, the connection reads only
// what has already arrived, then sees the end of its input.
void ConnectionAwaitsRequest(LiveConnection* connection, bool haveBytes);
// A server starting (again) in this process accepts connections as usual.
void ResetConnectionThreads();
// Ends every idle connection (its input ends), lets busy ones finish the
// request in progress, and waits up to the given seconds for all threads to
// end: the number of threads still alive.
size_t StopConnectionThreads(unsigned seconds);
