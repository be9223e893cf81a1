// Fuzz target of the lookup lists: the input is a list file, opened through
// qzuOpenList, searched and extended with values taken from its own lines,
// and written back by the last close.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/testlib/FuzzSupport.h"
#include "utilities/sarvo/LookupLists.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoTestSupport.h"

namespace {

// The answer of an export to the request, in a buffer with room to spare.
std::string Call(int (*f)(char*, int), const std::string& request) {
    return CallSarvo(f, request, (int)request.size() + 63).text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchPath("listfile_fuzz");
    if (!FuzzWriteFile(path, data, size)) return 0;
    std::string handle = Call(qzuOpenList, "File=" + path);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int i = 0; i < 8 && start < text.size(); ++i) {
        size_t end = text.find('\n', start);
        std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        Call(qzuSearchList, handle + "\t" + value + "\tInsertOnNotFound");
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The input as a request of each export, too.
    Call(qzuSearchList, text);
    Call(qzuCloseList, handle + "\tFile=" + path);
    // A list the input opened by its own request is closed again, so that the
    // table does not grow from run to run.
    std::string other = Call(qzuOpenList, text);
    if (!other.empty() && other.find_first_not_of("0123456789") == std::string::npos) Call(qzuCloseList, other);
    unlink(path.c_str());
    return 0;
}
