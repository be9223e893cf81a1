#include "builder/arfexport/ExportArfSpec.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/Console.h"
#include "builder/frame/IniFile.h"

namespace {

const char* const kFieldNames[kExportFieldCount + 1] = {
    "",                 "LocalityId",      "State",          "Postcode",        "LocalityName",
    "GroupId",          "StreetName",      "StreetType",     "StreetSuffix",    "PostalType",
    "AddressId",        "HouseNum1",       "HouseSuffix1",   "HouseNum2",       "HouseSuffix2",
    "UnitType",         "UnitNum",         "LevelType",      "LevelNum",        "Building1",
    "Building2",        "LotNum",          "PostalNum",      "PostalPrefix",    "PostalSuffix",
    "PrimaryPoint",     "SynonymName",     "SynonymPostcode", "SynonymValid",   "BorderState",
    "BorderPostcode",   "BorderLocality",  "AlternStreetName", "AlternStreetType", "AlternStreetSuffix",
    "LobbyName",        "PointRecno",      "GroupRecno",     "LocalityRecno",   "SynonymRecno",
    "BorderRecno",      "AlternRecno",     "LocalityType"};

const char* const kDateFormats[kDateFormatCount + 1] = {"",       "ddmmyyyy", "ddmmyy", "yyyymmdd", "yymmdd",
                                                        "mmddyyyy", "mmddyy", "mmyyyy", "mmyy",     "yyyymm",
                                                        "yymm",   "ddmm",     "mmdd"};

void SetList(int* list, std::initializer_list<int> fields) {
    int n = 0;
    for (int f : fields) list[n++] = f;
    list[n] = 0;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A non-zero decimal number is the byte code, else the first character.
char CharValue(const std::string& value) {
    int code = atoi(value.c_str());
    if (code) return static_cast<char>(code);
    return value.empty() ? 0 : value[0];
}

bool SameList(const int* a, const int* b) {
    for (int i = 0; i < kExportFieldCapacity; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

}  // namespace

const char* ExportFieldName(int n) { return n >= 1 && n <= kExportFieldCount ? kFieldNames[n] : ""; }

void ExportArfSpec::SetDefaultFields() {
    SetList(LocalityFields, {EF_State, EF_Postcode, EF_LocalityName});
    SetList(GroupFields, {EF_State, EF_Postcode, EF_LocalityName, EF_StreetName, EF_StreetType, EF_StreetSuffix,
                          EF_PostalType});
    int n = 0;
    for (int f : {EF_State, EF_Postcode, EF_LocalityName}) PointFields[n++] = f;
    for (int f = EF_StreetName; f <= EF_PrimaryPoint; ++f) PointFields[n++] = f;
    PointFields[n] = 0;
    SetList(SynonymFields, {EF_LocalityName, EF_Postcode, EF_State, EF_SynonymName, EF_SynonymPostcode, EF_SynonymValid});
    SetList(BorderFields, {EF_State, EF_Postcode, EF_LocalityName, EF_BorderState, EF_BorderPostcode, EF_BorderLocality});
    SetList(AlternFields, {EF_State, EF_Postcode, EF_LocalityName, EF_StreetName, EF_StreetType, EF_StreetSuffix,
                           EF_AlternStreetName, EF_AlternStreetType, EF_AlternStreetSuffix});
}

void ExportArfSpec::Clear() { *this = ExportArfSpec(); }

void ExportArfSpec::SetDefaults() {
    Clear();
    LocalityFile = "ExportLocality.txt";
    GroupFile = "ExportGroup.txt";
    PointFile = "ExportPoint.txt";
    SynonymFile = "ExportSynonym.txt";
    BorderFile = "ExportBorder.txt";
    AlternFile = "ExportAltern.txt";
    SynCityFile = "ExportSynonymCity.txt";
    Delimiter = '|';
    FieldNamesOnFirstLine = true;
    SetDefaultFields();
}

bool ExportArfSpec::operator==(const ExportArfSpec& o) const {
    return ARF == o.ARF && PostcodeARF == o.PostcodeARF && GIFs == o.GIFs && LocalityFile == o.LocalityFile &&
           GroupFile == o.GroupFile && PointFile == o.PointFile && SynonymFile == o.SynonymFile &&
           BorderFile == o.BorderFile && AlternFile == o.AlternFile && SynCityFile == o.SynCityFile &&
           Delimiter == o.Delimiter && QuoteChar == o.QuoteChar && FieldNamesOnFirstLine == o.FieldNamesOnFirstLine &&
           Reverse == o.Reverse && DateInFileName == o.DateInFileName && SameList(LocalityFields, o.LocalityFields) &&
           SameList(GroupFields, o.GroupFields) && SameList(PointFields, o.PointFields) &&
           SameList(SynonymFields, o.SynonymFields) && SameList(BorderFields, o.BorderFields) &&
           SameList(AlternFields, o.AlternFields) && NumberOfLocalities == o.NumberOfLocalities && State == o.State &&
           Locality == o.Locality && Postcode == o.Postcode && StreetTypeTranslation == o.StreetTypeTranslation &&
           StreetSuffixTranslation == o.StreetSuffixTranslation && UnitTypeTranslation == o.UnitTypeTranslation &&
           LevelTypeTranslation == o.LevelTypeTranslation;
}

std::vector<std::string> SplitNameList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) names.push_back(item);
        if (comma == std::string::npos) return names;
        start = comma + 1;
    }
}

