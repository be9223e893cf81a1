// pafCallPafFromStan: the grammar callback. A grammar run by libmarrel writes
// one command into a buffer (the command name, ";", pairs key "=" value ";",
// then the data) and gets the answer back in the same buffer, which holds
// len + 1 bytes.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addressfile/WendleApi.h"
#include "addressfile/WendleErrors.h"
#include "common/strings/NameValue.h"

namespace {

// The next pair at rest, split by the common splitter of name=value; lists,
// with one rule of the callback's own: a ";" before the first "=" ends the
// pairs. The data after the pairs (an address) may hold ";" and "=": a
// command that reads a pair the grammar left out must then leave
// "1 Main St; Unit=2;" as data, not take "1 Main St; Unit" as a key.
bool NextKeyValue(char*& rest, char*& key, char*& value) {
    if (rest[std::strcspn(rest, "=;")] == ';') {
        key = value = rest + std::strlen(rest);
        return false;
    }
    return NextNameValue(rest, key, value);
}

bool Is(const char* text, const char* what) {
    return strcasecmp(text, what) == 0;
}

// The value of the next pair when its key is the expected one, else "".
std::string Pair(char*& rest, const char* expected) {
    char *key, *value;
    NextKeyValue(rest, key, value);
    return Is(key, expected) ? value : "";
}

int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

void Answer(char* buffer, int len, const std::string& text) {
    size_t n = text.size() < static_cast<size_t>(len) ? text.size() : static_cast<size_t>(len);
    std::memmove(buffer, text.data(), n);
    buffer[n] = 0;
}

// The data moved over the command at the start of the buffer.
void MoveDataToStart(char* buffer, const char* data) {
    std::memmove(buffer, data, std::strlen(data) + 1);
}

// The first character of an id's "Delimiter" property (TAB when empty) and the
// property's text; the code of a failed read.
int Delimiter(int id, char& delimiter, std::string& text) {
    char value[4] = "";
    int rc = pafGetPropertiesId(id, "Delimiter", value, sizeof value);
    if (rc) return rc;
    text = value;
    delimiter = value[0] ? value[0] : '\t';
    return 0;
}

// A second pair Fail=True makes a failure return its code (the answer is the
// same), so that a grammar can end its line with the library's code and text.
int OpenArf(char* buffer, int len, char* rest) {
    std::string name = Pair(rest, "Database");
    const int failed = Is(Pair(rest, "Fail").c_str(), "True") ? 1 : 0;
    int id = 0;
    int rc = pafOpenArfId(&id, 0, name.c_str());
    if (rc == 0) {
        if (len > 20 || (len > 8 && id <= 99999999))
            Answer(buffer, len, std::to_string(id));
        else
            buffer[0] = 0;
        return 0;
    }
    const int result = failed * rc;
    if (len <= 6) return result;
    char text[4096] = "";
    int size = len - 6 < static_cast<int>(sizeof text) ? len - 6 : static_cast<int>(sizeof text);
    pafGetErrorDescription(text, rc, size);
    if (text[0] || len < 18)
        Answer(buffer, len, std::string("Error:") + text);
    else
        Answer(buffer, len, "Error:" + std::to_string(rc));
    return result;
}

// ReportError;Code=<n>;<text>: fails on purpose with the grammar's code (6414
// when it gives none) and "Error:" and its text as the answer, so that a
// grammar can end its line with a failure it kept while it closed its ids.
// Without text the answer is the text of the code.
int ReportError(char* buffer, int len, char* rest) {
    int code = Number(Pair(rest, "Code"));
    if (code == 0) code = ERR_QZARF_SYSTEM_ERROR_1;
    std::string text = rest;
    if (text.empty()) {
        std::string description(static_cast<size_t>(len) + 1, '\0');
        pafGetErrorDescription(description.data(), code, len + 1);
        text = description.c_str();
        if (text.empty()) text = std::to_string(code);
    }
    if (text.compare(0, 6, "Error:") != 0) text = "Error:" + text;
    Answer(buffer, len, text);
    return code;
}

// A Set command: on success the buffer is empty, else it holds the code's text.
int SetCommand(char* buffer, int len, char* rest, const char* property) {
    int id = Number(Pair(rest, "Id"));
    std::string data = rest;
    int rc = property ? pafSetPropertiesId(id, property, data.c_str()) : pafSetGeographicalCodesId(id, data.c_str());
    if (rc == 0)
        buffer[0] = 0;
    else
        pafGetErrorDescription(buffer, rc, len + 1);
    return rc;
}

int LookupByAddressId(char* buffer, int len, char* rest) {
    int id = Number(Pair(rest, "Id"));
    char delimiter;
    std::string text;
    int rc = Delimiter(id, delimiter, text);
    if (rc) return rc;
    std::string request = std::string(7, delimiter) + rest;
    return pafGetAddressId(id, request.c_str(), buffer, len + 1);
}

int LookupByGeocode(char* buffer, int len, char* rest) {
    int id = 0;
    bool latLong = false, unique = false;
    std::string range;
    char *key, *value;
    while (NextKeyValue(rest, key, value)) {
        if (Is(key, "Id")) {
            id = std::atoi(value);
        } else if (Is(key, "LatLong")) {
            latLong = Is(value, "True");
            if (latLong) unique = false;
        } else if (Is(key, "Unique")) {
            unique = Is(value, "True");
        } else if (Is(key, "Range")) {
            range = value;
        }
    }
    char delimiter;
    std::string delimiterText;
    int rc = Delimiter(id, delimiter, delimiterText);
    if (rc) return rc;
    std::string data = rest;
    if (latLong) {
        size_t comma = data.find(',');
        if (comma != std::string::npos) data[comma] = delimiter;
    }
    std::string request = std::string(42, delimiter) + data;
    char oldRange[64] = "";
    if (!range.empty()) {
        if ((rc = pafGetPropertiesId(id, "LatLongSearchRange", oldRange, sizeof oldRange)) != 0) return rc;
        if ((rc = pafSetPropertiesId(id, "LatLongSearchRange", range.c_str())) != 0) return rc;
    }
    rc = pafGetAddressId(id, request.c_str(), buffer, len + 1);
    if (!range.empty()) {
        int restored = pafSetPropertiesId(id, "LatLongSearchRange", oldRange);
        if (rc == 0) rc = restored;
    }
    if (rc || !unique) return rc;
    // Unique: an answer only when the position leads to one address.
    std::string first = buffer;
    if ((rc = pafGetNextAddressId(id, buffer, len + 1)) != 0) return rc;
    size_t n = std::strspn(buffer, delimiterText.c_str());
    if (n < 7 && std::strlen(buffer) > n)
        buffer[0] = 0;
    else
        Answer(buffer, len, first);
    return 0;
}

int FormatAddress(char* buffer, int len, char* rest) {
    int id = Number(Pair(rest, "Id"));
    long options = Number(Pair(rest, "Options"));
    std::string data = rest;
    if (id != 0) return pafFormatAddressId(id, data.c_str(), buffer, options, len + 1);
    // On the thread's implicit id: the whole text or 6406, never a cut one.
    char work[256] = "";
    int rc = pafFormatAddress(data.c_str(), work, options);
    if (rc) return rc;
    if (std::strlen(work) > static_cast<size_t>(len)) return ERR_PAF_BUFFER_TOO_SMALL;
    Answer(buffer, len, work);
    return 0;
}

int SortPlan(char* buffer, int len, char* rest, const char* prefix) {
    int id = Number(Pair(rest, "Id"));
    std::string name = prefix + std::string(rest);
    if (pafGetPropertiesId(id, name.c_str(), buffer, len + 1) != 0) buffer[0] = 0;
    return 0;
}

}  // namespace

