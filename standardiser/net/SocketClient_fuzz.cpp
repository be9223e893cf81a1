// Fuzz target of the reading of replies of the line protocol: the input is
// what a server sends; it is read as reply lines into buffers of the sizes the
// clients use, and each line's code is taken as a client takes it.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/testlib/FuzzSupport.h"
#include "standardiser/net/SocketClient.h"
#include "standardiser/net/Sockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 60000) return 0;  // all of it must fit the socket's buffer
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (size > 0 && SocketSendAll(fds[1], data, size) != 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    shutdown(fds[1], SHUT_WR);
    static const size_t sizes[] = {64, 256, 2048, 1024};
    char line[2050];
    char error[256];
    for (int i = 0; i < 100000; ++i) {
        int n = readline_wait(fds[0], line, sizes[i % 4] + 2, error, 1);
        if (n < 0 && errno == EMSGSIZE) continue;
        if (n <= 0) break;
        line[n - 1] = 0;
        int code = 0;
        ParseReplyCode(line, &code);
    }
    close(fds[0]);
    close(fds[1]);
    return 0;
}
