// Converts the input as a project file and as project JSON; the project text
// written must hold no control character but its line feeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/json/JsonValue.h"
#include "service/ui/ProjectConvert.h"

namespace {

void CheckIni(const std::string& ini) {
    for (char c : ini)
        if (c != '\n' && (static_cast<unsigned char>(c) < 32 || c == 127)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string ini, message;
    std::string json = ProjectIniToJson(text);
    if (!json.empty()) {
        JsonDocument document;
        if (!document.Parse(json)) abort();
        if (ProjectJsonToIni(document.value["spec"].ToString(), ini, message)) CheckIni(ini);
    }
    if (ProjectJsonToIni(text, ini, message)) CheckIni(ini);
    return 0;
}
