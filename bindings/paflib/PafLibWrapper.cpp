#include "bindings/paflib/PafLibWrapper.h"

#include <cstring>

namespace {

struct ExportRow {
    const char* name;
    bool required;
};

const ExportRow kExports[] = {
#define PAF_LIB_ROW(name, required) {#name, required},
    PAF_LIB_EXPORTS(PAF_LIB_ROW)
#undef PAF_LIB_ROW
};

constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

// Looks up the export of table row `index` into `slot`; false when a required
// export is missing (its name then goes into errorText).
template <class F>
bool Bind(void* library, int index, F*& slot, char* errorText) {
    void* address = QZDLL::GetProc(library, kExports[index].name);
    slot = reinterpret_cast<F*>(address);
    if (!address && kExports[index].required) {
        if (errorText) std::strcpy(errorText, kExports[index].name);
        return false;
    }
    return true;
}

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
    void* lib = pHandle;
    int i = 0;
#define PAF_LIB_BIND(name, required) && Bind(lib, i++, name, errorText)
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
