#pragma once

// The connection threads that are alive, counted, with each one's socket: a
// stopping server wakes those that wait for a request and waits for all of
// them to end before it closes files and unloads libraries that they may
// still be using. The count also bounds the connections open at once.

#include <cstddef>

struct LiveConnection;

// Counts a connection whose thread is about to start; null when as many
// connections as the bound are open already (the connection is refused).
LiveConnection* ConnectionThreadStarting(int socket, size_t bound);
// The connection's socket is about to be closed: a stop no longer touches
// the number, which may soon name another connection's socket.
void ConnectionSocketClosing(LiveConnection* connection);
// The thread's last act: the connection leaves the count.
void ConnectionThreadEnded(LiveConnection* connection);
// The first bytes of a request have been received: the connection is busy
// and is let finish that request.
void ConnectionRequestBegins(LiveConnection* connection);
// The connection is about to wait for its next request; haveBytes when bytes
// of it are already held. Once the server stops, the connection reads only
// what has already arrived, then sees the end of its input.
void ConnectionAwaitsRequest(LiveConnection* connection, bool haveBytes);
// True once the server stops: a request still on its way in is given only a
// few seconds more.
bool ConnectionsStopping();
// A server starting (again) in this process accepts connections as usual.
void ResetConnectionThreads();
// Ends every idle connection (its input ends), lets busy ones finish the
// request in progress, and waits up to the given seconds for all threads to
// end: the number of threads still alive.
size_t StopConnectionThreads(unsigned seconds);

// Raises the soft limit of open descriptors to the hard limit (once), and
// gives the bound of open connections: MaxConnections when set, else 2048
// held to the descriptor limit less room for the service's own files.
size_t ConnectionBound();
