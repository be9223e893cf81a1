#pragma once

// The request-handling settings of selvane, read once at start-up from section
// Selvane and its sub-sections: the customer authentication plug-in and its
// functions, the request and error logs, the server id, the token lifetimes
// and key, the access lists, the default properties of reference files, record
// limits, and the settings of the heart-beat and matching operations.

#include <cstdio>
#include <string>
#include <vector>

extern std::string gsLogFile;
extern unsigned int giLogItems;
extern std::string gsLogErrorFile;
extern FILE* gLogErrorStream;  // stderr, stdout or null
extern bool gbLogErrorJson;
extern unsigned int giLogFuncItems;
// LogItems OR LogFuncItems: the items the operations work out.
extern unsigned int giLogMask;
extern std::string gsLogDir;
extern unsigned int giBatchStanRecordLimit;
extern unsigned int giPolygonSearchRecordLimit;
extern std::string gsExposedSecureUrl;
extern unsigned int miGrammarKeepAlive;
extern bool gbAllowAuthenInUrl;
// "name=value" texts of Selvane/Properties, in file order.
extern std::vector<std::string> gDefaultProperties;
extern unsigned int giSearchOneKeepLoadedFor;
struct HeartBeatSettings {
    std::string function, arf, gifs, polygon, statistic;
};
extern HeartBeatSettings gHeartBeat;
extern std::string gsMatchSpecBaseDir;
extern unsigned int giMatchResultLimit;
extern unsigned int giMatchInputLimit;

// Reads every setting; false (after a message on standard error unless
// silent) when start-up must stop.
bool LoadServiceSettings(bool silent);
// The plug-in's final function, for the daemon's shutdown.
void (*GetShutdownCallback())(const char*);
// The plug-in's initialisation, with "d" in the debug console mode.
void CallDllInitFunction();