bool ParseExportFieldList(int* list, int capacity, const char* text) {
    list[0] = 0;
    std::vector<std::string> items;
    std::string all = text ? text : "";
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        items.push_back(Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    int filled = 0;
    for (const std::string& item : items) {
        if (filled >= capacity - 1) break;
        int field = 0;
        if (!item.empty() && item.find_first_not_of("0123456789") == std::string::npos) {
            long n = strtol(item.c_str(), nullptr, 10);
            if (n >= 1 && n <= kExportFieldCount) field = static_cast<int>(n);
        }
        for (int n = 1; !field && n <= kExportFieldCount; ++n)
            if (strcasecmp(item.c_str(), kFieldNames[n]) == 0) field = n;
        if (!field) {
            if (Trim(all).empty())
                fprintf(stderr, "\nMissing field: %s\n", item.c_str());
            else
                fprintf(stderr, "\nUnknown field: '%s'\n", item.c_str());
            list[filled] = 0;
            return false;
        }
        list[filled++] = field;
        list[filled] = 0;
    }
    list[filled] = 0;
    return true;
}

bool IsInFieldList(const int* list, int field) {
    for (int i = 0; i < kExportFieldCapacity && list[i]; ++i)
        if (list[i] == field) return true;
    return false;
}

std::string ExportFieldListText(const int* list) {
    std::string text;
    for (int i = 0; i < kExportFieldCapacity && list[i]; ++i) text += (i ? "," : "") + std::string(ExportFieldName(list[i]));
    return text;
}

int DateFormatIndex(const char* text) {
    if (!text || !*text) return 0;
    for (int i = 1; i <= kDateFormatCount; ++i)
        if (strcasecmp(text, kDateFormats[i]) == 0) return i;
    return 0;
}

const char* DateFormatName(int format) { return format >= 0 && format <= kDateFormatCount ? kDateFormats[format] : ""; }

int PromptDateFormat(const char* prompt) {
    for (;;) {
        fprintf(stderr, "%s", prompt);
        char answer[PATH_MAX];
        if (!ReadAnswer(answer) || !answer[0]) return 0;
        if (int format = DateFormatIndex(answer)) return format;
        fprintf(stderr, "Invalid format. Please choose nothing or one of the following:\n");
        for (int i = 1; i <= kDateFormatCount; ++i) fprintf(stderr, "%s, ", kDateFormats[i]);
        fprintf(stderr, "\n");
    }
}

std::string MakeDatedFileName(const std::string& name, int format, const std::tm* date) {
    if (format < 1 || format > kDateFormatCount) return name;
    std::tm today{};
    if (!date) {
        time_t now = time(nullptr);
        localtime_r(&now, &today);
        date = &today;
    }
    // The parts in the order the format's name gives them.
    std::string text = "_";
    const std::string f = kDateFormats[format];
    char part[12];
    for (size_t i = 0; i < f.size();) {
        if (f.compare(i, 4, "yyyy") == 0) {
            snprintf(part, sizeof part, "%.4d", date->tm_year + 1900);
            i += 4;
        } else if (f.compare(i, 2, "yy") == 0) {
            snprintf(part, sizeof part, "%.2d", (date->tm_year + 1900) % 100);
            i += 2;
        } else if (f.compare(i, 2, "mm") == 0) {
            snprintf(part, sizeof part, "%.2d", date->tm_mon + 1);
            i += 2;
        } else {
            snprintf(part, sizeof part, "%.2d", date->tm_mday);
            i += 2;
        }
        text += part;
    }
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + text;
    return name.substr(0, dot) + text + name.substr(dot);
}

int ReadExportSpec(const char* path, ExportArfSpec& spec) {
    spec.Clear();
    spec.SetDefaultFields();
    IniFile ini;
    std::string error;
    if (int rc = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return rc;
    }
    if (IniSection* s = ini.FindSection("ExportArf")) {
        auto text = [&](const char* key, std::string& member, size_t size) {
            if (IniEntry* e = s->FindEntry(key)) member = e->Value().substr(0, size);
        };
        auto flag = [&](const char* key, bool& member) {
            if (IniEntry* e = s->FindEntry(key)) member = strcasecmp(e->Value().c_str(), "True") == 0;
        };
        text("ARF", spec.ARF, 255);
        text("PostcodeARF", spec.PostcodeARF, 255);
        if (IniEntry* e = s->FindEntry("GIF")) spec.GIFs.push_back(e->Value());
        if (IniEntry* e = s->FindEntry("GIFs")) spec.GIFs = SplitNameList(e->Value());
        text("LocalityFile", spec.LocalityFile, 255);
        text("GroupFile", spec.GroupFile, 255);
        text("PointFile", spec.PointFile, 255);
        text("SynonymFile", spec.SynonymFile, 255);
        text("BorderFile", spec.BorderFile, 255);
        text("AlternFile", spec.AlternFile, 255);
        text("SynCityFile", spec.SynCityFile, 255);
        if (IniEntry* e = s->FindEntry("Delimiter")) spec.Delimiter = CharValue(e->Value());
        if (IniEntry* e = s->FindEntry("QuoteChar")) spec.QuoteChar = CharValue(e->Value());
        if (IniEntry* e = s->FindEntry("NumberOfLocalities")) spec.NumberOfLocalities = atoi(e->Value().c_str());
        text("State", spec.State, 40);
        text("Locality", spec.Locality, 46);
        if (IniEntry* e = s->FindEntry("Postcode")) spec.Postcode = static_cast<uint16_t>(atoi(e->Value().c_str()));
        flag("Reverse", spec.Reverse);
        flag("FieldNamesOnFirstLine", spec.FieldNamesOnFirstLine);
        if (IniEntry* e = s->FindEntry("DateInFileName")) spec.DateInFileName = DateFormatIndex(e->Value().c_str());
        const std::pair<const char*, int*> lists[] = {{"LocalityFields", spec.LocalityFields},
                                                      {"GroupFields", spec.GroupFields},
                                                      {"PointFields", spec.PointFields},
                                                      {"SynonymFields", spec.SynonymFields},
                                                      {"BorderFields", spec.BorderFields},
                                                      {"AlternFields", spec.AlternFields}};
        for (const auto& [key, list] : lists)
            if (IniEntry* e = s->FindEntry(key))
                if (!ParseExportFieldList(list, kExportFieldCapacity, e->Value().c_str())) return ERR_EXPORT_FIELD_LIST;
    }
    const std::pair<const char*, TranslationMap*> translations[] = {
        {"StreetTypeTranslation", &spec.StreetTypeTranslation},
        {"StreetSuffixTranslation", &spec.StreetSuffixTranslation},
        {"UnitTypeTranslation", &spec.UnitTypeTranslation},
        {"LevelTypeTranslation", &spec.LevelTypeTranslation}};
    for (const auto& [name, map] : translations)
        if (IniSection* section = ini.FindSection(name)) ReadTranslationSection(section, *map);
    ini.ShowUnaccessedEntries(stderr, "Warning. The following lines ignored:");
    return 0;
}

int WriteExportSpec(const char* path, const ExportArfSpec& spec) {
    FILE* out = fopen(path, "w");
    if (!out) {
        perror(path);
        return -1;
    }
    fprintf(out, "[%s]\n", "ExportArf");
    auto text = [&](const char* key, const std::string& value) { fprintf(out, "%s=%s\n", key, value.c_str()); };
    text("ARF", spec.ARF);
    text("PostcodeARF", spec.PostcodeARF);
    std::string gifs;
    for (const std::string& g : spec.GIFs) gifs += (gifs.empty() ? "" : ",") + g;
    text("GIFs", gifs);
    text("LocalityFile", spec.LocalityFile);
    text("GroupFile", spec.GroupFile);
    text("PointFile", spec.PointFile);
    text("SynonymFile", spec.SynonymFile);
    text("BorderFile", spec.BorderFile);
    text("AlternFile", spec.AlternFile);
    text("SynCityFile", spec.SynCityFile);
    fprintf(out, "%s=%d\n", "Delimiter", static_cast<unsigned char>(spec.Delimiter));
    if (spec.QuoteChar) fprintf(out, "%s=%d\n", "QuoteChar", static_cast<unsigned char>(spec.QuoteChar));
    fprintf(out, "%s=%d\n", "NumberOfLocalities", spec.NumberOfLocalities);
    text("State", spec.State);
    text("Locality", spec.Locality);
    fprintf(out, "%s=%.4d\n", "Postcode", spec.Postcode);
    text("Reverse", spec.Reverse ? "True" : "False");
    text("FieldNamesOnFirstLine", spec.FieldNamesOnFirstLine ? "True" : "False");
    text("DateInFileName", DateFormatName(spec.DateInFileName));
    const std::pair<const char*, const int*> lists[] = {{"LocalityFields", spec.LocalityFields},
                                                        {"GroupFields", spec.GroupFields},
                                                        {"PointFields", spec.PointFields},
                                                        {"SynonymFields", spec.SynonymFields},
                                                        {"BorderFields", spec.BorderFields},
                                                        {"AlternFields", spec.AlternFields}};
    for (const auto& [key, list] : lists)
        if (list[0]) text(key, ExportFieldListText(list));
    const std::pair<const char*, const TranslationMap*> translations[] = {
        {"StreetTypeTranslation", &spec.StreetTypeTranslation},
        {"StreetSuffixTranslation", &spec.StreetSuffixTranslation},
        {"UnitTypeTranslation", &spec.UnitTypeTranslation},
        {"LevelTypeTranslation", &spec.LevelTypeTranslation}};
    for (const auto& [name, map] : translations) {
        if (map->empty()) continue;
        fprintf(out, "\n[%s]\n", name);
        for (const auto& [code, replacement] : *map) fprintf(out, "%s=%s\n", code.c_str(), replacement.c_str());
    }
    bool failed = ferror(out) != 0;
    if (fclose(out) != 0 || failed) {
        fprintf(stderr, "Cannot write %s\n", path);
        return -1;
    }
    return 0;
}
