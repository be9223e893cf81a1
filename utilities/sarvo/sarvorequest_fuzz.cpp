// Fuzz target of the request texts of the libsarvo exports: the input is
// given to each export in a buffer of its own length. DNS queries go to a
// closed port on the loopback, so nothing leaves the machine; boundary counts
// never load libwendle (their initialisation is left out), so they stop at
// their parameter checks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

#include "utilities/sarvo/Dns.h"
#include "utilities/sarvo/SarvoExports.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("CORVANE_CONFIG_FILE", "/nonexistent/corvane.cfg", 1);
    SetDnsServerForTests("127.0.0.1", 9);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)initialised;
    std::string request(reinterpret_cast<const char*>(data), size);
    bool initialise = strncasecmp(request.c_str(), "Initialise", 10) == 0;
    for (int (*f)(char*, int) : {qzuPointInShape, qzuValidateEmail, qzuCountBoundaries}) {
        if (f == qzuCountBoundaries && initialise) continue;
        // The request fills the buffer; its terminator stands at position size.
        std::vector<char> buffer(request.begin(), request.end());
        buffer.push_back(0);
        f(buffer.data(), (int)size);
        // And again in a buffer too small for most answers.
        std::vector<char> small(request.begin(), request.end());
        small.push_back(0);
        f(small.data(), size < 4 ? (int)size : 4);
    }
    return 0;
}
