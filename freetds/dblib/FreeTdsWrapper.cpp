/*
 * Opens DB-Library at run time, fills the function table and installs the two handlers that gather
 * message texts. InitialiseFreeTds does this once per process and leaves either gFreeTdsLoaded set
 * or a reason in gFreeTdsInitError. Afterwards a caller runs BeginDbCall to empty the process's
 * record, makes its library call, and finds there what the handlers added meanwhile. Texts that
 * belong to no process record go to the calling thread's record instead. When the code is
 * unloaded, a static object takes the handlers out again.
 */
#include "freetds/dblib/FreeTdsWrapper.h"

#include "common/LibraryWrapper.h"

FreeTdsWrapper gFreeTdsWrapper;
pthread_once_t gFreeTdsOnce = PTHREAD_ONCE_INIT;
bool gFreeTdsLoaded = false;
std::string gFreeTdsInitError;
QZThreadSpecificData<ThreadData> gThreadMessages(true);

namespace {

// F is deduced from the slot, so the address is cast to exactly the type that the header declares
// for that function. A missing one leaves its slot null and its name in error.
template <class F>
bool Bind(void* handle, const char* name, F& slot, std::string& error) {
    slot = reinterpret_cast<F>(QZDLL::GetProc(handle, name));
    if (slot) return true;
    error = std::string("Cannot load ") + name;
    return false;
}

// The messages that a handler call adds to: the process's, else the thread's.
std::string* Holder(DBPROCESS* dbproc) {
    // A process without user data, such as one still logging in, falls through to the thread's
    // record.
    if (dbproc && gFreeTdsWrapper.dbgetuserdata)
        if (UserData* data = reinterpret_cast<UserData*>(gFreeTdsWrapper.dbgetuserdata(dbproc)))
            return &data->messages;
    try {
        return &gThreadMessages.Get()->messages;
    } catch (...) {
        return nullptr;  // no thread record: the text is lost, never thrown through the library
    }
}

// Joins texts with ". ", so "A" followed by "B" reads "A. B". Running out of memory loses the
// text: an exception must not pass through the C frames of the library that called the handler.
void Collect(DBPROCESS* dbproc, const char* text) {
    std::string* holder = Holder(dbproc);
    if (!holder || !text) return;
    try {
        if (!holder->empty()) *holder += ". ";
        *holder += text;
    } catch (...) {
    }
}

// When this code goes away (the library that holds it is unloaded) while
// DB-Library stays, DB-Library must not call its handlers any more. The
// message holder of the thread that unloads it goes too: the key's deletion
// would leave it unreachable (other threads free theirs when they end).
struct HandlerRelease {
    // Static objects are destroyed in reverse order of construction. This one is defined after the
    // table and the thread key, so both still exist when it runs.
    ~HandlerRelease() {
        gThreadMessages.ReleaseOwn();
        if (!gFreeTdsLoaded) return;
        // Installing null returns the handler that was set. If that is not ours, another user of
        // the library put it there after us, and it is put back.
        EHANDLEFUNC error = gFreeTdsWrapper.dberrhandle(nullptr);
        if (error != FreeTdsErrorHandler) gFreeTdsWrapper.dberrhandle(error);
        MHANDLEFUNC message = gFreeTdsWrapper.dbmsghandle(nullptr);
        if (message != FreeTdsMessageHandler) gFreeTdsWrapper.dbmsghandle(message);
    }
} gHandlerRelease;

}  // namespace

