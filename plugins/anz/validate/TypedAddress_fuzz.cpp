// The typed address before the AU reading: normalised with the built-in
// code tables, then held against a fixed candidate of the free-text search.
// Checks the bound of what is read and that no line break is left.

#include "plugins/anz/validate/TypedAddress.h"

#include "plugins/anz/records/CodeRecs.h"
#include "plugins/anz/records/PafRec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CodeRecs& codes = [] () -> const CodeRecs& {
        static CodeRecs c;
        c.LoadWithDefault();
        return c;
    }();
    static const PafRec& candidate = [] () -> const PafRec& {
        static PafRec r;
        r.Point.StreetNumber1 = 13;
        std::strcpy(r.Point.FlatNumber, "301");
        std::strcpy(r.Group.StreetName, "ABBOTT");
        std::strcpy(r.Locality.LocalityName, "PARRAMATTA");
        r.Locality.Postcode = 2150;
        return r;
    }();
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::string read = NormaliseTypedAddress(typed, codes);
    if (read.size() > kTypedAddressBytes || read.find_first_of("\r\n") != std::string::npos)
        std::abort();
    CandidateFitsTyped(candidate, read);
    CandidateFitsTyped(candidate, typed);
    return 0;
}
