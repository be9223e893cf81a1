// Walks every member and element the reader finds in the input, a few levels
// deep, reading each as every type: nothing is read past the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/json/JsonReader.h"

namespace {

void Walk(const JsonReader& r, int depth) {
    r.Type();
    r.GetString();
    r.GetLong();
    r.GetDouble();
    r.GetBool();
    r.IsInteger();
    r.IsReal();
    if (depth > 4) return;
    for (int i = 0; i < r.ArraySize(); ++i) Walk(r[i], depth + 1);
    std::string name;
    for (int i = 0; i < r.MemberCount(); ++i) {
        Walk(r.MemberAt(i, name), depth + 1);
        r.FindMember(name, true);
        r[name];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    JsonReader reader(text);
    Walk(reader, 0);
    return 0;
}
