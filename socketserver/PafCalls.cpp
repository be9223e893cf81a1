// The request lines of the address-file library libwendle.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addressfile/WendleErrors.h"
#include "common/strings/NumberText.h"
#include "socketserver/CallTable.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"
#include "standardiser/net/LineFields.h"

namespace {

using Table = CallTable<PafLibWrapper>;

// Size of most text buffers here. Where a call takes a bound it mostly gets kOut - 1, so the last
// byte of the zeroed buffer stays NUL.
constexpr int kOut = 1024;
constexpr int kInPlace = 2048;

// An optional function that the library lacks is answered with 4500 alone.
#define PAF_OPTIONAL(f)                                      \
    if (!L.f) {                                              \
        c.ReplyCode(ERR_SOCSVR_CALL_NOT_RECOGNISED);         \
        return;                                              \
    }

void OpenPafId(Connection& c, PafLibWrapper& L, char*) {
    int id = 0;
    int code = L.pafOpenPafId(&id);
    // The set passed here is the one that ClosePafId and ForceCloseAll take ids from, so the other
    // two opening calls pass it as well.
    c.ReplyOpened(c.pafIds, code, id);
}

void OpenPafMemId(Connection& c, PafLibWrapper& L, char* args) {
    int id = 0;
    int code = L.pafOpenPafMemId(&id, std::atoi(args));
    c.ReplyOpened(c.pafIds, code, id);
}

void OpenArfId(Connection& c, PafLibWrapper& L, char* args) {
    char* name;
    SplitAtTab(args, name);
    // A refused name is answered before the library sees it, with 0 in the place of the id.
    if (!IsAllowedRemoteArf(name)) return c.ReplyNumbers(ERR_LIBWRAP_LOADLIBRARY, 0);
    int id = 0;
    int code = L.pafOpenArfId(&id, std::atoi(args), name);
    c.ReplyOpened(c.pafIds, code, id);
}

// The count is the function's result.
template <auto Count>
void RecordCount(Connection& c, PafLibWrapper& L, char*) {
    // The count stands where other replies have their code, so a value above 0 is no failure here.
    c.ReplyCode((L.*Count)());
}

void GetErrorDescription(Connection& c, PafLibWrapper& L, char* args) {
    char text[256] = "";
    c.ReplyText(L.pafGetErrorDescription(text, std::atoi(args), 255), text);
}

// Functions that work in place on a text of at most len characters: the
// request field goes in, the result comes out, the buffer holds len + 1 bytes.
template <auto InPlace>
void InPlaceText(Connection& c, PafLibWrapper& L, char* args) {
    // The function overwrites its input, and the result may be longer than the field in the
    // request line, so it works on a copy with room of its own.
    char text[kOut + 1];
    QZ_strcpy(text, args, sizeof text);
    c.ReplyText((L.*InPlace)(text, kOut), text);
}

// The formatted address; bit 0 of the options is always set.
void FormatAddress(Connection& c, PafLibWrapper& L, char* args) {
    char* address;
    SplitAtTab(args, address);
    char text[kOut] = "";
    // Options of 4 go to the library as 5, 5 stays 5, and an empty or non-numeric field gives 1.
    c.ReplyText(L.pafFormatAddress(address, text, std::atol(args) | 1), text);
}

// The code, the record's numbers and its text; 0 and empty on failure.
void ReplyRecord(Connection& c, int code, const long* numbers, int count, const char* text) {
    // An int takes up to 11 characters and a 64-bit long with its TAB up to 21, so 96 bytes hold
    // the code, four numbers and the NUL. The callers here pass one or two; more than four would
    // need a larger buffer.
    char head[96];
    int n = std::snprintf(head, sizeof head, "%d", code);
    for (int i = 0; i < count; ++i)
        n += std::snprintf(head + n, sizeof head - static_cast<size_t>(n), "\t%ld", code ? 0L : numbers[i]);
    // The text can be far longer than head, so it joins only in the string. Code 7 with two
    // numbers replies "7", "0", "0" and an empty field, which keeps the field count of a success.
    std::string reply = head;
    reply.push_back('\t');
    if (!code) reply += text;
    c.Reply(reply);
}

void ReplyRecord(Connection& c, int code, long first, long second, const char* text) {
    long numbers[] = {first, second};
    ReplyRecord(c, code, numbers, 2, text);
}

void ReplyRecord(Connection& c, int code, long first, const char* text) {
    ReplyRecord(c, code, &first, 1, text);
}

// Serves the locality and group reads, which share one signature. They get no size for the text,
// so it must fit kOut bytes with its NUL.
template <auto Read>
void ReadRecord2(Connection& c, PafLibWrapper& L, char* args) {
    char text[kOut] = "";
    long first = 0, second = 0;
    int code = (L.*Read)(std::atoi(args), text, &first, &second);
    ReplyRecord(c, code, first, second, text);
}

void ReadPointRecord(Connection& c, PafLibWrapper& L, char* args) {
    char text[kOut] = "";
    c.ReplyText(L.pafReadPointRecord(std::atoi(args), text), text);
}

void ReadSynonymRecord(Connection& c, PafLibWrapper& L, char* args) {
    char text[kOut] = "";
    long first = 0;
    int code = L.pafReadSynonymRecord(std::atoi(args), text, &first);
    ReplyRecord(c, code, first, text);
}

// The code; on success each value behind a TAB.
void ReplyBorder(Connection& c, int code, const int* values, int count) {
    std::string reply = std::to_string(code);
    // Code 0 with the values 2000 and 2010 gives "0", "2000" and "2010" split by TABs; a failure
    // or a count of 0 gives the code alone. The limit of 100 is the size of the callers' arrays,
    // so a larger count from the library does not read past them.
    if (code == 0)
        for (int i = 0; i < count && i < 100; ++i) {
            reply.push_back('\t');
            reply += std::to_string(values[i]);
        }
    c.Reply(reply);
}

void ReadBorderRecord(Connection& c, PafLibWrapper& L, char* args) {
    // Must come before the call: the member is null when the library lacks the function.
    PAF_OPTIONAL(pafReadBorderRecord);
    int values[100] = {};
    // Goes in as the size of values and is then the number of values that ReplyBorder sends.
    int count = 100;
    int code = L.pafReadBorderRecord(std::atoi(args), values, &count);
    ReplyBorder(c, code, values, count);
}

void BuildBarcode(Connection& c, PafLibWrapper& L, char* args) {
    char *dpid, *info, *numeric;
    SplitAtTab3(args, dpid, info, numeric);
    char text[kOut] = "";
    // The call needs a place for the length, but the client is not sent it.
    int length = 0;
    c.ReplyText(L.pafBuildBarcode_(args, dpid, info, std::atoi(numeric), text, &length), text);
}

void UpdateArfs(Connection& c, PafLibWrapper& L, char*) {
    PAF_OPTIONAL(pafUpdateArfs);
    int changed = 0, moved = 0;
    int code = L.pafUpdateArfs(&changed, &moved);
    c.ReplyNumbers(code, changed, moved);
}

// Only this connection's ids are closed; other connections' and the
// autoloaded ids are not the caller's to touch.
void ForceCloseAll(Connection& c, PafLibWrapper& L, char*) {
    // The library's codes are ignored, so the reply is 0 even when a close fails. The set is
    // emptied only after the loop, since it must not change while it is walked.
    for (int id : c.pafIds) L.pafClosePafId(id);
    c.pafIds.clear();
    c.ReplyCode(0);
}

// Handlers here take no id and find whatever they need in args. pafForceCloseAll is among them
// because it works on the connection's whole set.
const Table::NoIdRow kNoId[] = {
    {"pafOpenPafId", OpenPafId},
    {"pafOpenPafMemId", OpenPafMemId},
    {"pafOpenArfId", OpenArfId},
    {"pafGetLocalityRecordCount", RecordCount<&PafLibWrapper::pafGetLocalityRecordCount>},
    {"pafGetGroupRecordCount", RecordCount<&PafLibWrapper::pafGetGroupRecordCount>},
    {"pafGetPointRecordCount", RecordCount<&PafLibWrapper::pafGetPointRecordCount>},
    {"pafGetSynonymRecordCount", RecordCount<&PafLibWrapper::pafGetSynonymRecordCount>},
    {"pafGetErrorDescription", GetErrorDescription},
    {"pafDpidToBarcode", InPlaceText<&PafLibWrapper::pafDpidToBarcode>},
    {"pafPostcodeToBsp", InPlaceText<&PafLibWrapper::pafPostcodeToBsp>},
    {"pafPostcodeToNpsp", InPlaceText<&PafLibWrapper::pafPostcodeToNpsp>},
    {"pafFormatAddress", FormatAddress},
    {"pafFormatAddressS", InPlaceText<&PafLibWrapper::pafFormatAddressS>},
    {"pafGenerateBarcode", InPlaceText<&PafLibWrapper::pafGenerateBarcode>},
    {"pafCustInfoBarcode", InPlaceText<&PafLibWrapper::pafCustInfoBarcode>},
    {"pafReadLocalityRecord", ReadRecord2<&PafLibWrapper::pafReadLocalityRecord>},
    {"pafReadGroupRecord", ReadRecord2<&PafLibWrapper::pafReadGroupRecord>},
    {"pafReadPointRecord", ReadPointRecord},
    {"pafReadSynonymRecord", ReadSynonymRecord},
    {"pafReadBorderRecord", ReadBorderRecord},
    {"pafBuildBarcode_", BuildBarcode},
    {"pafUpdateArfs", UpdateArfs},
    {"pafForceCloseAll", ForceCloseAll},
};

// The id is dropped from the set even when the library reports a failure, so a later ForceCloseAll
// does not close it again.
void ClosePafId(Connection& c, PafLibWrapper& L, int id, char*) {
    c.ReplyCode(L.pafClosePafId(id));
    c.pafIds.erase(id);
}

// The code alone: the function's result for the id.
template <auto OfId>
void CodeOfId(Connection& c, PafLibWrapper& L, int id, char*) {
    // Covers the find status and the four record counts by id; for a count, the number itself
    // stands in the code's place.
    c.ReplyCode((L.*OfId)(id));
}

// Functions that write a text of at most 1023 characters for the id.
template <auto Next>
void NextText(Connection& c, PafLibWrapper& L, int id, char*) {
    // Takes nothing from the request but the id; further fields in the line are ignored.
    char text[kOut] = "";
    c.ReplyText((L.*Next)(id, text, kOut - 1), text);
}

void GetAddress(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    c.ReplyText(L.pafGetAddressId(id, args, text, kOut - 1), text);
}

void GetAddressHint(Connection& c, PafLibWrapper& L, int id, char* args) {
    char* street;
    SplitAtTab(args, street);
    char text[kOut] = "";
    c.ReplyText(L.pafGetAddressHintId(id, args, street, text, kOut - 1), text);
}

void GetPopupHint(Connection& c, PafLibWrapper& L, int id, char* args) {
    char *street, *field;
    SplitAtTab2(args, street, field);
    char text[kOut] = "";
    // The request has two texts and then a number; an empty number field counts as 0.
    c.ReplyText(L.pafGetPopupHintId(id, args, street, std::atoi(field), text, kOut - 1), text);
}

void DpidToAddress(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    c.ReplyText(L.pafDpidToAddressId(id, std::atol(args), text, kOut - 1), text);
}

// The server's library stays local: its socket settings are not the client's to change.
void SetProperties(Connection& c, PafLibWrapper& L, int id, char* args) {
    char* value;
    SplitAtTab(args, value);
    // Both tests come after the split, because only then does args hold the name alone. A
    // local-only setting is refused before the library sees it.
    if (IsLocalOnlySetting(args)) return c.ReplyCode(ERR_PAF_NOT_IMPLEMENTED);
    // The name is compared without regard to case, so "openarf" is tested too. The value must pass
    // the same test as a name in OpenArfId, or the two ways to name such a file would follow
    // different rules.
    if (strcasecmp(args, "OpenARF") == 0 && !IsAllowedRemoteArf(value))
        return c.ReplyCode(ERR_LIBWRAP_LOADLIBRARY);
    c.ReplyCode(L.pafSetPropertiesId(id, args, value));
}

void GetProperties(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    c.ReplyText(L.pafGetPropertiesId(id, args, text, kOut - 1), text);
}

void FormatAddressId(Connection& c, PafLibWrapper& L, int id, char* args) {
    char* address;
    SplitAtTab(args, address);
    char text[kOut] = "";
    // Here the function is told the text's bound, and bit 0 of the options stays as the client
    // sent it, unlike in FormatAddress.
    c.ReplyText(L.pafFormatAddressId(id, address, text, std::atol(args), kOut - 1), text);
}

// Functions that work in place for the id. They get 2048 bytes, as the
// library's local calls give their look-ups, so that an answer a local caller
// receives whole also comes back whole through the server. An optional
// function that the library lacks is answered with 4500 alone.
template <auto InPlace>
void InPlaceOfId(Connection& c, PafLibWrapper& L, int id, char* args) {
    // PAF_OPTIONAL needs a member's name, while the template has only a pointer to member, so the
    // test is written out.
    if (!(L.*InPlace)) return c.ReplyCode(ERR_SOCSVR_CALL_NOT_RECOGNISED);
    char text[kInPlace];
    QZ_strcpy(text, args, sizeof text);
    c.ReplyText((L.*InPlace)(id, text, kInPlace), text);
}

void GetBorderPostcodes(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    // The function takes a short, so a number outside -32768 to 32767 changes on the way: 70000
    // arrives as 4464.
    c.ReplyText(L.pafGetBorderPostcodesId(id, static_cast<short>(std::atoi(args)), text, kOut - 1), text);
}

// On success the validated address; on failure the error text that the
// function wrote.
void ValidateFullAddress(Connection& c, PafLibWrapper& L, int id, char* args) {
    char* address;
    SplitAtTab(args, address);
    char text[2048] = "";
    // The error text gets no bound in the call, so it must fit 256 bytes with its NUL; the address
    // is bounded by 2047 in its 2048 bytes.
    char error[256] = "";
    int code = L.pafValidateFullAddressId(id, address, text, 2047, std::atoi(args), error);
    // ReplyCodeAndText is used because the text matters on failure too: code 0 picks the address,
    // any other code the error.
    c.ReplyCodeAndText(code, code ? error : text);
}

template <auto Read>
void ReadRecordId2(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    long first = 0, second = 0;
    int code = (L.*Read)(id, std::atol(args), text, &first, &second);
    ReplyRecord(c, code, first, second, text);
}

void ReadPointRecordId(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    // This read is told its buffer size, while the locality, group and synonym reads by id are
    // not.
    c.ReplyText(L.pafReadPointRecordId(id, std::atol(args), text, kOut), text);
}

void ReadSynonymRecordId(Connection& c, PafLibWrapper& L, int id, char* args) {
    char text[kOut] = "";
    long first = 0;
    int code = L.pafReadSynonymRecordId(id, std::atol(args), text, &first);
    ReplyRecord(c, code, first, text);
}

void ReadBorderRecordId(Connection& c, PafLibWrapper& L, int id, char* args) {
    PAF_OPTIONAL(pafReadBorderRecordId);
    int values[100] = {};
    int count = 100;
    int code = L.pafReadBorderRecordId(id, std::atoi(args), values, &count);
    ReplyBorder(c, code, values, count);
}

void SetGeographicalCodes(Connection& c, PafLibWrapper& L, int id, char* args) {
    c.ReplyCode(L.pafSetGeographicalCodesId(id, args));
}

// The client sends the point's two numbers as two fields; joined with ","
// (at most 127 characters) they are the point again.
void BeginPolygonSearch(Connection& c, PafLibWrapper& L, int id, char* args) {
    PAF_OPTIONAL(pafBeginPolygonSearch);
    char *b, *search;
    // The line holds the point's two numbers and then the search, while the library takes the
    // search before the point.
    SplitAtTab2(args, b, search);
    std::string point = std::string(args).substr(0, 127);
    // "151.2" and "-33.9" become "151.2,-33.9". A first number of 127 characters leaves no room
    // for the comma or the second number. The size never passes 127, so the unsigned subtraction
    // below cannot wrap.
    if (point.size() < 127) point += ",";
    point += std::string(b).substr(0, 127 - point.size());
    c.ReplyCode(L.pafBeginPolygonSearch(id, search, point.c_str()));
}

void GetNextAddressInPolygon(Connection& c, PafLibWrapper& L, int id, char*) {
    PAF_OPTIONAL(pafGetNextAddressInPolygon);
    char text[kOut] = "";
    c.ReplyText(L.pafGetNextAddressInPolygon(id, text, kOut - 1), text);
}

void GetSearchStatistics(Connection& c, PafLibWrapper& L, int id, char* args) {
    PAF_OPTIONAL(pafGetSearchStatistics);
    char *second, *third, *fourth;
    SplitAtTab3(args, second, third, fourth);
    char text[256] = "";
    c.ReplyText(L.pafGetSearchStatistics(id, args, second, third, fourth, text, 255), text);
}

// The table, not the name, decides that a call takes an id: pafBeginPolygonSearch,
// pafGetNextAddressInPolygon and pafGetSearchStatistics have no "Id" ending and still belong here.
const Table::IdRow kWithId[] = {
    {"pafClosePafId", ClosePafId},
    {"pafGetFindStatusId", CodeOfId<&PafLibWrapper::pafGetFindStatusId>},
    {"pafGetAddressId", GetAddress},
    {"pafGetAddressHintId", GetAddressHint},
    {"pafGetPopupHintId", GetPopupHint},
    {"pafGetNextAddressId", NextText<&PafLibWrapper::pafGetNextAddressId>},
    {"pafGetNextAddressHintId", NextText<&PafLibWrapper::pafGetNextAddressHintId>},
    {"pafGetNextPopupHintId", NextText<&PafLibWrapper::pafGetNextPopupHintId>},
    {"pafGetParsedInputId", NextText<&PafLibWrapper::pafGetParsedInputId>},
    {"pafDpidToAddressId", DpidToAddress},
    {"pafSetPropertiesId", SetProperties},
    {"pafGetPropertiesId", GetProperties},
    {"pafFormatAddressId", FormatAddressId},
    {"pafGetDpidId", InPlaceOfId<&PafLibWrapper::pafGetDpidId>},
    {"pafGetDpidNonAmasId", InPlaceOfId<&PafLibWrapper::pafGetDpidNonAmasId>},
    {"pafFixLastLineId", InPlaceOfId<&PafLibWrapper::pafFixLastLineId>},
    {"pafValidatePartialAddressId", InPlaceOfId<&PafLibWrapper::pafValidatePartialAddressId>},
    {"pafGetBorderPostcodesId", GetBorderPostcodes},
    {"pafValidateFullAddressId", ValidateFullAddress},
    {"pafGetLocalityRecordCountId", CodeOfId<&PafLibWrapper::pafGetLocalityRecordCountId>},
    {"pafGetGroupRecordCountId", CodeOfId<&PafLibWrapper::pafGetGroupRecordCountId>},
    {"pafGetPointRecordCountId", CodeOfId<&PafLibWrapper::pafGetPointRecordCountId>},
    {"pafGetSynonymRecordCountId", CodeOfId<&PafLibWrapper::pafGetSynonymRecordCountId>},
    {"pafReadLocalityRecordId", ReadRecordId2<&PafLibWrapper::pafReadLocalityRecordId>},
    {"pafReadGroupRecordId", ReadRecordId2<&PafLibWrapper::pafReadGroupRecordId>},
    {"pafReadPointRecordId", ReadPointRecordId},
    {"pafReadSynonymRecordId", ReadSynonymRecordId},
    {"pafReadBorderRecordId", ReadBorderRecordId},
    {"pafSetGeographicalCodesId", SetGeographicalCodes},
    {"pafBeginPolygonSearch", BeginPolygonSearch},
    {"pafGetNextAddressInPolygon", GetNextAddressInPolygon},
    {"pafGetSearchStatistics", GetSearchStatistics},
};

}  // namespace

// An unloaded library is answered with 992 before any member of its wrapper is used, and
// recognised stays true, so the caller does not take the request for an unknown one. Otherwise the
// ids that count are those in c.pafIds, whichever of the opening calls they came from.
void DispatchPafCall(Connection& c, const char* name, char* args, bool& recognised) {
    recognised = true;
    if (!gLibs.pafLoaded) return c.Reply("992\tAddress-file library not loaded");
    Table::Dispatch(c, gLibs.paf, name, args, kNoId, kWithId, c.pafIds, recognised);
}