int FreeTdsWrapper::Load(std::string& error) {
    error.clear();
    // A second call keeps the existing binding.
    if (handle) return 0;
    handle = QZDLL::FixNameAndLoad("sybdb");
    if (!handle) {
        char text[256];
        QZDLL::GetError(text, sizeof text);
        error = text;
        return ERR_LIBWRAP_LOADLIBRARY;
    }
    FreeTdsWrapper& w = *this;
    // The chain stops at the first function not found, so error names that one.
    bool ok = Bind(handle, "tdsdbopen", w.tdsdbopen, error) && Bind(handle, "dbinit", w.dbinit, error) &&
              Bind(handle, "dbsettime", w.dbsettime, error) && Bind(handle, "dbsetlogintime", w.dbsetlogintime, error) &&
              Bind(handle, "dbloginfree", w.dbloginfree, error) && Bind(handle, "dbgetuserdata", w.dbgetuserdata, error) &&
              Bind(handle, "dbuse", w.dbuse, error) && Bind(handle, "dbcmd", w.dbcmd, error) &&
              Bind(handle, "dbsqlexec", w.dbsqlexec, error) && Bind(handle, "dbresults", w.dbresults, error) &&
              Bind(handle, "dbnumcols", w.dbnumcols, error) && Bind(handle, "dbcolname", w.dbcolname, error) &&
              Bind(handle, "dbcoltype", w.dbcoltype, error) && Bind(handle, "dbcollen", w.dbcollen, error) &&
              Bind(handle, "dbbind", w.dbbind, error) && Bind(handle, "dbnullbind", w.dbnullbind, error) &&
              Bind(handle, "dbnextrow", w.dbnextrow, error) && Bind(handle, "dbcount", w.dbcount, error) &&
              Bind(handle, "dbhasretstat", w.dbhasretstat, error) && Bind(handle, "dbretstatus", w.dbretstatus, error) &&
              Bind(handle, "dbclose", w.dbclose, error) && Bind(handle, "dblogin", w.dblogin, error) &&
              Bind(handle, "dberrhandle", w.dberrhandle, error) && Bind(handle, "dbmsghandle", w.dbmsghandle, error) &&
              Bind(handle, "dbsetlname", w.dbsetlname, error) && Bind(handle, "dbsetlversion", w.dbsetlversion, error) &&
              Bind(handle, "dbsetuserdata", w.dbsetuserdata, error) && Bind(handle, "dbnumrets", w.dbnumrets, error) &&
              Bind(handle, "dbretdata", w.dbretdata, error) && Bind(handle, "dbretlen", w.dbretlen, error) &&
              Bind(handle, "dbretname", w.dbretname, error) && Bind(handle, "dbrettype", w.dbrettype, error) &&
              Bind(handle, "dbconvert", w.dbconvert, error) && Bind(handle, "dbrpcinit", w.dbrpcinit, error) &&
              Bind(handle, "dbrpcparam", w.dbrpcparam, error) && Bind(handle, "dbrpcsend", w.dbrpcsend, error) &&
              Bind(handle, "dbsqlok", w.dbsqlok, error);
    if (!ok) {
        // Clears the handle as well, so a later Load starts from the beginning.
        Unload();
        return ERR_LIBWRAP_LOADFUNCTIONS;
    }
    // Looked up outside the chain: without it the load still succeeds and the pointer is null,
    // which callers must check.
    dbsetlbool = reinterpret_cast<decltype(dbsetlbool)>(QZDLL::GetProc(handle, "dbsetlbool"));
    return 0;
}

void FreeTdsWrapper::Unload() {
    if (!handle) return;
    QZDLL::Unload(handle);
    handle = nullptr;
}

DBPROCESS* FreeTdsWrapper::open(LOGINREC* login, const char* server) {
    // In sybdb.h dbopen is only a macro over tdsdbopen, so the latter is the symbol that can be
    // looked up.
    return tdsdbopen ? tdsdbopen(login, server, 0) : nullptr;
}

// Runs once, so a failure is final for the process and its reason stays for every later attempt to
// connect. gFreeTdsLoaded is set last, when the handlers and time-outs are in place.
void InitialiseFreeTds() {
    std::string reason;
    if (gFreeTdsWrapper.Load(reason) != 0) {
        gFreeTdsInitError = "Cannot load FreeTDS library. " + reason;
        gFreeTdsLoaded = false;
        return;
    }
    if (gFreeTdsWrapper.dbinit() == FAIL) {
        gFreeTdsInitError = "Initialisation error";
        gFreeTdsLoaded = false;
        return;
    }
    gFreeTdsWrapper.dberrhandle(FreeTdsErrorHandler);
    gFreeTdsWrapper.dbmsghandle(FreeTdsMessageHandler);
    // In seconds, for statements here and for logins below. Without them a silent server would
    // hold the caller indefinitely.
    gFreeTdsWrapper.dbsettime(30);
    gFreeTdsWrapper.dbsetlogintime(30);
    gFreeTdsLoaded = true;
}

// Severity is not looked at, so informational texts are gathered too. They do not make a call
// fail; they only appear in the error text if it does.
int FreeTdsMessageHandler(DBPROCESS* dbproc, DBINT msgno, int, int, char* msgtext, char*, char*, int) {
    // Notices of a changed database context or language are no failure.
    if (msgno == 5701 || msgno == 5703) return 0;
    Collect(dbproc, msgtext);
    return 0;
}

// INT_CANCEL makes the failing library call return FAIL to its caller, also after a time-out,
// where INT_CONTINUE would go on waiting.
int FreeTdsErrorHandler(DBPROCESS* dbproc, int, int, int, char* dberrstr, char*) {
    Collect(dbproc, dberrstr ? dberrstr : "");
    return INT_CANCEL;
}

// Without this before a call, its error text would still carry the messages of the calls before
// it.
void BeginDbCall(UserData* holder, const char* call) {
    if (!holder) return;
    holder->call = call;
    holder->messages.clear();
}

// Empty, as a thread's message record is freed through its key when the thread ends.
extern "C" __attribute__((visibility("default"))) void FreeTdsThreadDetach() {}
