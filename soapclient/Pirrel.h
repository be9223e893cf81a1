#pragma once
// pirrel, the menu-driven test client of the service's SOAP operations:
// process state shared by the menu and its entries.

#include <string>

struct soap;
struct ArrayOfNameValuePair;

namespace pirrel {

// What the command line and the start-up prompts fixed, and the credentials.
struct Session {
    std::string url;
    std::string database;   // the reference file, "" for the server's default
    std::string geocodes;   // geocode fields, "" for none
    int timeout = 0;        // seconds, 0 none
    bool tls = false;
    std::string caFile, caPath;  // TLS trust; both empty: the system's CA store
    std::string userId, password;
    struct soap* soap = nullptr;  // the menu's context
};

// The program: main's result.
int PirrelMain(int argc, char** argv);

// One answer line from standard input (line end removed), read whole;
// false at the end of the input.
bool ReadAnswer(std::string& answer);

// A new context for the session's server: its time-out and TLS set-up.
// Null (with the fault printed) when TLS cannot be set up.
struct soap* NewSessionContext(const Session& session);

// Properties of a request: name/value pairs, the credentials appended when a
// user id is set. The texts are copies owned by the list.
class RequestProperties {
  public:
    RequestProperties();
    ~RequestProperties();
    RequestProperties(const RequestProperties&) = delete;
    RequestProperties& operator=(const RequestProperties&) = delete;
    void Add(const std::string& name, const std::string& value);
    void AddCredentials(const std::string& userId, const std::string& password);
    // The list as the generated calls take it.
    struct ArrayOfNameValuePair* List();

  private:
    struct Impl;
    Impl* p;
};

// A prompt on standard error.
void Prompt(const char* text);
// A reply's ErrorCode other than 0: "Error %d: %s" (after the text before) and true.
bool ReportError(int code, const char* text, const char* before = "");
// A text as the generated calls take it.
inline char* C(const std::string& s) { return const_cast<char*>(s.c_str()); }

// After a call: the fault report (code, text and where in the reply), true
// when there was a fault.
bool ReportFault(struct soap* soap, int code);

// Menu entries 9 to 12.
void MultiThreadValidate(Session& session);
void BatchStandardise(Session& session, bool oneByOne);
void PolygonSearch(Session& session);
// Waits until the threads of entry 9 have answered.
void WaitForValidateThreads();

}  // namespace pirrel
