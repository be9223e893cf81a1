#pragma once

// The binding of FreeTDS's DB-Library ("libsybdb.so", opened at run time and
// never linked), its one-time initialisation, and the message and error
// handlers that collect what the server and the library report: into the
// UserData of the DB-Library process concerned, or the calling thread's
// ThreadData while no process has one (during login).

#include <sybfront.h>
#include <sybdb.h>

#include <pthread.h>

#include <string>

#include "common/threads/QZThreadSpecificData.h"

// Messages collected during one DB-Library call on a process.
struct UserData {
    std::string call;      // the call in progress (for tracing)
    std::string messages;  // texts joined by ". "
};

// Messages of a thread that no process record takes.
struct ThreadData {
    std::string messages;
};

// The bound functions of DB-Library, one process-wide table.
struct FreeTdsWrapper {
    FreeTdsWrapper() = default;

    // Binds the library: 0, 990 (not opened) or 991 (a function missing, the
    // library closed again), with the reason in error.
    int Load(std::string& error);
    bool IsLoaded() const { return handle != nullptr; }
    void Unload();
    // A new DB-Library process logged in with the login record; null when
    // the login fails (or tdsdbopen is not bound).
    DBPROCESS* open(LOGINREC* login, const char* server);

    void* handle = nullptr;
    decltype(&::dbinit) dbinit = nullptr;
    decltype(&::dbsettime) dbsettime = nullptr;
    decltype(&::dbsetlogintime) dbsetlogintime = nullptr;
    decltype(&::dbloginfree) dbloginfree = nullptr;
    decltype(&::dbgetuserdata) dbgetuserdata = nullptr;
    decltype(&::dbuse) dbuse = nullptr;
    decltype(&::dbcmd) dbcmd = nullptr;
    decltype(&::dbsqlexec) dbsqlexec = nullptr;
    decltype(&::dbresults) dbresults = nullptr;
    decltype(&::dbnumcols) dbnumcols = nullptr;
    decltype(&::dbcolname) dbcolname = nullptr;
    decltype(&::dbcoltype) dbcoltype = nullptr;
    decltype(&::dbcollen) dbcollen = nullptr;
    decltype(&::dbbind) dbbind = nullptr;
    decltype(&::dbnullbind) dbnullbind = nullptr;
    decltype(&::dbnextrow) dbnextrow = nullptr;
    decltype(&::dbcount) dbcount = nullptr;
    decltype(&::dbhasretstat) dbhasretstat = nullptr;
    decltype(&::dbretstatus) dbretstatus = nullptr;
    decltype(&::dbclose) dbclose = nullptr;
    decltype(&::dblogin) dblogin = nullptr;
    decltype(&::dberrhandle) dberrhandle = nullptr;
    decltype(&::dbmsghandle) dbmsghandle = nullptr;
    decltype(&::dbsetlname) dbsetlname = nullptr;
    decltype(&::dbsetlversion) dbsetlversion = nullptr;
    decltype(&::dbsetuserdata) dbsetuserdata = nullptr;
    decltype(&::tdsdbopen) tdsdbopen = nullptr;
    decltype(&::dbnumrets) dbnumrets = nullptr;
    decltype(&::dbretdata) dbretdata = nullptr;
    decltype(&::dbretlen) dbretlen = nullptr;
    decltype(&::dbretname) dbretname = nullptr;
    decltype(&::dbrettype) dbrettype = nullptr;
    decltype(&::dbconvert) dbconvert = nullptr;
    decltype(&::dbrpcinit) dbrpcinit = nullptr;
    decltype(&::dbrpcparam) dbrpcparam = nullptr;
    decltype(&::dbrpcsend) dbrpcsend = nullptr;
    decltype(&::dbsqlok) dbsqlok = nullptr;
    // Optional: the login's encryption switch (a library without it logs in as it would).
    decltype(&::dbsetlbool) dbsetlbool = nullptr;
};

extern FreeTdsWrapper gFreeTdsWrapper;
extern pthread_once_t gFreeTdsOnce;
extern bool gFreeTdsLoaded;
extern std::string gFreeTdsInitError;
extern QZThreadSpecificData<ThreadData> gThreadMessages;

// Loads and initialises DB-Library; run only through QZThread::CallOnce with gFreeTdsOnce.
void InitialiseFreeTds();
int FreeTdsMessageHandler(DBPROCESS* dbproc, DBINT msgno, int msgstate, int severity, char* msgtext, char* srvname,
                          char* procname, int line);
int FreeTdsErrorHandler(DBPROCESS* dbproc, int severity, int dberr, int oserr, char* dberrstr, char* oserrstr);
// Starts a call on a process: the holder (may be null) gets the call's name and no messages.
void BeginDbCall(UserData* holder, const char* call);

extern "C" void FreeTdsThreadDetach();
