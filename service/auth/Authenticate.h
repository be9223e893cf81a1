#pragma once

// Authentication of every request, by one of three routes: a token issued by
// the service, a user id and password judged by the customer plug-in, or no
// check at all when neither a plug-in nor RequireUserId asks for one. A token
// may carry a query limit; the queries of each token are counted in a
// process-wide map that a sweeper thread keeps small. Also the access lists of
// grammars, reference files and data sets.

#include <string>
#include <vector>

#include "service/auth/UserInfo.h"

inline constexpr int ERR_AUTHENTICATION = 26000;
inline constexpr int ERR_AUTHENTICATION_USERID_REQUIRED = 26025;
inline constexpr int ERR_AUTHENTICATION_PASSWORD_REQUIRED = 26026;
inline constexpr int ERR_AUTHENTICATION_TOKEN = 26027;
inline constexpr int ERR_AUTHENTICATION_RESERVED = 26028;
inline constexpr int ERR_AUTHENTICATION_QUERY_LIMIT = 26029;

// Settings of authentication, read at start-up.
extern bool gbRequireUserId;
extern bool gbRequireAuthenToken;
// The access lists; an empty list allows every name (compared without regard to case).
extern std::vector<std::string> gAllowedGrammars;
extern std::vector<std::string> gAllowedArfs;
extern std::vector<std::string> gAllowedDataSets;

bool IsAuthenticationError(int code);
bool HasAuthenticationPlugin();
bool IsAuthenticationRequired();

// Whether Authenticate looks at the client's address for this user record: a
// token (bound to an address) or a plug-in that is told it. Callers work the
// address out only then.
bool AuthenticationUsesClientIp(const UserInfo& user);
// 0 or an authentication code with user.Message set. The texts go to the
// plug-in; count is the number of queries the request takes from a token's
// limit, which is charged at once (and settled by CountTokenQueries).
int Authenticate(const std::string& clientIp, UserInfo& user, const char* arf, const char* geocodes,
                 const char* function, const char* grammar, unsigned int count);
// The plug-in's judgement alone.
int CallAuthenticationPlugin(const std::string& clientIp, UserInfo& user, const char* arf, const char* geocodes,
                             const char* function, const char* grammar, unsigned int count);

// Settles the queries a finished request took from its token: count is what
// the request used (its request-log count after the per-function rules).
void CountTokenQueries(UserInfo& user, const std::string& function, int count);
// Queries counted for a token (0 when it has no entry), and the number of entries.
int TokenQueriesUsed(const std::string& token);
size_t TokenMapSize();
// Removes the entries that expired before the time (what the sweeper does every 60 s).
void SweepTokenMap(time_t now);

bool IsGrammarAllowed(const char* name);
bool IsDataSetAllowed(const char* name);
// A reference file is named by a plain name, which the address library
// looks up in its configured folders: a name holding "/", "\", ":" (a
// plug-in named by "DLL:") or ".." is never one of them.
bool IsPlainArfName(const char* name);
// The empty name (the default reference file), or a plain name of the
// allowed list (every plain name when the list is empty).
bool IsArfAllowed(const char* name);
// The ";"-joined default grammars of the standardiser that the user may use.
std::string ListAllowedGrammars(const std::string& clientIp, const UserInfo& user);
// The ";"-joined reference files the address library offers, limited to the allowed list.
std::string ListAllowedArfs();
