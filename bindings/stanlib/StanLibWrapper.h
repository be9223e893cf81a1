#pragma once
// Run-time binding of the standardiser library libmarrel: its stan* exports are
// looked up by name, in a fixed order, when the library is loaded.

#include "bindings/stanlib/StanFunctions.h"
#include "common/LibraryWrapper.h"

class StanLibWrapper : public LibraryWrapper {
  public:
    // Output format types of stanPut_OutputFormatType.
    static constexpr int OutputFormatType_Fixed = 0;
    static constexpr int OutputFormatType_Delimiter = 1;
    static constexpr int OutputFormatType_XML = 2;
    static constexpr int OutputFormatType_NullDelimFixed = 3;

    // The library "libmarrel.so", found through the loader's search path.
    StanLibWrapper();
    // Another file name or path for the same exports (test doubles, other builds).
    explicit StanLibWrapper(const char* fileName);

    // Binds every export in table order. At the first required export that is
    // missing its name goes into errorText (when given), every pointer is set back
    // to null and the result is false. Optional exports that are missing stay null.
    bool LoadFunctions(char* errorText) override;

    // Number of exports in the table and the name of export i (from 0).
    static int ExportCount();
    static const char* ExportName(int index);
    static bool ExportRequired(int index);

    // Bound exports, in table order; null until LoadFunctions fills them.
    StanCloseProc* stanClose = nullptr;
    StanGetDescriptionProc* stanGet_Description = nullptr;
    StanGetGrammarNameProc* stanGet_GrammarName = nullptr;
    StanGetOutputDelimiterProc* stanGet_OutputDelimiter = nullptr;
    StanPutOutputDelimiterProc* stanPut_OutputDelimiter = nullptr;
    StanGetOutputQualifierProc* stanGet_OutputQualifier = nullptr;
    StanPutOutputQualifierProc* stanPut_OutputQualifier = nullptr;
    StanGetOutputFieldCountProc* stanGet_OutputFieldCount = nullptr;
    StanGetOutputFieldDescriptionProc* stanGetOutputFieldDescription = nullptr;  // optional
    StanGetOutputFieldDescriptionsProc* stanGet_OutputFieldDescriptions = nullptr;
    StanGetOutputFieldNamesProc* stanGet_OutputFieldNames = nullptr;
    StanGetOutputFieldSizesProc* stanGet_OutputFieldSizes = nullptr;
    StanGetOutputFormatTypeProc* stanGet_OutputFormatType = nullptr;
    StanPutOutputFormatTypeProc* stanPut_OutputFormatType = nullptr;
    StanGetSuggestedDividerProc* stanGet_SuggestedDivider = nullptr;
    StanDebugOpenProc* stanDebugOpen = nullptr;  // optional
    StanOpenProc* stanOpen = nullptr;
    StanStanProc* stanStan = nullptr;
    StanStanWProc* stanStanW = nullptr;  // optional
    StanDontKeepLoadedProc* stanDontKeepLoaded = nullptr;
    StanGetDefaultDirectoryProc* stanGet_DefaultDirectory = nullptr;
    StanGetDefaultProcessesProc* stanGet_DefaultProcesses = nullptr;
    StanGetPropertiesProc* stanGet_Properties = nullptr;
    StanPutPropertiesProc* stanPut_Properties = nullptr;
    StanKeepLoadedProc* stanKeepLoaded = nullptr;
    StanPutDefaultDirectoryProc* stanPut_DefaultDirectory = nullptr;
    StanUpdateProc* stanUpdate = nullptr;
    StanUpdateGrammarsProc* stanUpdateGrammars = nullptr;  // optional
    StanGetErrorMessageProc* stanGetErrorMessage = nullptr;
    StanGetPropertyProc* stanGetProperty = nullptr;  // optional
    StanPutPropertyProc* stanPutProperty = nullptr;  // optional

  private:
    void ClearFunctions() override;
};
