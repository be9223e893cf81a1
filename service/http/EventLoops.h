#pragma once

// The kept-alive connections of the plain port on a few event loops: a thread
// each, with an epoll set of its connections and a context of its own. A
// request that has come whole is served on the loop's thread as soon as it
// is read, and its reply sent as far as the socket takes it at once, so that
// a request costs one read and one write and wakes no other thread. A
// connection that needs waiting (a head or body that comes in parts, a reply
// the client is slow to take, a static file, a refusal) is taken over by a
// thread of its own, which serves it from there within the same deadlines.

struct soap;
struct ConnectionState;

// How many loops a server of these settings runs: one for each unit of the
// concurrency bound, at most one for each usable processor; none when the
// server serves one connection at a time or times its requests.
int EventLoopCount();
// Starts the loops over copies of the plain port's master context (set up
// and bound): false when they could not start (connections then get threads).
bool StartEventLoops(struct soap* master, int count);
// True while loops take connections.
bool EventLoopsRunning();
// Hands an accepted connection to a loop (the next in turn): its state holds
// the socket, the peer and its place in the count of connections. False
// when no loop takes it (the caller then serves it otherwise).
bool AdoptConnection(ConnectionState* state);
// Ends the loops once the server no longer accepts connections: each closes
// what it still holds after the request in progress. Waits up to the seconds
// for them to end.
void StopEventLoops(unsigned seconds);
