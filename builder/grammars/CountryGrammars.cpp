/*
 * Turns delimited lists of places into tables that map each name to its postcodes, and offers this
 * as a menu on the console. An item asks for the file, its heading line and its delimiter, has a
 * Create function fill one or two NameMaps through ForEachLine, and hands them to WriteMapFile.
 * Lines with the same name are merged inside the map, so the whole file must be read before
 * anything is written. Each step of an item returns 0 or a negative code; the first failure ends
 * the item, and the menu prints the code and asks again.
 */
#include "builder/grammars/CountryGrammars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/Portability.h"

namespace {

// Whether the "_"-joined value holds the item as a whole item.
bool HasItem(const std::string& value, const std::string& item) {
    for (size_t at = 0;;) {
        // Each turn compares the piece from at to the next "_", or to the end of the value. Whole
        // pieces matter for codes that begin alike: "AB1" is not found in "AB10", so both can
        // stand in one list.
        size_t end = value.find('_', at);
        if (value.compare(at, (end == std::string::npos ? value.size() : end) - at, item) == 0 &&
            (end == std::string::npos ? value.size() : end) - at == item.size())
            return true;
        if (end == std::string::npos) return false;
        at = end + 1;
    }
}

// The first item of a key becomes its value and a later one is joined on only if it is new: OTTAWA
// with K1A, K1P and K1A again gives "K1A_K1P", in the order of the file.
void AppendItem(NameMap& map, const std::string& key, const std::string& item) {
    auto [it, added] = map.emplace(key, item);
    if (!added && !HasItem(it->second, item)) it->second += "_" + item;
}

// Puts a new item in front, so the newest comes first. States and towns go in this way while
// postcodes are appended, which keeps the names ahead of the codes within one value.
void PrependItem(std::string& value, const std::string& item) {
    if (!HasItem(value, item)) value = item + "_" + value;
}

// Spellings with and without hyphens must fall on one key: "SAINT-LAURENT" is stored as "SAINT
// LAURENT".
std::string Hyphens(std::string name) {
    for (char& c : name)
        if (c == '-') c = ' ';
    return name;
}

// Calls take with each non-empty line (numbered from 1, after a skipped
// first line): -4 when the file cannot be opened, else 0.
int ForEachLine(const std::string& path, bool skipFirstLine,
                const std::function<void(int number, const std::string& line)>& take) {
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) return -4;
    LineReader reader(in);
    char* text;
    size_t length;
    if (skipFirstLine) reader.Next(text, length);
    fprintf(stderr, "Processing:");
    ProgressDisplay progress("           ");
    int number = 0;
    while (reader.Next(text, length)) {
        // Empty lines are counted although take does not get them, so the numbers in messages
        // still match the position among the data lines.
        ++number;
        if (length) take(number, std::string(text, length));
        progress.Show(number);
    }
    progress.Final(number);
    fclose(in);
    return 0;
}

const char* IsoCode(Country country) {
    switch (country) {
        case Country::Canada: return "CAN";
        case Country::UnitedStates: return "USA";
        case Country::UnitedKingdom: return "GBR";
        case Country::Australia: return "AUS";
        // New Zealand falls to the default. CreateCityToPcodeMap turns it away before it asks for
        // a code, and CreateNzSuburbMaps passes "NZL" itself.
        default: return "NZL";
    }
}

