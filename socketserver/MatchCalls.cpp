// The request lines of the outside record-matching library librarazu.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "socketserver/CallTable.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"
#include "standardiser/net/LineFields.h"

namespace {

using Table = CallTable<MatchWrapper>;

// Scores have at least 5 characters and 4 significant digits.
std::string Score(const char* format, double score) {
    char text[64];
    // 12.5 becomes " 12.5" with "%5.4g" and "12.50" with "%#5.4g"; large values switch to an
    // exponent, so 64 bytes are ample.
    std::snprintf(text, sizeof text, format, score);
    return text;
}

// The code, then the score and two numbers, then the texts; all empty or 0 on failure.
void ReplyResult(Connection& c, int code, const char* scoreFormat, double score, int value1, int value2,
                 std::initializer_list<const char*> texts) {
    // What a failed call left in its outputs must not reach the client, yet the number of fields
    // stays the same: code 5 with two texts gives "5", "    0", "0", "0" and two empty fields.
    if (code) score = value1 = value2 = 0;
    std::string reply = std::to_string(code) + "\t" + Score(scoreFormat, score) + "\t" + std::to_string(value1) +
                        "\t" + std::to_string(value2);
    for (const char* t : texts) {
        reply.push_back('\t');
        if (!code) reply += t;
    }
    c.Reply(reply);
}

// The id leaves the connection's set whatever code the library gave; the reply carries that code.
void FreeMatchId(Connection& c, MatchWrapper& M, int id, char*) {
    c.ReplyCode(M.qzmFreeMatchId(id));
    c.matchIds.erase(id);
}

void ReadMatchSpec(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmReadMatchSpec(id, args));
}

void BeginMatch(Connection& c, MatchWrapper& M, int id, char* args) {
    // atoi turns an empty or non-numeric field into 0, and the library is still called with it;
    // the other numbers in these handlers are read the same way.
    c.ReplyCode(M.qzmBeginMatch(id, std::atoi(args)));
}

void BeginBlock(Connection& c, MatchWrapper& M, int id, char*) {
    c.ReplyCode(M.qzmBeginBlock(id));
}

void AddRecord(Connection& c, MatchWrapper& M, int id, char* args) {
    char* record;
    SplitAtTab(args, record);
    // The request has the number first and the record second, the library call the other way
    // round.
    c.ReplyCode(M.qzmAddRecord(id, record, std::atoi(args)));
}

void MatchBlock(Connection& c, MatchWrapper& M, int id, char*) {
    c.ReplyCode(M.qzmMatchBlock(id));
}

void GetResults(Connection& c, MatchWrapper& M, int id, char*) {
    // The call is given no sizes, so each text must fit 128 bytes with its NUL. The outputs start
    // empty or 0, so one that the library leaves untouched is still defined in the reply.
    char text1[128] = "", text2[128] = "";
    double score = 0;
    int value1 = 0, value2 = 0;
    int code = M.qzmGetResults(id, text1, text2, &score, &value1, &value2);
    ReplyResult(c, code, "%5.4g", score, value1, value2, {text1, text2});
}

void CompareRecords(Connection& c, MatchWrapper& M, int id, char* args) {
    char* second;
    SplitAtTab(args, second);
    double score = 0;
    int code = M.qzmCompareRecords(id, args, second, &score);
    // The score is reset here because this reply does not go through ReplyResult: on failure the
    // text is "    0", not what the library left.
    c.ReplyCodeAndText(code, Score("%5.4g", code ? 0 : score));
}

// Unlike FreeMatchId, this leaves the id in the connection's set.
void FreeMatch(Connection& c, MatchWrapper& M, int id, char*) {
    c.ReplyCode(M.qzmFreeMatch(id));
}

void CreateProbabilityFile(Connection& c, MatchWrapper& M, int id, char* args) {
    char* b;
    SplitAtTab(args, b);
    // The request line has no fields for the last two parameters, so they are null here and in the
    // index and run calls below.
    c.ReplyCode(M.qzmCreateProbabilityFile(id, std::atoi(args), std::atoi(b), nullptr, nullptr));
}

void IndexFile(Connection& c, MatchWrapper& M, int id, char* args) {
    char *b, *rest;
    SplitAtTab2(args, b, rest);
    c.ReplyCode(M.qzmIndexFile(id, std::atoi(args), std::atoi(b), std::atoi(rest), nullptr, nullptr));
}

void IndexByPrimaryKey(Connection& c, MatchWrapper& M, int id, char* args) {
    char* b;
    SplitAtTab(args, b);
    c.ReplyCode(M.qzmIndexByPrimaryKey(id, std::atoi(args), std::atoi(b), nullptr, nullptr));
}

void RunOnePass(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmRunOnePass(id, std::atoi(args), nullptr, nullptr));
}

void RunFullMatch(Connection& c, MatchWrapper& M, int id, char*) {
    c.ReplyCode(M.qzmRunFullMatch(id, nullptr, nullptr));
}

// The value goes back as the library left it, also on failure.
void GetMatchSpecItem(Connection& c, MatchWrapper& M, int id, char* args) {
    // The library is told 255 for a zeroed buffer of 256, so the last byte stays NUL when it
    // writes up to that bound. FieldsRead, MoBeginPass and GetLastErrorDescription keep the same
    // spare byte.
    char value[256] = "";
    int code = M.qzmGetMatchSpecItem(id, args, value, 255);
    c.ReplyCodeAndText(code, value);
}

void SetMatchSpecItem(Connection& c, MatchWrapper& M, int id, char* args) {
    char* value;
    SplitAtTab(args, value);
    c.ReplyCode(M.qzmSetMatchSpecItem(id, args, value));
}

