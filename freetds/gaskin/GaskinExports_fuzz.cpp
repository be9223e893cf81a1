// Fuzz target: the argument texts of the ftds* exports. Each input is a few
// calls: an export, a buffer size and a text. A login never leaves the
// machine: its server field is replaced by a closed loopback port.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"

extern "C" {
int ftdsGetHandle(char* buffer, int size);
int ftdsOpenConnection(char* buffer, int size);
int ftdsExecuteCommand(char* buffer, int size);
int ftdsGetNextRow(char* buffer, int size);
int ftdsGetFieldValue(char* buffer, int size);
int ftdsCloseConnection(char* buffer, int size);
int ftdsReleaseHandle(char* buffer, int size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Export = int (*)(char*, int);
    static const Export exports[] = {ftdsGetHandle,     ftdsOpenConnection,  ftdsExecuteCommand, ftdsGetNextRow,
                                     ftdsGetFieldValue, ftdsCloseConnection, ftdsReleaseHandle};
    FuzzInput in{data, size};
    int handles = 0;
    for (int call = 0; call < 16 && in.n > 0; ++call) {
        unsigned which = in.Byte() % 7;
        int bufferSize = (int)in.Byte() - 16;  // -16 .. 239
        std::string text = in.Take(in.Byte());
        if (which == 1) {
            // user, password, server, database: the server goes nowhere.
            std::vector<size_t> tabs;
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\t') tabs.push_back(i);
            if (tabs.size() >= 3) {
                size_t from = tabs[tabs.size() >= 4 ? tabs.size() - 3 : 1] + 1;
                size_t to = text.find('\t', from);
                text.replace(from, to - from, "127.0.0.1:1");
            }
        }
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        if (bufferSize > 0 && (size_t)bufferSize > buffer.size()) buffer.resize((size_t)bufferSize, 0);
        char* p = bufferSize < 0 ? nullptr : buffer.data();
        int rc = exports[which](p, bufferSize < 0 ? 0 : std::min(bufferSize, (int)buffer.size()));
        if (which == 0 && rc == 0) ++handles;
    }
    for (int h = 1; h <= handles; ++h) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", h);
        ftdsReleaseHandle(text, sizeof text);
    }
    return 0;
}
