#include "bindings/paflib/PafLibWrapper.h"

#include <cstring>

namespace {

const LibraryExport kExports[] = {
#define PAF_LIB_ROW(name, required) {#name, required},
    PAF_LIB_EXPORTS(PAF_LIB_ROW)
#undef PAF_LIB_ROW
};

constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

}  // namespace

PafLibWrapper::PafLibWrapper() : LibraryWrapper("libwendle.so") {}

PafLibWrapper::PafLibWrapper(const char* fileName) : LibraryWrapper(fileName) {}

int PafLibWrapper::ExportCount() {
    return kExportCount;
}

const char* PafLibWrapper::ExportName(int index) {
    return index >= 0 && index < kExportCount ? kExports[index].name : "";
}

bool PafLibWrapper::ExportRequired(int index) {
    return index >= 0 && index < kExportCount && kExports[index].required;
}

bool PafLibWrapper::LoadFunctions(char* errorText) {
    int i = 0;
#define PAF_LIB_BIND(name, required) && BindExport(kExports[i++], name, errorText)
    bool ok = true PAF_LIB_EXPORTS(PAF_LIB_BIND);
#undef PAF_LIB_BIND
    if (!ok) ClearFunctions();
    return ok;
}

void PafLibWrapper::ClearFunctions() {
#define PAF_LIB_CLEAR(name, required) name = nullptr;
    PAF_LIB_EXPORTS(PAF_LIB_CLEAR)
#undef PAF_LIB_CLEAR
}
