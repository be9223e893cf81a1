// A stand-in of libwendle for the service's tests of list, search and
// validation operations: it answers from a script in the working directory
// of the process, "scripted_paf.txt", read again at every opening of an id
// and at every validation (the service keeps validating ids between requests).
// One entry a line, "\t" in a value standing for a TAB:
//
//   <List>+=<record>       a record of the list, in order
//   <List>*=<n>            n generated records of the 42-field address layout
//                          after those (street "<List><i>", Dpid 30000000+i)
//   <List>Code=<code>      the call that begins the list answers the code
//   <List>FailAt=<k>:<code> the call that would give record k (from 0) answers the code
//   Validate=<record>      the record of pafValidateFullAddressId (default: the input)
//   ValidateCode=<code>    its code; ValidateDetail=<text> its detail text
//   FindStatus=<n>         pafGetFindStatusId
//   Invalid=<text>         the rejected values of a concordance
//   Statistics=<text>      pafGetSearchStatistics (default: its arguments)
//   Property.<Name>=<v>    a reference-file property (also of id 0, the library's own)
//   Property.<Arf>.<Name>=<v> the property of one reference file, before Property.<Name>
//   Format=<text>          pafFormatAddressId (default: AddressLine1, and with
//                          options other than 3 ", " AddressLine2 when set)
//
// Lists: Address (pafGetAddressId), Hint (pafGetAddressHintId), Popup
// (pafGetPopupHintId), Search
// (pafBeginAddressSearch), Polygon (pafBeginPolygonSearch), Concordance
// (rows "field\tvalue\tproportion"). A record that does not fit the caller's
// buffer gives 601 and is kept for "LastResultLength" and "LastResult". The
// calls that begin a list or validate, and the setting of the search range
// "LatLongSearchRange", are appended to "scripted_calls.txt".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "addressfile/WendleApi.h"

namespace {

constexpr int kNotHere = 6408;

struct Script {
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, std::string> values;
};

struct Id {
    Script script;
    std::map<std::string, std::string> properties;
    std::vector<std::string>* list = nullptr;
    std::string listName;
    size_t next = 0;
    std::string lastResult;
    std::string arf;
};

std::mutex gLock;
std::map<int, Id> gIds;
int gNextId = 1;

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 't') {
            out += '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Generated(const std::string& list, int i) {
    std::vector<std::string> fields(42);
    fields[0] = "QLD";
    fields[1] = "4000";
    fields[2] = "TOWN";
    fields[3] = list + std::to_string(i);
    fields[7] = std::to_string(30000000 + i);
    fields[25] = "F";
    fields[33] = "0";
    std::string record;
    for (size_t f = 0; f < fields.size(); ++f) record += (f ? "\t" : "") + fields[f];
    return record;
}