// The fields of a line: the six of the combined file (false unless its ISO
// code is iso) or the three of a single-country file, into f; false, with
// the readers' message, for a line without enough delimiters.
bool SplitPlaceLine(const std::string& line, int number, char delimiter, bool combined, const char* iso,
                    std::string f[6]) {
    if (combined) {
        if (!SplitSixFields(line, delimiter, f)) {
            fprintf(stderr, "Invalid line %d\n", number);
            return false;
        }
        // A line of another country gives false without a message, as it is no error in a combined
        // file: each pass picks out its own country and passes over the rest.
        return f[0] == iso;
    }
    if (!SplitThreeFields(line, delimiter, f)) {
        fprintf(stderr, "Invalid line %d: '%s'\n", number, line.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Only the first two delimiters cut the line: "a,b" gives "a", "b" and an empty third field,
// "a,b,c,d" gives "c,d" as the third. On false the fields are left as they were.
bool SplitThreeFields(const std::string& line, char delimiter, std::string fields[3]) {
    size_t first = line.find(delimiter);
    if (first == std::string::npos) return false;
    size_t second = line.find(delimiter, first + 1);
    fields[0] = line.substr(0, first);
    fields[1] = line.substr(first + 1, (second == std::string::npos ? line.size() : second) - first - 1);
    fields[2] = second == std::string::npos ? std::string() : line.substr(second + 1);
    return true;
}

bool SplitSixFields(const std::string& line, char delimiter, std::string fields[6]) {
    std::vector<size_t> at;
    // Six positions are enough: the first five separate the fields and the sixth only marks where
    // the last one ends, so "a,b,c,d,e,f,g" gives "f" as its sixth field.
    for (size_t p = line.find(delimiter); p != std::string::npos && at.size() < 6; p = line.find(delimiter, p + 1))
        at.push_back(p);
    if (at.size() < 4) return false;
    size_t begin = 0;
    for (int i = 0; i < 6; ++i) {
        // With four delimiters there are five fields: index 4 runs to the end of the line and
        // index 5 is cleared, so nothing from an earlier use of the array stays in it.
        if (i > static_cast<int>(at.size())) {
            fields[i].clear();
            continue;
        }
        size_t end = i < static_cast<int>(at.size()) ? at[static_cast<size_t>(i)] : line.size();
        fields[i] = line.substr(begin, end - begin);
        begin = end + 1;
    }
    return true;
}

int PromptDelimitedFile(const char* prompt, std::string& path, bool& namesOnFirstLine, char& delimiter) {
    fprintf(stderr, "%s", prompt);
    char answer[PATH_MAX];
    if (!ReadAnswer(answer) || !answer[0]) return -1;
    if (!FileExists_(answer)) {
        fprintf(stderr, "File doesn't exist: '%s'\n", answer);
        return -2;
    }
    // The path is copied now because the next answers overwrite the buffer. It stays set when a
    // later answer fails, so a caller must go by the returned code.
    path = answer;
    fprintf(stderr, "Field names on first line (y/n)?");
    if (!ReadAnswer(answer)) return -1;
    // Only the first letter counts. An empty answer is neither yes nor no and gives -3, whereas an
    // answer that cannot be read gives -1.
    if (answer[0] == 'y' || answer[0] == 'Y')
        namesOnFirstLine = true;
    else if (answer[0] == 'n' || answer[0] == 'N')
        namesOnFirstLine = false;
    else
        return -3;
    fprintf(stderr, "Delimiter character (or ASCII value):");
    if (!ReadAnswer(answer) || !answer[0]) return -1;
    int code = atoi(answer);
    // A number from 1 to 255 is a character code: "59" is a semicolon and "9" a tab, not the
    // digit. Text such as "," converts to 0 and stands for its own first character.
    delimiter = code > 0 && code < 256 ? static_cast<char>(code) : answer[0];
    return 0;
}

// Splits a line, picks the fields for the country, cuts the postcode down to an item and merges it
// into the map. Entries already in the map are kept and added to, so a table of one country needs
// an empty map at the start. An unusable line is skipped and the result is still 0.
int CreateCityToPcodeMap(const std::string& path, bool skipFirstLine, char delimiter, Country country, NameMap& map,
                         bool combined) {
    if (country == Country::NewZealand) {
        fprintf(stderr, "\nERROR: CreateCityToPcodeMap called for NZ\n");
        return -8;
    }
    return ForEachLine(path, skipFirstLine, [&](int number, const std::string& line) {
        std::string f[6];
        if (!SplitPlaceLine(line, number, delimiter, combined, IsoCode(country), f)) return;
        // Combined: postcode, state and City_Town (Australia: Locality); single: postcode, name, the rest.
        const std::string postcode = f[combined ? 1 : 0], state = combined ? f[4] : f[2];
        std::string name = !combined ? f[1] : country == Country::Australia ? f[2] : f[3];
        name = Hyphens(name);
        std::string item;
        switch (country) {
            case Country::UnitedKingdom: {
                // The part before the space varies in length, so it cannot be cut at a fixed
                // count: "AB10 1XG" gives "AB10". Without a space there is no telling where it
                // ends, and the line is left out.
                size_t space = postcode.find(' ');
                if (space == std::string::npos) {
                    fprintf(stderr, "No space in postcode on line %d: '%s'\n", number, postcode.c_str());
                    return;
                }
                item = postcode.substr(0, space);
                break;
            }
            case Country::Australia: item = postcode; break;
            // "K1A 0B1" gives "K1A" and "10001" gives "100". A shorter postcode is taken whole,
            // since substr stops at the end of the string.
            default: item = postcode.substr(0, 3); break;
        }
        if (country != Country::Australia) {
            AppendItem(map, name, item);
            return;
        }
        // WESTON starts as "ACT_2611". A line with 3977 and VIC first appends the postcode, then
        // puts the state in front: "VIC_ACT_2611_3977". A repeat of the first line changes
        // nothing.
        auto [it, added] = map.emplace(name, state + "_" + item);
        if (added) return;
        if (!HasItem(it->second, item)) it->second += "_" + item;
        PrependItem(it->second, state);
    });
}

int CreateZipToStateMap(const std::string& path, bool skipFirstLine, char delimiter, NameMap& map) {
    return ForEachLine(path, skipFirstLine, [&](int number, const std::string& line) {
        std::string f[3];
        if (!SplitThreeFields(line, delimiter, f)) {
            fprintf(stderr, "Invalid line %d: '%s'\n", number, line.c_str());
            return;
        }
        // "10001,NEW YORK,NY" and "10002,NEW YORK,NJ" share the key "10" and give "NY_NJ"; the
        // city is not used.
        AppendItem(map, line.substr(0, 2), f[2]);
    });
}

// One pass fills both maps. Names are used as they stand, without the change of hyphens made for
// the other countries.
int CreateNzSuburbMaps(const std::string& path, bool skipFirstLine, char delimiter, NameMap& suburbs, NameMap& towns,
                       bool combined) {
    return ForEachLine(path, skipFirstLine, [&](int number, const std::string& line) {
        std::string f[6];
        if (!SplitPlaceLine(line, number, delimiter, combined, "NZL", f)) return;
        const std::string postcode = f[combined ? 1 : 0], suburb = f[combined ? 2 : 1], town = f[combined ? 3 : 2];
        // A line without a suburb makes no suburb entry but still adds its postcode to the town
        // below.
        if (!suburb.empty()) {
            auto [it, added] = suburbs.emplace(suburb, town + "_" + postcode);
            if (!added) {
                if (!HasItem(it->second, postcode)) it->second += "_" + postcode;
                PrependItem(it->second, town);
            }
        }
        AppendItem(towns, town, postcode);
    });
}

int WriteMapFile(const NameMap& map, const std::string& path) {
    StagedFile out;
    if (!out.Open(path)) {
        perror(path.c_str());
        return -8;
    }
    fprintf(stderr, "Writing to file...");
    for (const auto& [key, value] : map) fprintf(out.f(), "%s=%s\n", key.c_str(), value.c_str());
    // Commit must follow the last line and decides the result: the count is printed only after it
    // succeeds.
    if (!out.Commit()) {
        perror(path.c_str());
        return -8;
    }
    fprintf(stderr, "%d records written to '%s'\n", static_cast<int>(map.size()), path.c_str());
    return 0;
}

namespace {

int CityItem(const char* prompt, Country country, const char* file, bool withZips) {
    std::string path;
    bool names = false;
    char delimiter = ',';
    if (int code = PromptDelimitedFile(prompt, path, names, delimiter)) return code;
    NameMap map;
    if (int code = CreateCityToPcodeMap(path, names, delimiter, country, map, false)) return code;
    if (int code = WriteMapFile(map, file)) return code;
    if (!withZips) return 0;
    // The map is used again, so the city names must go first or they would be written to the state
    // table too.
    map.clear();
    if (int code = CreateZipToStateMap(path, names, delimiter, map)) return code;
    return WriteMapFile(map, "USZipToState.txt");
}

// Both maps are complete before either table is written, so a failed read starts no table.
int NzItem(const std::string& path, bool names, char delimiter, bool combined) {
    NameMap suburbs, towns;
    if (int code = CreateNzSuburbMaps(path, names, delimiter, suburbs, towns, combined)) return code;
    if (int code = WriteMapFile(suburbs, "NZSuburbToCityPcode.txt")) return code;
    return WriteMapFile(towns, "NZCityToPcode.txt");
}

// Asks once, then reads the same file five times, once per country. A line with too few delimiters
// is therefore reported in each pass.
int CombinedItem() {
    std::string path;
    bool names = false;
    char delimiter = ',';
    if (int code = PromptDelimitedFile("Create a grammar files used in IntGeocode3.grm:\nRequires a delimited text file "
                                       "with these 6 fields in order:\nISO, Postcode, Locality, City_Town, State, "
                                       "RD_Number\nEnter the name of this text file:",
                                       path, names, delimiter))
        return code;
    const struct {
        Country country;
        const char* file;
    } tables[] = {{Country::Canada, "CAMunicipalityToPcode.txt"},
                  {Country::UnitedKingdom, "UKTownToPcode.txt"},
                  {Country::UnitedStates, "USCityToZip.txt"},
                  {Country::Australia, "AULocalityToStatePcode.txt"}};
    for (const auto& t : tables) {
        // A new map for each country keeps its names out of the next table.
        NameMap map;
        if (int code = CreateCityToPcodeMap(path, names, delimiter, t.country, map, true)) return code;
        if (int code = WriteMapFile(map, t.file)) return code;
    }
    return NzItem(path, names, delimiter, true);
}

}  // namespace

int CountryGrammarMenu() {
    for (;;) {
        fprintf(stderr, "\nCreate grammars used to identify the country of an address:\n\t1-Canada\n\t2-USA\n\t3-UK\n"
                        "\t4-Australia\n\t5-New Zealand\n\t6-All 5 countries from the combined file\n"
                        "\t0-Return to previous menu\nChoice:");
        char answer[PATH_MAX];
        if (!ReadAnswer(answer)) return -9;
        int code = 0;
        // The tables of the item are put in place together, when all are whole.
        OutputStage::Hold hold;
        switch (atoi(answer)) {
            case 0:
                // atoi also gives 0 for text that is no number, so the character itself is
                // checked: "0" leaves, while an empty answer or a word shows the menu again.
                if (answer[0] == '0') return 0;
                continue;
            case 1:
                code = CityItem("Create a grammar file to map Canadian municipalities to postal code prefixes\n"
                                "Requires a delimited text file with 2 fields: PostalCode & Municipality\n or 3 fields: "
                                "PostalCode, Municipality & Province\nEnter the name of this text file:",
                                Country::Canada, "CAMunicipalityToPcode.txt", false);
                break;
            case 2:
                code = CityItem("Create a grammar file to map US cities to zip code prefixes\nRequires a delimited "
                                "text file with 3 fields: ZipCode, City, State\nEnter the name of this text file:",
                                Country::UnitedStates, "USCityToZip.txt", true);
                break;
            case 3:
                code = CityItem("Create a grammar file to map UK towns to post code prefixes\nRequires a delimited "
                                "text file with 2 fields PostCode & Town\n or 3 fields: PostCode, Town & other\nEnter "
                                "the name of this text file:",
                                Country::UnitedKingdom, "UKTownToPcode.txt", false);
                break;
            case 4:
                code = CityItem("Create a grammar file to map Australian localities to postcodes\nRequires a "
                                "delimited text file with 3 fields: Postcode, Locality, State\nEnter the name of this "
                                "text file:",
                                Country::Australia, "AULocalityToStatePcode.txt", false);
                break;
            case 5: {
                std::string path;
                bool names = false;
                char delimiter = ',';
                code = PromptDelimitedFile("Create a grammar file to map New Zealand Suburbs to Mail Towns and "
                                           "Postcodes\n and Mail Towns to Postcodes\nRequires a delimited text file "
                                           "with 3 fields: Postcode, Suburb, Mail Town\nEnter the name of this text "
                                           "file:",
                                           path, names, delimiter);
                if (code == 0) code = NzItem(path, names, delimiter, false);
                break;
            }
            case 6: code = CombinedItem(); break;
            // This continues the outer loop and skips the code after the switch, so an unknown
            // choice prints no error.
            default: continue;
        }
        // The code of the item goes to End, whose own result counts only when the item gave 0. The
        // operator thus sees the first failure, not one that followed from it.
        if (const int committed = hold.End(code); code == 0) code = committed;
        if (code) fprintf(stderr, "Error %d\n", code);
    }
}

