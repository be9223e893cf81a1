#pragma once

#include <cstddef>
#include <functional>

// work(thread, from, to) over the items [0, count) in chunks of `chunk` items,
// which the threads take in turn as they finish. At most `threads` threads
// work, the calling one (thread 0) among them, and never more than there are
// chunks. A thread that cannot be started leaves its share to those running:
// the work is done whole either way, thread numbers stay below `threads`.
void ShareWork(size_t threads, size_t count, size_t chunk,
               const std::function<void(size_t thread, size_t from, size_t to)>& work);
