#include "bindings/matchlib/MatchWrapper.h"

#include <cstring>

// The exports in binding order.
#define MATCH_EXPORTS(X)                                                                                      \
    X(qzmGetMatchId)                                                                                          \
    X(qzmFreeMatchId)                                                                                         \
    X(qzmReadMatchSpec)                                                                                       \
    X(qzmBeginMatch)                                                                                          \
    X(qzmBeginBlock)                                                                                          \
    X(qzmAddRecord)                                                                                           \
    X(qzmMatchBlock)                                                                                          \
    X(qzmGetResults)                                                                                          \
    X(qzmCompareRecords)                                                                                      \
    X(qzmCompareTwoRecords)                                                                                   \
    X(qzmFreeMatch)                                                                                           \
    X(qzmGetLastErrorDescription)                                                                             \
    X(qzmMatchOneRecord)                                                                                      \
    X(qzmGetOneResult)                                                                                        \
    X(qzmCreateProbabilityFile)                                                                               \
    X(qzmIndexFile)                                                                                           \
    X(qzmIndexByPrimaryKey)                                                                                   \
    X(qzmRunOnePass)                                                                                          \
    X(qzmRunFullMatch)                                                                                        \
    X(qzmGetMatchSpecItem)                                                                                    \
    X(qzmSetMatchSpecItem)                                                                                    \
    X(qzmOpenConnection)                                                                                      \
    X(qzmReadARecord)                                                                                         \
    X(qzmFieldsRead)                                                                                          \
    X(qzmCloseConnection)                                                                                     \
    X(qzmMoBegin)                                                                                             \
    X(qzmMoBeginPass)                                                                                         \
    X(qzmMoAddRecord)                                                                                         \
    X(qzmMoGetResult)                                                                                         \
    X(qzmGetProperties)                                                                                       \
    X(qzmSetProperties)                                                                                       \
    X(qzmPromptOleDbConnectionString)                                                                         \
    X(qzmGetTableNames)                                                                                       \
    X(qzmStandardiseAndWrite)                                                                                 \
    X(qzmMatchOneRecordW)                                                                                     \
    X(qzmFieldsReadW)                                                                                         \
    X(qzmStandardiseAndWriteW)

namespace {

#define MATCH_NAME(name) #name,
const char* const kExports[] = {MATCH_EXPORTS(MATCH_NAME)};
#undef MATCH_NAME

constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

template <class F>
bool Bind(void* library, const char* name, F*& slot, char* errorText) {
    void* address = QZDLL::GetProc(library, name);
    slot = reinterpret_cast<F*>(address);
    if (!address && errorText) std::strcpy(errorText, name);
    return address != nullptr;
}

}  // namespace

MatchWrapper::MatchWrapper() : LibraryWrapper("librarazu.so") {}

MatchWrapper::MatchWrapper(const char* fileName) : LibraryWrapper(fileName) {}

int MatchWrapper::ExportCount() {
    return kExportCount;
}

const char* MatchWrapper::ExportName(int index) {
    return index >= 0 && index < kExportCount ? kExports[index] : "";
}

bool MatchWrapper::LoadFunctions(char* errorText) {
#define MATCH_BIND(name)                              \
    if (!Bind(pHandle, #name, name, errorText)) {     \
        ClearFunctions();                             \
        return false;                                 \
    }
    MATCH_EXPORTS(MATCH_BIND)
#undef MATCH_BIND
    return true;
}

void MatchWrapper::ClearFunctions() {
#define MATCH_CLEAR(name) name = nullptr;
    MATCH_EXPORTS(MATCH_CLEAR)
#undef MATCH_CLEAR
}
