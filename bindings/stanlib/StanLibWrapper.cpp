#include "bindings/stanlib/StanLibWrapper.h"

#include <cstring>

namespace {

// The exports in binding order, with whether the binding fails without them.
const LibraryExport kExports[] = {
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
    int i = 0;
    bool ok =
        BindExport(kExports[i++], stanClose, errorText) && BindExport(kExports[i++], stanGet_Description, errorText) &&
        BindExport(kExports[i++], stanGet_GrammarName, errorText) &&
        BindExport(kExports[i++], stanGet_OutputDelimiter, errorText) &&
        BindExport(kExports[i++], stanPut_OutputDelimiter, errorText) &&
        BindExport(kExports[i++], stanGet_OutputQualifier, errorText) &&
        BindExport(kExports[i++], stanPut_OutputQualifier, errorText) &&
        BindExport(kExports[i++], stanGet_OutputFieldCount, errorText) &&
        BindExport(kExports[i++], stanGetOutputFieldDescription, errorText) &&
        BindExport(kExports[i++], stanGet_OutputFieldDescriptions, errorText) &&
        BindExport(kExports[i++], stanGet_OutputFieldNames, errorText) &&
        BindExport(kExports[i++], stanGet_OutputFieldSizes, errorText) &&
        BindExport(kExports[i++], stanGet_OutputFormatType, errorText) &&
        BindExport(kExports[i++], stanPut_OutputFormatType, errorText) &&
        BindExport(kExports[i++], stanGet_SuggestedDivider, errorText) && BindExport(kExports[i++], stanDebugOpen, errorText) &&
        BindExport(kExports[i++], stanOpen, errorText) && BindExport(kExports[i++], stanStan, errorText) &&
        BindExport(kExports[i++], stanStanW, errorText) && BindExport(kExports[i++], stanDontKeepLoaded, errorText) &&
        BindExport(kExports[i++], stanGet_DefaultDirectory, errorText) &&
        BindExport(kExports[i++], stanGet_DefaultProcesses, errorText) &&
        BindExport(kExports[i++], stanGet_Properties, errorText) && BindExport(kExports[i++], stanPut_Properties, errorText) &&
        BindExport(kExports[i++], stanKeepLoaded, errorText) && BindExport(kExports[i++], stanPut_DefaultDirectory, errorText) &&
        BindExport(kExports[i++], stanUpdate, errorText) && BindExport(kExports[i++], stanUpdateGrammars, errorText) &&
        BindExport(kExports[i++], stanGetErrorMessage, errorText) && BindExport(kExports[i++], stanGetProperty, errorText) &&
        BindExport(kExports[i++], stanPutProperty, errorText);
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