extern "C" int pafCallPafFromStan(char* buffer, int len) {
    if (!buffer || len < 0) return 0;
    char* semicolon = std::strchr(buffer, ';');
    char* rest;
    if (semicolon) {
        *semicolon = 0;
        rest = semicolon + 1;
    } else {
        rest = buffer + std::strlen(buffer);
    }
    // The command name is copied out: the answer overwrites the buffer.
    std::string command = buffer;
    const char* c = command.c_str();
    if (Is(c, "OpenArf")) return OpenArf(buffer, len, rest);
    if (Is(c, "CloseArf")) {
        int rc = pafClosePafId(Number(Pair(rest, "Id")));
        if (rc == 0) buffer[0] = 0;
        return rc;
    }
    if (Is(c, "LookupAddress")) {
        int id = Number(Pair(rest, "Id"));
        bool lenient = Is(Pair(rest, "Lenient").c_str(), "True");
        MoveDataToStart(buffer, rest);
        return pafLookupAddress(id, buffer, len + 1, lenient ? 0 : 1);
    }
    if (Is(c, "DpidToAddress")) {
        long dpid = Number(Pair(rest, "Dpid"));
        return pafDpidToAddress(dpid, buffer, len + 1);
    }
    if (Is(c, "SetGeographicalCodes")) return SetCommand(buffer, len, rest, nullptr);
    if (Is(c, "SetPointsOfInterest")) return SetCommand(buffer, len, rest, "PointsOfInterest");
    if (Is(c, "SetOldPostcodeGif")) return SetCommand(buffer, len, rest, "OldPostcodeGif");
    if (Is(c, "SetGeographicalCodesFilter")) return SetCommand(buffer, len, rest, "GeographicalCodesFilter");
    if (Is(c, "SetStateFilter")) return SetCommand(buffer, len, rest, "StateFilter");
    if (Is(c, "SetAddressFilter")) return SetCommand(buffer, len, rest, "AddressFilter");
    if (Is(c, "SetGifCommonMinimumPercent")) return SetCommand(buffer, len, rest, "GifCommonMinimumPercent");
    if (Is(c, "LookupByAddressId")) return LookupByAddressId(buffer, len, rest);
    if (Is(c, "LookupByGeocode")) return LookupByGeocode(buffer, len, rest);
    if (Is(c, "FormatAddress")) return FormatAddress(buffer, len, rest);
    if (Is(c, "ValidatePartialAddress") || Is(c, "FixLastLine")) {
        int id = Number(Pair(rest, "Id"));
        MoveDataToStart(buffer, rest);
        return Is(c, "FixLastLine") ? pafFixLastLineId(id, buffer, len + 1)
                                    : pafValidatePartialAddressId(id, buffer, len + 1);
    }
    if (Is(c, "PostcodeToBsp")) return SortPlan(buffer, len, rest, "BSP:");
    if (Is(c, "PostcodeToNpsp")) return SortPlan(buffer, len, rest, "NPSP:");
    if (Is(c, "ReportError")) return ReportError(buffer, len, rest);
    if (Is(c, "GetErrorDescription")) {
        // The text of a code that failed on this thread, while its id is open.
        int code = Number(Pair(rest, "Code"));
        pafGetErrorDescription(buffer, code, len + 1);
        return 0;
    }
    if (Is(c, "GetProperties")) {
        int id = Number(Pair(rest, "Id"));
        std::string name = rest;
        return pafGetPropertiesId(id, name.c_str(), buffer, len + 1);
    }
    buffer[0] = 0;
    return 0;
}
