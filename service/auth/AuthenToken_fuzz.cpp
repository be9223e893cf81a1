// Validates the input as a token under a fixed key and server id, and as the
// token of a record sealed from the input's bytes (so that the record reader
// sees every layout, not only what fails the digest).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "service/auth/AuthenToken.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetTokenKey("00112233445566778899aabbccddeeff"), gsServerId = "fuzz", true);
    (void)ready;
    UserInfo user;
    ValidateAuthenToken("10.0.0.1", std::string(reinterpret_cast<const char*>(data), size), user);
    if (size > 0 && size <= 400) {
        std::vector<unsigned char> record(data, data + size);
        while ((record.size() + 20) % 12 != 0) record.push_back(0);
        std::vector<unsigned char> digest = TokenDigest(record);
        record.insert(record.end(), digest.begin(), digest.end());
        ValidateAuthenToken("10.0.0.1", SealTokenRecord(record), user);
    }
    return 0;
}
