// The reading of the socket server's reply lines over any bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "addressfile/WendleRemote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reply(reinterpret_cast<const char*>(data), size);
    reply = reply.c_str();  // a line ends at its first NUL
    int number = -7;
    ParseNumberReply(reply.c_str(), &number);
    for (int limit : {1, 2, 16, 300}) {
        for (int tooSmall : {0, 6406}) {
            char output[301];
            std::memset(output, '#', sizeof output);
            char error[256];
            int rc = ParseTextReply(reply.c_str(), output, limit, error, tooSmall);
            if (rc == 0 && std::memchr(output, 0, static_cast<size_t>(limit)) == nullptr) __builtin_trap();
            if (output[limit] != '#') __builtin_trap();  // nothing past the size
        }
    }
    return 0;
}
