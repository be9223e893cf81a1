#pragma once

// Remote mode of the standardiser library: each export is carried as one
// request line to the socket server, which runs the same call in its own,
// local copy of the library and answers with one reply line. All threads
// share one connection (stanSocketClient).

#include "standardiser/net/LineFields.h"

char* GetStanTcpHost();
char* GetStanTcpPort();
int GetStanTcpHostSize();
int GetStanTcpPortSize();
bool IsStanSocketBroken();
void AcknowlegeStanSocketIsBroken();

// One exchange on the shared connection, the reply read as a code; as a code
// and a number; as a code and a text (cut to size - 1 characters). A failed
// exchange is stored as the thread's last error with its socket text.
int CallServerForCode(const char* request);
int CallServerForNumber(const char* request, int* value);
int CallServerForText(const char* request, char* text, int size);

int OpenViaSocket(const char* grammarName, int openFlag, int* serverHandle);
int DebugOpenViaSocket(const char* grammarName, int openFlag, int debugFlags, int* serverHandle);
int CloseViaSocket(int h);
int StanViaSocket(int h, const char* input, char* output, int outputSize);
int StanWViaSocket(int h, const wchar_t* input, wchar_t* output, int outputSize);
int GetDescriptionViaSocket(int h, char* description);
int GetOutputDelimiterViaSocket(int h, char* delimiter);
int PutOutputDelimiterViaSocket(int h, char delimiter);
int GetOutputQualifierViaSocket(int h, char* qualifier);
int PutOutputQualifierViaSocket(int h, char qualifier);
int GetOutputFieldCountViaSocket(int h, int* count);
int GetOutputFieldDescriptionViaSocket(int h, int field, char* description, int size);
int GetOutputFieldNamesViaSocket(int h, int field, char* name);
int GetOutputFieldSizesViaSocket(int h, int field, int* size);
int GetOutputFormatTypeViaSocket(int h, short* type);
int PutOutputFormatTypeViaSocket(int h, short type);
int GetSuggestedDividerViaSocket(int h, char* divider);
int PutPropertyViaSocket(int h, const char* name, const char* value);
// The server's code; the value is cut to size - 1 characters.
int GetPropertiesViaSocket(const char* name, char* value, int size);
int PutPropertiesViaSocket(const char* name, const char* value);
int KeepLoadedViaSocket(const char* grammarName);
int DontKeepLoadedViaSocket(const char* grammarName);
int UpdateViaSocket(const char* grammarName);
int GetDefaultDirectoryViaSocket(char* directory, int size);
int PutDefaultDirectoryViaSocket(const char* directory);
int GetDefaultProcessesViaSocket(int index, char* name, int size);
int GetErrorMessageViaSocket(int code, char* message);
int DumpGrammarTableViaSocket(int h, char** text, const char* tableName);