void MatchOneRecord(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmMatchOneRecord(id, args));
}

// The next result of a one-text kind: the text buffer's size is the
// function's bound; the score keeps its decimal point where asked.
template <auto Get, size_t Size, bool KeepPoint>
void OneTextResult(Connection& c, MatchWrapper& M, int id, char*) {
    // Size is set in the table row, 256 for qzmGetOneResult and 128 for qzmMoGetResult, and is not
    // passed to the library: a new row must name a size that holds the longest text its function
    // writes.
    char text[Size] = {};
    double score = 0;
    int value1 = 0, value2 = 0;
    int code = (M.*Get)(id, text, &score, &value1, &value2);
    // A score of 12 goes out as "12.00" with KeepPoint and as "   12" without.
    ReplyResult(c, code, KeepPoint ? "%#5.4g" : "%5.4g", score, value1, value2, {text});
}

void OpenConnection(Connection& c, MatchWrapper& M, int id, char* args) {
    char* b;
    SplitAtTab(args, b);
    c.ReplyCode(M.qzmOpenConnection(id, std::atoi(args), std::atoi(b)));
}

void ReadARecord(Connection& c, MatchWrapper& M, int id, char* args) {
    char* text;
    SplitAtTab(args, text);
    c.ReplyCode(M.qzmReadARecord(id, std::atoi(args), text));
}

void FieldsRead(Connection& c, MatchWrapper& M, int id, char* args) {
    char* b;
    SplitAtTab(args, b);
    char value[256] = "";
    c.ReplyText(M.qzmFieldsRead(id, std::atoi(args), std::atoi(b), value, 255), value);
}

void CloseConnection(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmCloseConnection(id, std::atoi(args)));
}

void MoBegin(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmMoBegin(id, args));
}

// The text goes back as the library left it, also on failure.
void MoBeginPass(Connection& c, MatchWrapper& M, int id, char* args) {
    char text[1024] = "";
    int code = M.qzmMoBeginPass(id, std::atoi(args), text, 1023);
    c.ReplyCodeAndText(code, text);
}

void MoAddRecord(Connection& c, MatchWrapper& M, int id, char* args) {
    c.ReplyCode(M.qzmMoAddRecord(id, args));
}

void GetMatchId(Connection& c, MatchWrapper& M, char*) {
    int id = 0;
    int code = M.qzmGetMatchId(&id);
    // ReplyOpened gets the connection's set along with the code and the new id; it is the set from
    // which FreeMatchId erases.
    c.ReplyOpened(c.matchIds, code, id);
}

// The text alone, without a code; the first number is not checked against the set.
void GetLastErrorDescription(Connection& c, MatchWrapper& M, char* args) {
    char* b;
    SplitAtTab(args, b);
    char text[256] = "";
    int code = M.qzmGetLastErrorDescription(std::atoi(args), std::atoi(b), text, 255);
    // An empty reply stands for a failed call as well as for an empty description.
    c.Reply(code ? "" : text);
}

// These handlers are given no id; GetLastErrorDescription is among them because it reads its first
// number itself.
const Table::NoIdRow kNoId[] = {
    {"qzmGetMatchId", GetMatchId},
    {"qzmGetLastErrorDescription", GetLastErrorDescription},
};

// A handler here gets the id already parsed, and its args hold only the fields that follow.
const Table::IdRow kWithId[] = {
    {"qzmFreeMatchId", FreeMatchId},
    {"qzmReadMatchSpec", ReadMatchSpec},
    {"qzmBeginMatch", BeginMatch},
    {"qzmBeginBlock", BeginBlock},
    {"qzmAddRecord", AddRecord},
    {"qzmMatchBlock", MatchBlock},
    {"qzmGetResults", GetResults},
    {"qzmCompareRecords", CompareRecords},
    {"qzmFreeMatch", FreeMatch},
    {"qzmCreateProbabilityFile", CreateProbabilityFile},
    {"qzmIndexFile", IndexFile},
    {"qzmIndexByPrimaryKey", IndexByPrimaryKey},
    {"qzmRunOnePass", RunOnePass},
    {"qzmRunFullMatch", RunFullMatch},
    {"qzmGetMatchSpecItem", GetMatchSpecItem},
    {"qzmSetMatchSpecItem", SetMatchSpecItem},
    {"qzmMatchOneRecord", MatchOneRecord},
    {"qzmGetOneResult", OneTextResult<&MatchWrapper::qzmGetOneResult, 256, true>},
    {"qzmOpenConnection", OpenConnection},
    {"qzmReadARecord", ReadARecord},
    {"qzmFieldsRead", FieldsRead},
    {"qzmCloseConnection", CloseConnection},
    {"qzmMoBegin", MoBegin},
    {"qzmMoBeginPass", MoBeginPass},
    {"qzmMoAddRecord", MoAddRecord},
    {"qzmMoGetResult", OneTextResult<&MatchWrapper::qzmMoGetResult, 128, false>},
};

}  // namespace

// The flag is set before the load check, so a request for an unloaded library counts as recognised
// and is answered with 992 alone. Otherwise Dispatch gets the flag by reference, with both tables
// and the connection's set of match ids.
void DispatchMatchCall(Connection& c, const char* name, char* args, bool& recognised) {
    recognised = true;
    if (!gLibs.matchLoaded) return c.Reply("992\tMatch library not loaded");
    Table::Dispatch(c, gLibs.match, name, args, kNoId, kWithId, c.matchIds, recognised);
}
