#pragma once
// Function types of the stan* exports of the standardiser library libmarrel.
// A binding keeps one pointer of each type; the library (and its test doubles)
// can declare its exports with them so that both sides agree on every signature.

extern "C" {

using StanCloseProc = int(int handle);
using StanGetDescriptionProc = int(int handle, char* description);
using StanGetGrammarNameProc = int(int handle, char* name);
using StanGetOutputDelimiterProc = int(int handle, char* delimiter);
using StanPutOutputDelimiterProc = int(int handle, char delimiter);
using StanGetOutputQualifierProc = int(int handle, char* qualifier);
using StanPutOutputQualifierProc = int(int handle, char qualifier);
using StanGetOutputFieldCountProc = int(int handle, int* count);
using StanGetOutputFieldDescriptionProc = int(int handle, int field, char* description, int size);
using StanGetOutputFieldDescriptionsProc = int(int handle, int field, char* description);
using StanGetOutputFieldNamesProc = int(int handle, int field, char* name);
using StanGetOutputFieldSizesProc = int(int handle, int field, int* size);
using StanGetOutputFormatTypeProc = int(int handle, short* type);
using StanPutOutputFormatTypeProc = int(int handle, short type);
using StanGetSuggestedDividerProc = int(int handle, char* divider);
using StanDebugOpenProc = int(const char* grammarName, int openFlag, int debugCode, int debugFlags,
                              int* handle);
using StanOpenProc = int(const char* grammarName, int openFlag, int* handle);
using StanStanProc = int(int handle, const char* input, char* output, int outputSize);
using StanStanWProc = int(int handle, const wchar_t* input, wchar_t* output, int outputSize);
using StanDontKeepLoadedProc = int(const char* grammarName);
using StanGetDefaultDirectoryProc = int(char* directory, int size);
using StanGetDefaultProcessesProc = int(int index, char* name, int size);
using StanGetPropertiesProc = int(const char* name, char* value, int size);
using StanPutPropertiesProc = int(const char* name, const char* value);
using StanKeepLoadedProc = int(const char* grammarName);
using StanPutDefaultDirectoryProc = int(const char* directory);
using StanUpdateProc = int(const char* grammarName);
using StanUpdateGrammarsProc = int(const char* grammarName, int* grammarsRead, int* handlesSwitched);
using StanGetErrorMessageProc = int(int code, char* message);
using StanGetPropertyProc = int(int handle, const char* name, char* value, int size);
using StanPutPropertyProc = int(int handle, const char* name, const char* value);

}  // extern "C"

// The debug code that the batch console passes to stanDebugOpen; the library
// honours the printing debug flags only with this value.
constexpr int kStanDebugCode = 0x51A7D0C5;
