// Fuzz target of the grammar reader: the input is a grammar file, read and
// compiled (encrypted sections are opened with the built-in key). Inputs that
// name device or process files are passed over: an include of such a file
// could block or never end, which says nothing about the reader.

#include <cstring>

#include "common/testlib/FuzzSupport.h"
#include "standardiser/grammar/Grammar.h"
#include "standardiser/grammar/GrammarReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("/dev") != std::string::npos || text.find("/proc") != std::string::npos ||
        text.find("/sys") != std::string::npos)
        return 0;
    CGrammar grammar;
    GrammarReader reader(grammar);
    int rc = reader.BeginRead(1, 0);
    if (!rc) rc = reader.ReadGrammarText("fuzz.grm", text.data(), text.size());
    if (!rc) reader.EndRead();
    char extra[256];
    reader.GetExtraErrorInfo(extra, sizeof extra);
    return 0;
}
