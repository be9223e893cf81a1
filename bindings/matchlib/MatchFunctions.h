#pragma once
// Function types of the qzm* exports of the outside record-matching library
// librarazu. The binding keeps one pointer of each type; the stand-in declares
// its exports with them so that both sides agree on every signature.
//
// Every function answers an int code, 0 for success. Ids are the match ids
// that qzmGetMatchId hands out. Output buffers belong to the caller; where a
// size is passed the library writes at most that many bytes (or characters),
// the NUL included. The unsized outputs hold 128 bytes (the texts of
// qzmGetResults and qzmMoGetResult) or 256 bytes (the key of qzmGetOneResult).

extern "C" {

// Progress of the long runs: the library calls it with a count now and then;
// the context is passed back unchanged. Both may be null.
using QzmProgressProc = void(int count, void* context);

using QzmGetMatchIdProc = int(int* id);
using QzmFreeMatchIdProc = int(int id);
using QzmReadMatchSpecProc = int(int id, const char* specification);
using QzmBeginMatchProc = int(int id, int number);
using QzmBeginBlockProc = int(int id);
using QzmAddRecordProc = int(int id, const char* record, int number);
using QzmMatchBlockProc = int(int id);
using QzmGetResultsProc = int(int id, char* text1, char* text2, double* score, int* value1, int* value2);
using QzmCompareRecordsProc = int(int id, const char* record1, const char* record2, double* score);
using QzmCompareTwoRecordsProc = int(int id, const char* record1, const char* record2, double* score,
                                     char* detail, int size);
using QzmFreeMatchProc = int(int id);
using QzmGetLastErrorDescriptionProc = int(int id, int code, char* text, int size);
using QzmMatchOneRecordProc = int(int id, const char* record);
using QzmGetOneResultProc = int(int id, char* key, double* score, int* value1, int* value2);
using QzmCreateProbabilityFileProc = int(int id, int first, int second, QzmProgressProc* progress, void* context);
using QzmIndexFileProc = int(int id, int file, int first, int second, QzmProgressProc* progress, void* context);
using QzmIndexByPrimaryKeyProc = int(int id, int file, int field, QzmProgressProc* progress, void* context);
using QzmRunOnePassProc = int(int id, int pass, QzmProgressProc* progress, void* context);
using QzmRunFullMatchProc = int(int id, QzmProgressProc* progress, void* context);
using QzmGetMatchSpecItemProc = int(int id, const char* name, char* value, int size);
using QzmSetMatchSpecItemProc = int(int id, const char* name, const char* value);
using QzmOpenConnectionProc = int(int id, int file, int mode);
using QzmReadARecordProc = int(int id, int file, const char* key);
using QzmFieldsReadProc = int(int id, int file, int field, char* value, int size);
using QzmCloseConnectionProc = int(int id, int file);
using QzmMoBeginProc = int(int id, const char* specification);
using QzmMoBeginPassProc = int(int id, int pass, char* text, int size);
using QzmMoAddRecordProc = int(int id, const char* record);
using QzmMoGetResultProc = int(int id, char* text, double* score, int* value1, int* value2);
using QzmGetPropertiesProc = int(int id, const char* name, char* value, int size);
using QzmSetPropertiesProc = int(int id, const char* name, const char* value);
using QzmPromptOleDbConnectionStringProc = int(char* connection, int size);
using QzmGetTableNamesProc = int(const char* connection, char* names, int size);
using QzmStandardiseAndWriteProc = int(int id, const char* record, char* output, int size);
using QzmMatchOneRecordWProc = int(int id, const wchar_t* record);
using QzmFieldsReadWProc = int(int id, int file, int field, wchar_t* value, int size);
using QzmStandardiseAndWriteWProc = int(int id, const wchar_t* record, wchar_t* output, int size);

}  // extern "C"
