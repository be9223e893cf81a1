#include "bindings/stanlib/StanLibWrapper.h"

#include <cstring>

namespace {

struct ExportRow {
    const char* name;
    bool required;
};

// The exports in binding order, with whether the binding fails without them.
const ExportRow kExports[] = {
    {"stanClose", true},
    {"stanGet_Description", true},
    {"stanGet_GrammarName", true},
    {"stanGet_OutputDelimiter", true},
    {"stanPut_OutputDelimiter", true},
    {"stanGet_OutputQualifier", true},
    {"stanPut_OutputQualifier", true},
    {"stanGet_OutputFieldCount", true},
    {"stanGetOutputFieldDescription", false},
    {"stanGet_OutputFieldDescriptions", true},
    {"stanGet_OutputFieldNames", true},
    {"stanGet_OutputFieldSizes", true},
    {"stanGet_OutputFormatType", true},
    {"stanPut_OutputFormatType", true},
    {"stanGet_SuggestedDivider", true},
    {"stanDebugOpen", false},
    {"stanOpen", true},
    {"stanStan", true},
    {"stanStanW", false},
    {"stanDontKeepLoaded", true},
    {"stanGet_DefaultDirectory", true},
    {"stanGet_DefaultProcesses", true},
    {"stanGet_Properties", true},
    {"stanPut_Properties", true},
    {"stanKeepLoaded", true},
    {"stanPut_DefaultDirectory", true},
    {"stanUpdate", true},
    {"stanUpdateGrammars", false},
    {"stanGetErrorMessage", true},
    {"stanGetProperty", false},
    {"stanPutProperty", false},
};

constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

// Looks up one export of the table row `index` into `slot`; false when a
// required export is missing (its name then goes into errorText).
template <class F>
bool Bind(void* library, int index, F*& slot, char* errorText) {
    void* address = QZDLL::GetProc(library, kExports[index].name);
    slot = reinterpret_cast<F*>(address);
    if (!address && kExports[index].required) {
        if (errorText) strcpy(errorText, kExports[index].name);
        return false;
    }
    return true;
}

}  // namespace

StanLibWrapper::StanLibWrapper() : LibraryWrapper("libmarrel.so") {}

StanLibWrapper::StanLibWrapper(const char* fileName) : LibraryWrapper(fileName) {}

int StanLibWrapper::ExportCount() {
    return kExportCount;
}

const char* StanLibWrapper::ExportName(int index) {
    return index >= 0 && index < kExportCount ? kExports[index].name : "";
}

bool StanLibWrapper::ExportRequired(int index) {
    return index >= 0 && index < kExportCount && kExports[index].required;
}

bool StanLibWrapper::LoadFunctions(char* errorText) {
    void* lib = pHandle;
    int i = 0;
    bool ok =
        Bind(lib, i++, stanClose, errorText) && Bind(lib, i++, stanGet_Description, errorText) &&
        Bind(lib, i++, stanGet_GrammarName, errorText) &&
        Bind(lib, i++, stanGet_OutputDelimiter, errorText) &&
        Bind(lib, i++, stanPut_OutputDelimiter, errorText) &&
        Bind(lib, i++, stanGet_OutputQualifier, errorText) &&
        Bind(lib, i++, stanPut_OutputQualifier, errorText) &&
        Bind(lib, i++, stanGet_OutputFieldCount, errorText) &&
        Bind(lib, i++, stanGetOutputFieldDescription, errorText) &&
        Bind(lib, i++, stanGet_OutputFieldDescriptions, errorText) &&
        Bind(lib, i++, stanGet_OutputFieldNames, errorText) &&
        Bind(lib, i++, stanGet_OutputFieldSizes, errorText) &&
        Bind(lib, i++, stanGet_OutputFormatType, errorText) &&
        Bind(lib, i++, stanPut_OutputFormatType, errorText) &&
        Bind(lib, i++, stanGet_SuggestedDivider, errorText) && Bind(lib, i++, stanDebugOpen, errorText) &&
        Bind(lib, i++, stanOpen, errorText) && Bind(lib, i++, stanStan, errorText) &&
        Bind(lib, i++, stanStanW, errorText) && Bind(lib, i++, stanDontKeepLoaded, errorText) &&
        Bind(lib, i++, stanGet_DefaultDirectory, errorText) &&
        Bind(lib, i++, stanGet_DefaultProcesses, errorText) &&
        Bind(lib, i++, stanGet_Properties, errorText) && Bind(lib, i++, stanPut_Properties, errorText) &&
        Bind(lib, i++, stanKeepLoaded, errorText) && Bind(lib, i++, stanPut_DefaultDirectory, errorText) &&
        Bind(lib, i++, stanUpdate, errorText) && Bind(lib, i++, stanUpdateGrammars, errorText) &&
        Bind(lib, i++, stanGetErrorMessage, errorText) && Bind(lib, i++, stanGetProperty, errorText) &&
        Bind(lib, i++, stanPutProperty, errorText);
    if (!ok) ClearFunctions();
    return ok;
}

void StanLibWrapper::ClearFunctions() {
    stanClose = nullptr;
    stanGet_Description = nullptr;
    stanGet_GrammarName = nullptr;
    stanGet_OutputDelimiter = nullptr;
    stanPut_OutputDelimiter = nullptr;
    stanGet_OutputQualifier = nullptr;
    stanPut_OutputQualifier = nullptr;
    stanGet_OutputFieldCount = nullptr;
    stanGetOutputFieldDescription = nullptr;
    stanGet_OutputFieldDescriptions = nullptr;
    stanGet_OutputFieldNames = nullptr;
    stanGet_OutputFieldSizes = nullptr;
    stanGet_OutputFormatType = nullptr;
    stanPut_OutputFormatType = nullptr;
    stanGet_SuggestedDivider = nullptr;
    stanDebugOpen = nullptr;
    stanOpen = nullptr;
    stanStan = nullptr;
    stanStanW = nullptr;
    stanDontKeepLoaded = nullptr;
    stanGet_DefaultDirectory = nullptr;
    stanGet_DefaultProcesses = nullptr;
    stanGet_Properties = nullptr;
    stanPut_Properties = nullptr;
    stanKeepLoaded = nullptr;
    stanPut_DefaultDirectory = nullptr;
    stanUpdate = nullptr;
    stanUpdateGrammars = nullptr;
    stanGetErrorMessage = nullptr;
    stanGetProperty = nullptr;
    stanPutProperty = nullptr;
}
