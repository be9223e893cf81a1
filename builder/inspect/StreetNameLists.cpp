// Street types per street name, the unique street names, the code tables and
// the contents of a .tin index.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/RecordEncoders.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/RecordLines.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"
#include "common/ByteOrder.h"
#include "common/text/CompactCodes.h"
#include "datafiles/TstIndexFile.h"
#include "plugins/anz/records/ArfIndexDefinitions.h"

int ListStreetTypesPerStreetName() {
    VBase groups, alterns;
    if (int code = groups.Open("Group", VBase::read)) return code;
    int width = 3;
    if (int code = GetGroupDbFormat(groups, width)) return code;
    if (int code = alterns.Open("Altern", VBase::read)) return code;
    DbIndexStreetList list;
    DbIndexStreetName names;
    char error[256] = "";
    if (int code = list.OpenRead(nullptr, error, sizeof error, false, false)) return code;
    if (int code = names.OpenRead(nullptr, error, sizeof error, false, false)) return code;
    FILE* out = nullptr;
    if (!OpenFile(out, "StreetTypesPerStreetName.txt", "w")) return -1;
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) {
        fclose(out);
        return code;
    }
    fprintf(stderr, "Compiling a list of street types per street name\n");
    const long count = static_cast<long>(list.RecordCount());
    long long total = 0;
    int largest = 0;
    std::string largestName;
    ProgressDisplay progress("Record:        ");
    for (long i = 0; i < count; ++i) {
        unsigned char key[24] = {};
        unsigned char value[4] = {};
        if (int code = list.FindByPos(i, key, value)) {
            fclose(out);
            return code;
        }
        char unpacked[33] = {};
        Decompress6(unpacked, reinterpret_cast<const char*>(key), 32);
        std::string name = unpacked;
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // The records whose first 8 characters are those of the name.
        unsigned char search[6] = {};
        const std::string head = name.substr(0, 8);
        if (!head.empty())
            Compress6(reinterpret_cast<char*>(search), sizeof search, head.c_str(), static_cast<unsigned long>(head.size()));
        std::set<int> types;
        int64_t position = 0;
        unsigned char found[6] = {};
        memcpy(found, search, 6);
        int32_t number = 0;
        int rc = names.Find(found, &number, position, DbIndex::find_next);
        while (rc == 0) {
            char prefix[9] = {};
            Decompress6(prefix, reinterpret_cast<const char*>(found), 8);
            std::string entry = prefix;
            while (!entry.empty() && entry.back() == ' ') entry.pop_back();
            if (entry != head) break;
            if (number == 0) {
                rc = names.FindByPos(++position, found, &number);
                continue;
            }
            GroupRec group;
            AlternStreetRec altern;
            if (int code = ReadGroupAndAltern(groups, alterns, number, group, altern, width)) {
                fclose(out);
                return code;
            }
            const char* streetName = number > 0 ? group.StreetName : altern.AlternateStreetName;
            const char* type = number > 0 ? group.StreetType : altern.AlternateStreetType;
            if (name == streetName)
                if (int position1 = FindNameInList(gCodeRecs, CodeRecs::StreetTypes, type)) types.insert(position1);
            rc = names.FindByPos(++position, found, &number);
        }
        if (rc != 0 && rc != DBINDEX_NOT_FOUND && rc != DBINDEX_FIND_EOF) {
            fclose(out);
            return rc;
        }
        for (int t : types) fprintf(out, "%s;", gCodeRecs.Abbreviated(CodeRecs::StreetTypes, static_cast<unsigned>(t)));
        fprintf(out, "\n");
        total += static_cast<long long>(types.size());
        if (static_cast<int>(types.size()) > largest) {
            largest = static_cast<int>(types.size());
            largestName = name;
        }
        progress.Show(i);
    }
    progress.Final(count);
    if (int code = CloseOutput(out)) return code;
    fprintf(stderr, "Maximum number of street types was %d for '%s'.\n", largest, largestName.c_str());
    fprintf(stderr, "Average number of street types per street was (%lld / %ld = ) %lld\n", total, count,
            count ? total / count : 0);
    return 0;
}

int ExportStreetNames() {
    fprintf(stderr, "Name of file to export to [StreetNames.txt]: ");
    std::string name, answer;
    if (!ReadWholeAnswer(name)) return 0;
    if (name.empty()) name = "StreetNames.txt";
    fprintf(stderr, "Include street types and suffixes (y/n) [n]:");
    if (!ReadWholeAnswer(answer)) return 0;
    const bool types = !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
    fprintf(stderr, "Include alternate street names (y/n) [y]:");
    if (!ReadWholeAnswer(answer)) return 0;
    const bool alternates = answer.empty() || (answer[0] != 'n' && answer[0] != 'N');
    fprintf(stderr, "Exporting unique street names...\n");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    VBase groups, alterns;
    int width = 3;
    if (int code = OpenStreetDatabases(groups, alterns, width)) return code;
    std::set<std::string> lines;
    auto take = [&](const char* street, const char* type, const char* suffix) {
        if (!street[0]) return;
        lines.insert(types ? std::string(street) + "\t" + type + "\t" + suffix : std::string(street));
    };
    for (long g = 1; g <= groups.RecCount(); ++g) {
        GroupRec group;
        AlternStreetRec none;
        if (int code = ReadGroupAndAltern(groups, alterns, g, group, none, width)) return code;
        take(group.StreetName, group.StreetType, group.StreetSuffix);
    }
    for (long a = 1; alternates && a <= alterns.RecCount(); ++a) {
        GroupRec none;
        AlternStreetRec altern;
        if (int code = ReadGroupAndAltern(groups, alterns, -a, none, altern, width)) return code;
        take(altern.AlternateStreetName, altern.AlternateStreetType, altern.AlternateStreetSuffix);
    }
    FILE* out = nullptr;
    if (!OpenFile(out, name.c_str(), "w")) return -1;
    for (const std::string& line : lines) fprintf(out, "%s\n", line.c_str());
    return CloseOutput(out);
}

int PrintArfAbbreviations() {
    CodeRecs codes;
    if (int code = LoadArfCodeRecs(nullptr, codes)) return code;
    static const char* const kTitles[] = {"STATES",       "STREET TYPES",    "STREET SUFFIXES",
                                          "PO BOX TYPES", "FLAT UNIT TYPES", "LEVEL TYPES"};
    for (int section = 0; section < CodeRecs::kSections; ++section) {
        printf("%s\n%s\n", kTitles[section], std::string(strlen(kTitles[section]), '-').c_str());
        for (unsigned n = 1; codes.Abbreviated(section, n)[0]; ++n)
            printf("%s=%s\n", codes.Expanded(section, n), codes.Abbreviated(section, n));
        printf("\n");
    }
    return 0;
}

int DumpTinFile() {
    const std::string file = ChooseFile("TIN index file", "*.tin");
    if (file.empty()) return 0;
    TstIndexFile index;
    char error[256] = "";
    if (int code = index.Read(file.c_str(), error, sizeof error)) {
        fprintf(stderr, "Error %d. %s\n", code, error);
        return code;
    }
    fprintf(stderr, "Enter the name of the file to dump index to: ");
    std::string name;
    if (!ReadWholeAnswer(name) || name.empty()) return 0;
    FILE* out = nullptr;
    if (!OpenFile(out, name.c_str(), "w")) return -2;
    index.DumpToFile(out);
    return CloseOutput(out);
}
