#pragma once
// Run-time binding of the outside record-matching library librarazu: its 37
// qzm* exports are looked up by name, in a fixed order, and all are required.

#include "bindings/matchlib/MatchFunctions.h"
#include "common/LibraryWrapper.h"

class MatchWrapper : public LibraryWrapper {
  public:
    // The library "librarazu.so", found through the loader's search path.
    MatchWrapper();
    // Another file name or path for the same exports.
    explicit MatchWrapper(const char* fileName);

    // Binds every export in table order; at the first one missing its name
    // goes into errorText (when given), every pointer is set back to null and
    // the result is false.
    bool LoadFunctions(char* errorText) override;

    static int ExportCount();
    static const char* ExportName(int index);

    QzmGetMatchIdProc* qzmGetMatchId = nullptr;
    QzmFreeMatchIdProc* qzmFreeMatchId = nullptr;
    QzmReadMatchSpecProc* qzmReadMatchSpec = nullptr;
    QzmBeginMatchProc* qzmBeginMatch = nullptr;
    QzmBeginBlockProc* qzmBeginBlock = nullptr;
    QzmAddRecordProc* qzmAddRecord = nullptr;
    QzmMatchBlockProc* qzmMatchBlock = nullptr;
    QzmGetResultsProc* qzmGetResults = nullptr;
    QzmCompareRecordsProc* qzmCompareRecords = nullptr;
    QzmCompareTwoRecordsProc* qzmCompareTwoRecords = nullptr;
    QzmFreeMatchProc* qzmFreeMatch = nullptr;
    QzmGetLastErrorDescriptionProc* qzmGetLastErrorDescription = nullptr;
    QzmMatchOneRecordProc* qzmMatchOneRecord = nullptr;
    QzmGetOneResultProc* qzmGetOneResult = nullptr;
    QzmCreateProbabilityFileProc* qzmCreateProbabilityFile = nullptr;
    QzmIndexFileProc* qzmIndexFile = nullptr;
    QzmIndexByPrimaryKeyProc* qzmIndexByPrimaryKey = nullptr;
    QzmRunOnePassProc* qzmRunOnePass = nullptr;
    QzmRunFullMatchProc* qzmRunFullMatch = nullptr;
    QzmGetMatchSpecItemProc* qzmGetMatchSpecItem = nullptr;
    QzmSetMatchSpecItemProc* qzmSetMatchSpecItem = nullptr;
    QzmOpenConnectionProc* qzmOpenConnection = nullptr;
    QzmReadARecordProc* qzmReadARecord = nullptr;
    QzmFieldsReadProc* qzmFieldsRead = nullptr;
    QzmCloseConnectionProc* qzmCloseConnection = nullptr;
    QzmMoBeginProc* qzmMoBegin = nullptr;
    QzmMoBeginPassProc* qzmMoBeginPass = nullptr;
    QzmMoAddRecordProc* qzmMoAddRecord = nullptr;
    QzmMoGetResultProc* qzmMoGetResult = nullptr;
    QzmGetPropertiesProc* qzmGetProperties = nullptr;
    QzmSetPropertiesProc* qzmSetProperties = nullptr;
    QzmPromptOleDbConnectionStringProc* qzmPromptOleDbConnectionString = nullptr;
    QzmGetTableNamesProc* qzmGetTableNames = nullptr;
    QzmStandardiseAndWriteProc* qzmStandardiseAndWrite = nullptr;
    QzmMatchOneRecordWProc* qzmMatchOneRecordW = nullptr;
    QzmFieldsReadWProc* qzmFieldsReadW = nullptr;
    QzmStandardiseAndWriteWProc* qzmStandardiseAndWriteW = nullptr;

  private:
    void ClearFunctions() override;
};
