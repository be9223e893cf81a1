#include "bindings/matchlib/MatchWrapper.h"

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

// Every export is required.
#define MATCH_ROW(name) {#name, true},
const LibraryExport kExports[] = {MATCH_EXPORTS(MATCH_ROW)};
#undef MATCH_ROW

constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

}  // namespace

MatchWrapper::MatchWrapper() : LibraryWrapper("librarazu.so") {}

MatchWrapper::MatchWrapper(const char* fileName) : LibraryWrapper(fileName) {}

int MatchWrapper::ExportCount() {
    return kExportCount;
}

const char* MatchWrapper::ExportName(int index) {
    return index >= 0 && index < kExportCount ? kExports[index].name : "";
}

bool MatchWrapper::LoadFunctions(char* errorText) {
    int i = 0;
#define MATCH_BIND(name) && BindExport(kExports[i++], name, errorText)
    bool ok = true MATCH_EXPORTS(MATCH_BIND);
#undef MATCH_BIND
    if (!ok) ClearFunctions();
    return ok;
}

void MatchWrapper::ClearFunctions() {
#define MATCH_CLEAR(name) name = nullptr;
    MATCH_EXPORTS(MATCH_CLEAR)
#undef MATCH_CLEAR
}