Script ReadScript() {
    Script script;
    std::ifstream in("scripted_paf.txt");
    std::string line;
    while (std::getline(in, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        std::string key = line.substr(0, equals), value = Unescape(line.substr(equals + 1));
        if (key.back() == '+') {
            script.lists[key.substr(0, key.size() - 1)].push_back(value);
        } else if (key.back() == '*') {
            std::string name = key.substr(0, key.size() - 1);
            int n = atoi(value.c_str());
            auto& list = script.lists[name];
            for (int i = 0; i < n; ++i) list.push_back(Generated(name, static_cast<int>(list.size())));
        } else {
            script.values[key] = value;
        }
    }
    return script;
}

void LogCall(const std::string& text) {
    FILE* f = fopen("scripted_calls.txt", "a");
    if (!f) return;
    fprintf(f, "%s\n", text.c_str());
    fclose(f);
}

int Put(Id& id, const std::string& text, char* output, int size) {
    if (!output || size < 1) return kNotHere;
    if (text.size() >= static_cast<size_t>(size)) {
        id.lastResult = text;
        output[0] = '\0';
        return 601;
    }
    memcpy(output, text.c_str(), text.size() + 1);
    return 0;
}

std::string Value(const Id& id, const std::string& key) {
    auto v = id.script.values.find(key);
    return v == id.script.values.end() ? "" : v->second;
}

bool Has(const Id& id, const std::string& key) {
    return id.script.values.count(key) != 0;
}

// Begins a list: its code, or 0 with the list set.
int Begin(Id& id, const std::string& name) {
    id.listName = name;
    id.list = &id.script.lists[name];
    id.next = 0;
    return atoi(Value(id, name + "Code").c_str());
}

// The next record of the list begun: "" at its end.
int Next(Id& id, char* output, int size) {
    if (!id.list) return kNotHere;
    std::string failAt = Value(id, id.listName + "FailAt");
    if (!failAt.empty() && static_cast<size_t>(atoi(failAt.c_str())) == id.next) {
        size_t colon = failAt.find(':');
        return colon == std::string::npos ? -1 : atoi(failAt.c_str() + colon + 1);
    }
    if (id.next >= id.list->size()) return Put(id, "", output, size);
    return Put(id, (*id.list)[id.next++], output, size);
}

Id* Find(int id) {
    auto it = gIds.find(id);
    return it == gIds.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

#define SCRIPTED_ID(name)                      \
    std::lock_guard<std::mutex> guard(gLock); \
    Id* name = Find(idNumber);                \
    if (!name) return 1001

int pafOpenArfId(int* id, int, const char* arf) {
    std::lock_guard<std::mutex> guard(gLock);
    int n = gNextId++;
    gIds[n].script = ReadScript();
    gIds[n].arf = arf ? arf : "";
    *id = n;
    LogCall(std::string("OpenArf|") + (arf ? arf : ""));
    return 0;
}
int pafClosePafId(int id) {
    std::lock_guard<std::mutex> guard(gLock);
    gIds.erase(id);
    return 0;
}
int pafGetPropertiesId(int idNumber, const char* nameText, char* value, int size) {
    std::lock_guard<std::mutex> guard(gLock);
    if (idNumber == 0 && !Find(0)) gIds[0].script = ReadScript();
    Id* id = Find(idNumber);
    if (!id) return 1001;
    std::string name = nameText ? nameText : "";
    if (name == "LastResultLength") {
        if (id->lastResult.empty()) return Put(*id, "", value, size);
        return Put(*id, std::to_string(id->lastResult.size()), value, size);
    }
    if (name == "LastResult") {
        std::string last = id->lastResult;
        return Put(*id, last, value, size);
    }
    auto set = id->properties.find(name);
    if (set != id->properties.end()) return Put(*id, set->second, value, size);
    if (Has(*id, "Property." + id->arf + "." + name)) return Put(*id, Value(*id, "Property." + id->arf + "." + name), value, size);
    return Put(*id, Value(*id, "Property." + name), value, size);
}
int pafSetPropertiesId(int idNumber, const char* name, const char* value) {
    SCRIPTED_ID(id);
    id->properties[name ? name : ""] = value ? value : "";
    if (name && strcmp(name, "LatLongSearchRange") == 0) LogCall(std::string("SetProperty|") + name + "|" + (value ? value : ""));
    return 0;
}
int pafGetErrorDescription(char* text, int code, int size) {
    if (!text || size < 1) return kNotHere;
    snprintf(text, static_cast<size_t>(size), "Scripted error %d", code);
    return 0;
}
int pafGetAddressId(int idNumber, const char* request, char* address, int size) {
    SCRIPTED_ID(id);
    LogCall(std::string("GetAddress|") + (request ? request : ""));
    if (int code = Begin(*id, "Address")) return code;
    return Next(*id, address, size);
}
int pafGetNextAddressId(int idNumber, char* address, int size) {
    SCRIPTED_ID(id);
    return Next(*id, address, size);
}
int pafGetAddressHintId(int idNumber, const char* locality, const char* street, char* hint, int size) {
    SCRIPTED_ID(id);
    LogCall(std::string("GetAddressHint|") + (locality ? locality : "") + "|" + (street ? street : ""));
    if (int code = Begin(*id, "Hint")) return code;
    return Next(*id, hint, size);
}
int pafGetNextAddressHintId(int idNumber, char* hint, int size) {
    SCRIPTED_ID(id);
    return Next(*id, hint, size);
}
int pafGetPopupHintId(int idNumber, const char* locality, const char* street, int type, char* hint, int size) {
    SCRIPTED_ID(id);
    LogCall(std::string("GetPopupHint|") + (locality ? locality : "") + "|" + (street ? street : "") + "|" +
            std::to_string(type));
    if (int code = Begin(*id, "Popup")) return code;
    return Next(*id, hint, size);
}
int pafGetNextPopupHintId(int idNumber, char* hint, int size) {
    SCRIPTED_ID(id);
    return Next(*id, hint, size);
}
int pafGetFindStatusId(int idNumber) {
    SCRIPTED_ID(id);
    return atoi(Value(*id, "FindStatus").c_str());
}
int pafValidateFullAddressId(int idNumber, const char* input, char* output, int size, int flags, char* errorText) {
    SCRIPTED_ID(id);
    id->script = ReadScript();
    id->list = nullptr;
    if (errorText) errorText[0] = '\0';
    LogCall(std::string("ValidateFullAddress|") + (input ? input : "") + "|" + std::to_string(flags));
    if (int code = atoi(Value(*id, "ValidateCode").c_str())) {
        if (errorText) snprintf(errorText, 256, "%s", Value(*id, "ValidateDetail").c_str());
        return code;
    }
    return Put(*id, Has(*id, "Validate") ? Value(*id, "Validate") : std::string(input ? input : ""), output, size);
}
int pafGetSearchStatistics(int idNumber, const char* t1, const char* t2, const char* t3, const char* t4, char* output,
                           int size) {
    SCRIPTED_ID(id);
    std::string call = std::string(t1) + "|" + t2 + "|" + t3 + "|" + t4;
    LogCall("GetSearchStatistics|" + call);
    if (int code = atoi(Value(*id, "StatisticsCode").c_str())) return code;
    return Put(*id, Has(*id, "Statistics") ? Value(*id, "Statistics") : call, output, size);
}
int pafBeginPolygonSearch(int idNumber, const char* polygon, const char* start) {
    SCRIPTED_ID(id);
    LogCall(std::string("BeginPolygonSearch|") + (polygon ? polygon : "") + "|" + (start ? start : ""));
    return Begin(*id, "Polygon");
}
int pafGetNextAddressInPolygon(int idNumber, char* address, int size) {
    SCRIPTED_ID(id);
    return Next(*id, address, size);
}
int pafBeginAddressSearch(int idNumber, const char* input) {
    SCRIPTED_ID(id);
    LogCall(std::string("BeginAddressSearch|") + (input ? input : ""));
    return Begin(*id, "Search");
}
int pafGetNextAddressSearch(int idNumber, char* address, int size) {
    SCRIPTED_ID(id);
    return Next(*id, address, size);
}
int pafBeginGifConcordance(int idNumber, const char* t1, const char* t2, const char* t3, const char* t4, char* invalid,
                           int size) {
    SCRIPTED_ID(id);
    LogCall(std::string("BeginGifConcordance|") + t1 + "|" + t2 + "|" + t3 + "|" + t4);
    if (invalid && size > 0) snprintf(invalid, static_cast<size_t>(size), "%s", Value(*id, "Invalid").c_str());
    return Begin(*id, "Concordance");
}
int pafGetNextGifConcordance(int idNumber, char* field, int fieldSize, char* value, int valueSize, double* proportion) {
    SCRIPTED_ID(id);
    char row[1024] = "";
    int code = Next(*id, row, sizeof row);
    if (code) return code;
    std::string text = row;
    size_t tab1 = text.find('\t'), tab2 = tab1 == std::string::npos ? tab1 : text.find('\t', tab1 + 1);
    std::string f = text.substr(0, tab1);
    std::string v = tab1 == std::string::npos ? "" : text.substr(tab1 + 1, tab2 == std::string::npos ? tab2 : tab2 - tab1 - 1);
    if (proportion) *proportion = tab2 == std::string::npos ? 0.0 : atof(text.c_str() + tab2 + 1);
    if (int rc = Put(*id, f, field, fieldSize)) return rc;
    return Put(*id, v, value, valueSize);
}

int pafFormatAddressId(int idNumber, const char* input, char* output, long options, int size) {
    SCRIPTED_ID(id);
    LogCall("FormatAddress|" + std::to_string(options));
    if (Has(*id, "Format")) return Put(*id, Value(*id, "Format"), output, size);
    std::vector<std::string> fields;
    std::string record = input ? input : "";
    size_t start = 0;
    for (size_t tab; (tab = record.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(record.substr(start, tab - start));
    fields.push_back(record.substr(start));
    fields.resize(45);
    std::string line = fields[39];
    if (options != 3 && !fields[40].empty()) line += ", " + fields[40];
    return Put(*id, line, output, size);
}

// The rest of the binding's exports: not offered here.
int pafOpenPafMemId(int*, int) { return kNotHere; }
int pafOpenPafId(int*) { return kNotHere; }
int pafGetDpidId(int, char*, int) { return kNotHere; }
int pafGetDpidNonAmasId(int, char*, int) { return kNotHere; }
int pafFixLastLineId(int, char*, int) { return kNotHere; }
int pafGetBorderPostcodesId(int, short, char*, int) { return kNotHere; }
int pafDpidToAddressId(int, long, char*, int) { return kNotHere; }
int pafGetParsedInputId(int, char*, int) { return kNotHere; }
int pafFormatAddressS(char*, int) { return kNotHere; }
int pafFormatAddress(const char*, char*, long) { return kNotHere; }
int pafReadLocalityRecord(long, char*, long*, long*) { return kNotHere; }
int pafReadGroupRecord(long, char*, long*, long*) { return kNotHere; }
int pafReadPointRecord(long, char*) { return kNotHere; }
int pafReadSynonymRecord(long, char*, long*) { return kNotHere; }
int pafReadBorderRecord(int, int*, int*) { return kNotHere; }
int pafGetLocalityRecordCount() { return 0; }
int pafGetGroupRecordCount() { return 0; }
int pafGetPointRecordCount() { return 0; }
int pafGetSynonymRecordCount() { return 0; }
int pafBuildBarcode_(const char*, const char*, const char*, int, char*, int*) { return kNotHere; }
int pafCustInfoBarcode(char*, int) { return kNotHere; }
int pafGenerateBarcode(char*, int) { return kNotHere; }
int pafDpidToBarcode(char*, int) { return kNotHere; }
int pafPostcodeToBsp(char*, int) { return kNotHere; }
int pafPostcodeToNpsp(char*, int) { return kNotHere; }
int pafForceCloseAll() { return 0; }
int pafUpdateArfs(int*, int*) { return kNotHere; }
int pafGetLocalityRecordCountId(int) { return 0; }
int pafGetGroupRecordCountId(int) { return 0; }
int pafGetPointRecordCountId(int) { return 0; }
int pafGetSynonymRecordCountId(int) { return 0; }
int pafReadLocalityRecordId(int, long, char*, long*, long*) { return kNotHere; }
int pafReadGroupRecordId(int, long, char*, long*, long*) { return kNotHere; }
int pafReadPointRecordId(int, long, char*, int) { return kNotHere; }
int pafReadSynonymRecordId(int, long, char*, long*) { return kNotHere; }
int pafReadBorderRecordId(int, int, int*, int*) { return kNotHere; }
int pafSetGeographicalCodesId(int, const char*) { return 0; }

}  // extern "C"
