/*
 * Turns a delimited list of street crossings into a database sorted by pairs of street numbers.
 * CreateStreetIntersections runs the steps in a fixed order and stops at the first code that is
 * not 0: the spec is read or asked for, each input line is matched to two streets of the reference
 * set, the matches are sorted, and a second spec is written for the database writer. The steps
 * pass their data on through files under tmp/, so each needs the file left by the one before. A
 * line without a match is logged and the run goes on; a malformed line ends it.
 */
#include "builder/columndb/StreetIntersections.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "builder/columndb/Db3Writer.h"
#include "builder/columndb/SpecInput.h"
#include "builder/frame/ArfPath.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/frame/IniFile.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/DbIndex.h"

namespace {

const char kWorkDir[] = "tmp";
const char kDefaultSpec[] = "tmp/StreetIntersections.ini";
const char kErrorFile[] = "tmp/StreetIntersectionErrors.txt";
const char kResolvedFile[] = "tmp/StreetIntersectionsTmp.txt";
// DbIndex builds under this base name and SortIntersections reads the sorted records back from
// kSortedFile, so the two names must change together.
const char kSortBase[] = "tmp/StreetIntersectionsTmp";
const char kSortedFile[] = "tmp/StreetIntersectionsTmp.in1";
const char kExportFile[] = "tmp/StreetIntersectionsTmp2.txt";
const char kDb3Spec[] = "tmp/StreetIntersectionCompress.ini";
const char kDatabase[] = "StreetIntersections";
// Room for the coordinates as text: 14 characters of latitude, the bar and 14 of longitude make
// 29. It goes with the width of 14 given to TrimLatLongText and sets the record length of the
// sorted file.
const int kValueSize = 29;

struct FieldKey {
    const char* key;
    int IntersectionSpec::*field;
    const char* missing;
};
// Clear, Check, Read, Write and Prompt all walk this table through the member pointers, so a new
// field needs a row here and, at the same position, a question in Prompt. The order also decides
// which missing field Check reports.
const FieldKey kFieldKeys[] = {
    {"RoadName1Field", &IntersectionSpec::RoadName1Field, "\nRoadName1Field missing\n"},
    {"RoadName2Field", &IntersectionSpec::RoadName2Field, "\nRoadName2Field missing\n"},
    {"SuburbField", &IntersectionSpec::SuburbField, "\nSuburbField missing\n"},
    {"CityField", &IntersectionSpec::CityField, "\nCityField missing\n"},
    {"PostcodeField", &IntersectionSpec::PostcodeField, "\nPostcodeField missing\n"},
    {"LatitudeField", &IntersectionSpec::LatitudeField, "\nLatitudeField missing\n"},
    {"LongitudeField", &IntersectionSpec::LongitudeField, "\nLongitudeField missing\n"},
};

// A coordinate text: a whole number within the range.
bool CoordinateIn(const char* text, double low, double high) {
    char* end = nullptr;
    const double value = strtod(text, &end);
    // Nothing was read as a number: empty text, or a word such as "north".
    if (end == text) return false;
    while (*end == ' ') ++end;
    // Text after the number refuses the value, trailing blanks aside. strtod also accepts "nan"
    // and "inf" and turns a number too large for a double into infinity; isfinite refuses all of
    // these.
    return *end == 0 && std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

// Field numbers start at 1, so 0 stands for a field not named. Read starts from here so that a key
// absent from the new file does not keep an old value.
void IntersectionSpec::Clear() {
    DataSourceSpec::Clear();
    for (const FieldKey& k : kFieldKeys) this->*k.field = 0;
    Arf.clear();
    GifId = 0;
}

int IntersectionSpec::Check() const {
    if (FieldCount == 0) {
        fprintf(stderr, "\nNo field defined in spec (FieldNames=)\n");
        return ERR_INTERSECTION_NO_FIELDS;
    }
    if (FieldNames.empty()) {
        fprintf(stderr, "\nNo field names defined in spec (FieldNames=)\n");
        return ERR_INTERSECTION_NO_FIELD_NAMES;
    }
    for (const FieldKey& k : kFieldKeys) {
        if (this->*k.field == 0) {
            fprintf(stderr, "%s", k.missing);
            return ERR_INTERSECTION_FIELD_MISSING;
        }
    }
    // 0 stands for no ID and passes; Write and WriteIntersectionDb3Spec leave the key out then.
    if (GifId < 0 || GifId > 63) {
        fprintf(stderr, "GIF ID out of range: %d\n", GifId);
        return ERR_GIF_ID_RANGE;
    }
    return 0;
}

// Replaces the whole spec by the file's section. ReadSection has to come first, because the field
// keys are then checked against its field count. A file without the section is not refused on the
// spot: the cleared spec goes on to Check, which refuses it.
int IntersectionSpec::Read(const char* path) {
    Clear();
    IniFile ini;
    std::string error;
    if (int code = ini.Read(path, &error)) {
        fprintf(stderr, "\n%s\n", error.c_str());
        return code;
    }
    if (IniSection* section = ini.FindSection("RoadIntersectionFile")) {
        if (int code = ReadSection(section)) return code;
        if (FieldCount == 0) {
            fprintf(stderr, "No fields defined in %s file\n", SpecName.c_str());
            return ERR_INTERSECTION_NO_FIELDS;
        }
        for (const FieldKey& k : kFieldKeys) {
            int& field = this->*k.field;
            LookupFieldKey(section, k.key, field, false);
            // A number past the fields of a line names no field.
            if (field < 0 || field > FieldCount) {
                fprintf(stderr, "No field '%s' in %s file\n", section->FindEntry(k.key)->Value().c_str(),
                        SpecName.c_str());
                // Back to 0, so that Check reports the field as missing and returns the code. With
                // seven fields to a line, a number of 8 ends up here.
                field = 0;
            }
        }
        if (int code = ReadSpecArf(section, Arf, ERR_INTERSECTION_GETCWD)) return code;
        // atoi gives 0 for text that is not a number, which then counts as no ID.
        if (IniEntry* e = section->FindEntry("GIFID")) GifId = atoi(e->Value().c_str());
    }
    return Check();
}

bool IntersectionSpec::Write(const char* path, bool writeGifId) const {
    // Written under a work name and renamed into place when whole.
    const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    FILE* out = fopen(temp.c_str(), "w");
    if (!out) return false;
    fprintf(out, "[RoadIntersectionFile]\n");
    DataSourceSpec::Write(out);
    if (!FieldNames.empty())
        for (const FieldKey& k : kFieldKeys) WriteFieldKey(out, *this, this->*k.field, k.key);
    fprintf(out, "ARF=%s\n", Arf.c_str());
    if (GifId && writeGifId) fprintf(out, "GIFID=%d\n", GifId);
    // fclose writes out what is still buffered, so its result must be known before the rename. On
    // a full disk the former spec stays as it was and the work file is removed.
    if (fclose(out) != 0 || rename(temp.c_str(), path) != 0) {
        remove(temp.c_str());
        return false;
    }
    return true;
}

// Asks for the values in turn, with the present ones as defaults. False means that an answer was
// not had; the answers already taken stay in the spec.
bool IntersectionSpec::Prompt() {
    fprintf(stderr,
            "\nStreet Intersection Specifications.\n\nNOTE: Current values are shown in square brackets: []\nIf you "
            "hit ENTER without a response, the current value will be used.\nTo cancel, enter the End-Of-File "
            "character (Ctrl-D).\n");
    bool exists = false;
    if (!PromptDataSourceSpec("Enter the name of the file containing the street intersection data\n", false, *this,
                              exists))
        return false;
    char arf[PATH_MAX];
    snprintf(arf, sizeof arf, "%s", Arf.c_str());
    if (!PromptString("ARF (name or path or nothing for current directory)", arf, sizeof arf)) return false;
    Arf = arf;
    fprintf(stderr, "\nFields\n------------");
    // Paired with kFieldKeys by position. The loop below takes its length from that table, so a
    // missing question would be read past the end of this array.
    const char* prompts[] = {"Which field in this file contains the Road Name",
                             "Which field in this file contains the 2nd Road Name",
                             "Which field in this file contains the Suburb",
                             "Which field in this file contains the City",
                             "Which field in this file contains the Postcode",
                             "Which field in this file contains the Latitude",
                             "Which field in this file contains the Longitude"};
    for (size_t i = 0; i < std::size(kFieldKeys); ++i)
        if (!PromptField(*this, prompts[i], this->*kFieldKeys[i].field, false)) return false;
    fprintf(stderr, "\nDone.\n");
    return true;
}

// Turns a field number back into its name: field 3 writes the third name, at index 2. Both limits
// are tested because the field count and the list of names are separate values.
void WriteFieldKey(FILE* file, const DataSourceSpec& spec, int field, const char* key) {
    if (field >= 1 && field <= spec.FieldCount && static_cast<size_t>(field) <= spec.FieldNames.size())
        fprintf(file, "%s=%s\n", key, spec.FieldNames[field - 1].c_str());
}

// The file is opened and closed for each text, so a run that stops keeps what it has reported. No
// line end is added: "ambiguous: " is written alone and the message for the same input line
// completes it. When the file cannot be opened the text is dropped and the build goes on.
void AppendIntersectionError(const char* text) {
    FILE* out = fopen(kErrorFile, "a");
    if (!out) return;
    fputs(text, out);
    fclose(out);
}

// A saved spec accepted with y is used at once. Answered with n, its values stay in spec and
// become the defaults of the questions. One that cannot be read is cleared first, so that no
// half-read value is offered.
bool ChooseIntersectionSpec(IntersectionSpec& spec) {
    if (FileExists_(kDefaultSpec)) {
        if (int code = spec.Read(kDefaultSpec)) {
            fprintf(stderr, "Error %d in spec file\n", code);
            spec.Clear();
        } else {
            fprintf(stderr, "Use current spec '%s' (y/n) [y] ?", kDefaultSpec);
            if (GetYesNo(true)) return true;
        }
    } else {
        spec.Clear();
    }
    if (!spec.Prompt()) return false;
    spec.Write(kDefaultSpec, false);
    printf("---------------------\nChanges saved to file: %s\n---------------------\n\n", kDefaultSpec);
    return true;
}

// Road names are compared without hyphens and blanks.
std::string NormaliseRoadName(const char* name) {
    // Case is left as it is; road names from the input were upper-cased when their line was split.
    // "ST JOHNS-RD" gives "STJOHNSRD".
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != '-' && *p != ' ') out += *p;
    return out;
}

// A second spelling of the road name, normalised, or empty when there is none. One rule applies,
// the first that fits, and to one place: "ST JOHNS RD" gives "SAINTJOHNSRD", while "ST JOHN & PAUL
// RD" gives "STJOHNANDPAULRD" with its ST kept. An ST at the end, as in "MAIN ST", is a street
// type and fits no rule.
std::string AlternativeRoadName(const char* name) {
    std::string text = name;
    size_t at;
    if ((at = text.find(" & ")) != std::string::npos)
        text.replace(at + 1, 1, "AND");
    else if ((at = text.find("-ST ")) != std::string::npos)
        text.replace(at + 1, 2, "SAINT");
    else if (text.compare(0, 3, "ST ") == 0)
        text.replace(0, 2, "SAINT");
    else
        return std::string();
    return NormaliseRoadName(text.c_str());
}

namespace {

std::string Upper(const char* text) {
    std::string out = text;
    // The cast is needed because toupper is undefined for the negative values a plain char can
    // hold.
    for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return out;
}

// The other form of a type or suffix: expanded, else abbreviated; empty for none.
std::string OtherForm(const ArfSet& arf, const char* text, bool type) {
    if (!text[0]) return std::string();
    const char* expanded = type ? arf.StreetTypeExpanded(text) : arf.StreetSuffixExpanded(text);
    // Upper-cased because the road name it will be compared with is.
    if (expanded && expanded[0] && strcmp(expanded, text) != 0) return Upper(expanded);
    const char* abbreviated = arf.Abbreviate(text, type ? CodeRecs::AbbrStreetType : CodeRecs::AbbrStreetSuffix);
    if (abbreviated && abbreviated[0] && strcmp(abbreviated, text) != 0) return Upper(abbreviated);
    // The fallback when the set's look-ups gave no other form of STREET.
    if (type && strcmp(text, "STREET") == 0) return "ST";
    return std::string();
}

}  // namespace

// Compares the road, already normalised, with name, type and suffix run together, in up to four
// spellings: type and suffix as recorded, then either or both in their other form. A group KING
// with type ST matches "KINGST" directly, and "KINGSTREET" when the other form of ST is STREET.
bool GroupMatchesRoadName(const ArfSet& arf, const GroupRec& group, const std::string& road) {
    // AlternativeRoadName returns an empty text for no alternative; that must not match a group
    // whose own parts are empty.
    if (road.empty()) return false;
    const std::string name = NormaliseRoadName(group.StreetName);
    const std::string type = group.StreetType, suffix = group.StreetSuffix;
    if (road == name + type + suffix) return true;
    const std::string otherType = OtherForm(arf, group.StreetType, true);
    const std::string otherSuffix = OtherForm(arf, group.StreetSuffix, false);
    if (!otherType.empty() && road == name + otherType + suffix) return true;
    if (!otherSuffix.empty() && road == name + type + otherSuffix) return true;
    return !otherType.empty() && !otherSuffix.empty() && road == name + otherType + otherSuffix;
}

// Scores each candidate by how well its locality fits the line and returns the street number of
// the single best, or 0 when none scores above 0 or the best is shared. The scores stay in the
// candidates, where FindIntersectionGroups adds them up in pairs.
int ChooseRoadCandidate(std::vector<RoadCandidate>& candidates, const char* suburb, const char* city, int postcode) {
    if (candidates.empty()) return 0;
    if (candidates.size() == 1) {
        // The road occurs once among the localities searched, so it is taken whatever the suburb,
        // city or postcode say. Its score of 0 leaves the choice of a pair to the other road.
        candidates[0].score = 0;
        return static_cast<int>(candidates[0].record.Group.GroupRecno);
    }
    int best = 0;
    const RoadCandidate* pick = nullptr;
    for (RoadCandidate& c : candidates) {
        const LocalityRec& l = c.record.Locality;
        int s = 0;
        if (suburb[0]) {
            if (strcmp(suburb, l.LocalityName) == 0)
                s += 4;
            else if (strcmp(suburb, l.State) == 0)
                s += 2;
        }
        if (city[0]) {
            if (strcmp(city, l.State) == 0)
                s += 4;
            else if (strcmp(city, l.LocalityName) == 0)
                s += 2;
        }
        // With suburb and city the same word, one matching name has counted twice, 4 + 2, and is
        // brought back to 4. The city's own record, with an empty LocalityName, keeps its 6.
        if (s == 6 && l.LocalityName[0] && strcmp(suburb, city) == 0 && strcmp(l.LocalityName, l.State) != 0) s = 4;
        if (postcode && postcode == l.Postcode) s += 3;
        if (l.RdNumber[0]) s -= 1;
        c.score = s;
        if (s > best) {
            best = s;
            pick = &c;
        } else if (s == best) {
            // A shared best leaves no pick until a higher score comes. As best starts at 0, a
            // score of 0 also ends here and is not picked.
            pick = nullptr;
        }
    }
    return pick ? static_cast<int>(pick->record.Group.GroupRecno) : 0;
}

// Finds the street numbers of both roads, 0 for one not found; the return value is 0 or a code
// from the set. Localities are gathered first, then searched for both roads, then each road is
// chosen by itself. If a road is still open, both are chosen again as a pair from one locality.
int FindIntersectionGroups(ArfSet& arf, const char* road1, const char* road2, const char* suburb, const char* city,
                           const char* postcode, int& group1, int& group2) {
    group1 = group2 = 0;
    char* end = nullptr;
    long p = strtol(postcode, &end, 10);
    // Text that does not start with a number, or a value outside 0 to 65535, counts as no postcode
    // and earns no score.
    if (end == postcode || p < 0 || p > 65535) p = 0;
    const int code = static_cast<int>(p);
    const std::string r1 = NormaliseRoadName(road1), r2 = NormaliseRoadName(road2);
    const std::string a1 = AlternativeRoadName(road1), a2 = AlternativeRoadName(road2);

    // The candidate localities: by postcode, by suburb in the city, the city's own.
    std::vector<LocalityRec> localities;
    PafRec r;
    if (int c = arf.BeginPostcodeLookup(code)) return c;
    for (;;) {
        if (int c = arf.NextPostcodeLocality(r)) return c;
        // A record with neither number marks the end of the look-up; the two loops below end the
        // same way.
        if (!r.Locality.LocalityRecno && !r.Synonym.SynonymRecno) break;
        if (!r.Synonym.SynonymRecno) localities.push_back(r.Locality);
    }
    if (suburb[0] && city[0]) {
        arf.BeginLocalityNameLookup(suburb);
        for (;;) {
            if (int c = arf.NextLocalityByName(r)) return c;
            if (!r.Locality.LocalityRecno && !r.Synonym.SynonymRecno) break;
            // The name may exist in several cities, so the city must agree. Localities of the
            // line's postcode are already in the list from the first loop; a second copy would
            // give the same street twice with equal scores, and the tie would leave the road open.
            if (strcmp(r.Locality.State, city) == 0 && r.Locality.Postcode != code) localities.push_back(r.Locality);
        }
    }
    // Without a suburb, or with the city's name in its place, the city's own record is wanted: the
    // one with an empty LocalityName.
    if (city[0] && (!suburb[0] || strcasecmp(suburb, city) == 0)) {
        arf.BeginStateLookup(city);
        for (;;) {
            if (int c = arf.NextLocalityInState(r)) return c;
            if (!r.Locality.LocalityRecno && !r.Synonym.SynonymRecno) break;
            if (!r.Synonym.SynonymRecno && !r.Locality.LocalityName[0] && r.Locality.Postcode != code)
                localities.push_back(r.Locality);
        }
    }

    std::vector<RoadCandidate> first, second;
    for (const LocalityRec& l : localities) {
        // Each locality gives at most one candidate for each road, the first group that matches,
        // and the scan stops once both are found. One group may serve for both roads.
        bool found1 = false, found2 = false;
        // EndGroupRecno is the number after the last group.
        for (long g = l.FirstGroupRecno; g < static_cast<long>(l.EndGroupRecno); ++g) {
            RoadCandidate c;
            if (int code2 = arf.ReadGroupRec(g, c.record.Group)) return code2;
            c.record.Locality = l;
            const bool match1 = !found1 && (GroupMatchesRoadName(arf, c.record.Group, r1) ||
                                            GroupMatchesRoadName(arf, c.record.Group, a1));
            if (match1) {
                first.push_back(c);
                found1 = true;
                if (found2) break;
            }
            if (!found2 && (GroupMatchesRoadName(arf, c.record.Group, r2) || GroupMatchesRoadName(arf, c.record.Group, a2))) {
                second.push_back(c);
                found2 = true;
                if (found1) break;
            }
        }
    }
    group1 = ChooseRoadCandidate(first, suburb, city, code);
    group2 = ChooseRoadCandidate(second, suburb, city, code);

    // One road left open: the pair in one locality with the best total score.
    if ((!group1 || !group2) && !first.empty() && !second.empty()) {
        // Example: HIGH ST and MAIN ST with postcode 2000 alone. HIGH ST lies in two localities,
        // scores 3 in both and stays open; MAIN ST lies in one of them and has score 0. The one
        // pair in a shared locality totals 3 and settles both roads.
        int best = 0;
        bool tie = false;
        const RoadCandidate *pick1 = nullptr, *pick2 = nullptr;
        for (const RoadCandidate& c1 : first) {
            for (const RoadCandidate& c2 : second) {
                if (c1.record.Locality.LocalityRecno != c2.record.Locality.LocalityRecno) continue;
                const int total = c1.score + c2.score;
                if (total > best) {
                    best = total;
                    pick1 = &c1;
                    pick2 = &c2;
                    tie = false;
                } else if (total == best) {
                    // As best starts at 0, a pair totalling 0 counts as a tie too, unless a better
                    // pair follows and clears it.
                    tie = true;
                }
            }
        }
        if (tie) {
            // At least one group is still 0 here, so MatchIntersections writes its "not found"
            // message straight after this text.
            AppendIntersectionError("ambiguous: ");
        } else if (pick1) {
            // Both numbers are replaced, even one that was chosen before, so that the two streets
            // belong to the same locality.
            group1 = static_cast<int>(pick1->record.Group.GroupRecno);
            group2 = static_cast<int>(pick2->record.Group.GroupRecno);
        }
    }
    return 0;
}

// Writes "street1|street2|latitude|longitude" to kResolvedFile for each line with both roads
// found. SpecLines keeps a reference to the spec, which must outlive it.
int MatchIntersections(const IntersectionSpec& spec, ArfSet& arf) {
    SpecLines lines(spec);
    if (!lines.Open()) return ERR_INTERSECTION_INPUT;
    FILE* out = fopen(kResolvedFile, "w");
    if (!out) return ERR_INTERSECTION_TEMP_FILE;
    std::unique_ptr<FILE, int (*)(FILE*)> output(out, fclose);
    ProgressDisplay progress("Processing:           ", ProgressDisplay::Count, 10);
    long count = 0;
    while (lines.Next()) {
        const std::string& line = lines.Line();
        // Reports the line on standard error and in the error file; the caller returns the code,
        // so the first bad line ends the build.
        auto refuse = [&](const char* why) {
            lines.Refuse(why);
            AppendIntersectionError(("Invalid line: " + line + "\n").c_str());
            return ERR_INTERSECTION_BAD_LINE;
        };
        // Upper-casing here is what lets the exact comparisons with the set's names succeed for
        // input such as "Main St".
        if (!lines.Split(true)) return refuse("the line does not split");
        char* const* fields = lines.Fields();
        const char* road1 = fields[spec.RoadName1Field];
        const char* road2 = fields[spec.RoadName2Field];
        const char* latitude = fields[spec.LatitudeField];
        const char* longitude = fields[spec.LongitudeField];
        if (!road1[0] || !road2[0]) return refuse("no road name");
        // Longitudes are accepted both as -180 to 180 and as 0 to 360.
        if (!CoordinateIn(latitude, -90, 90) || !CoordinateIn(longitude, -180, 360))
            return refuse("coordinate not a number or out of range");
        int g1 = 0, g2 = 0;
        if (int code = FindIntersectionGroups(arf, road1, road2, fields[spec.SuburbField], fields[spec.CityField],
                                              fields[spec.PostcodeField], g1, g2))
            return code;
        if (g1 && g2)
            fprintf(out, "%d|%d|%s|%s\n", g1, g2, latitude, longitude);
        else if (g1)
            AppendIntersectionError(("Second road not found: " + line + "\n").c_str());
        else if (g2)
            AppendIntersectionError(("First road not found: " + line + "\n").c_str());
        else
            AppendIntersectionError(("Roads not found: " + line + "\n").c_str());
        progress.Show(++count);
    }
    progress.Final(count);
    // Write errors must be caught here, as the fclose run by the unique_ptr has its result
    // dropped. That same close completes the file before SortIntersections reads it.
    if (fflush(out) != 0) return ERR_INTERSECTION_TEMP_FILE;
    return 0;
}

// Shortens "latitude|longitude" by cutting decimals without rounding: at width 14,
// "-33.81234567890123" becomes "-33.8123456789".
std::string TrimLatLongText(const std::string& text, size_t width) {
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return text;
    std::string latitude = text.substr(0, bar), longitude = text.substr(bar + 1);
    // A latitude that fits returns the whole text unchanged, a long longitude included.
    if (latitude.size() <= width || latitude.find('.') == std::string::npos) return text;
    latitude.resize(width);
    // The point must lie within the kept part, since cutting whole digits would change the size of
    // the number. find gives npos when there is no point, and that fails the test too.
    if (longitude.size() > width && longitude.find('.') < width) longitude.resize(width);
    return latitude + "|" + longitude;
}

// Sorts the resolved pairs through an index build and exports them as text. Pairs that occur twice
// are kept and also reported.
int SortIntersections() {
    // The key is 8 bytes, two street numbers of four each. Duplicates must be allowed because an
    // input may give one crossing more than once.
    DbIndex sorted(kSortBase, 1, 8, kValueSize, DbIndex::duplicates_allowed, 100);
    if (int code = sorted.OpenCreate(33554432, 0)) {
        fprintf(stderr, "Error %d in opening index '%s'\n", code, kSortedFile);
        return code;
    }
    FILE* in = fopen(kResolvedFile, "r");
    if (!in) return ERR_INTERSECTION_SORT_INPUT;
    ProgressDisplay progress("\nSorting :           ");
    std::string line;
    long count = 0;
    while (ReadWholeLine(in, line)) {
        char* end = nullptr;
        const long g1 = strtol(line.c_str(), &end, 10);
        long g2 = 0;
        std::string text;
        if (*end) {
            char* rest = nullptr;
            g2 = strtol(end + 1, &rest, 10);
            if (*rest) text = TrimLatLongText(rest + 1, 14);
        }
        unsigned char key[8];
        // The high byte goes first so that keys compared byte by byte sort as numbers: 1 is 00 00
        // 00 01 and comes before 256, 00 00 01 00. Low byte first would reverse these two.
        WriteBigEndian32(key, static_cast<uint32_t>(g1));
        WriteBigEndian32(key + 4, static_cast<uint32_t>(g2));
        // Padded with zero bytes. A text of the full 29 characters has no zero after it, which is
        // why the export measures it with strnlen.
        char value[kValueSize] = {};
        memcpy(value, text.data(), std::min(text.size(), sizeof value));
        if (int code = sorted.AddRec(key, value)) {
            fclose(in);
            fprintf(stderr, "\nError %d in sorting\n", code);
            return code;
        }
        progress.Show(++count);
    }
    fclose(in);
    progress.Final(count);
    fprintf(stderr, "Finishing sorting. May take a few minutes ...");
    if (int code = sorted.EndCreate(DbIndex::create_sorted_file, nullptr)) {
        fprintf(stderr, "\nError %d in sorting\n", code);
        return code;
    }
    fprintf(stderr, "\n");

    FILE* out = fopen(kExportFile, "w");
    if (!out) return ERR_INTERSECTION_EXPORT;
    // A build of no records leaves no file: nothing to export then.
    FILE* records = count ? fopen(kSortedFile, "rb") : fopen("/dev/null", "rb");
    if (!records) {
        fclose(out);
        return ERR_INTERSECTION_SORTED_FILE;
    }
    ProgressDisplay exported("Exporting :           ");
    // One sorted record: 8 bytes of key and 29 of value, 37 in all.
    unsigned char record[8 + kValueSize];
    // Reset after the choice of input above, which still needs the number of records sorted.
    count = 0;
    // -1 cannot equal an unsigned street number, so the first record is never reported as a
    // duplicate. In sorted order equal pairs are neighbours, and comparing with the one before is
    // enough.
    long long previous1 = -1, previous2 = -1;
    while (fread(record, 1, sizeof record, records) == sizeof record) {
        const uint32_t g1 = ReadBigEndian32(record), g2 = ReadBigEndian32(record + 4);
        const std::string value(reinterpret_cast<const char*>(record + 8), strnlen(reinterpret_cast<const char*>(record + 8), kValueSize));
        fprintf(out, "%u|%u|%s\n", g1, g2, value.c_str());
        if (g1 == previous1 && g2 == previous2)
            AppendIntersectionError(("Duplicate road pair: " + std::to_string(g1) + "|" + std::to_string(g2) + "|" +
                                     value + "\n")
                                        .c_str());
        previous1 = g1;
        previous2 = g2;
        exported.Show(++count);
    }
    exported.Final(count);
    fclose(records);
    return fclose(out) == 0 ? 0 : ERR_INTERSECTION_EXPORT;
}

// Writes the spec that CreateDb3FromSpec reads. The exported value holds its own bar, so each line
// of kExportFile splits into the four fields named here.
int WriteIntersectionDb3Spec(const IntersectionSpec& spec) {
    FILE* out = fopen(kDb3Spec, "w");
    if (!out) {
        fprintf(stderr, "Error in writing to %s\n", kDb3Spec);
        return ERR_INTERSECTION_DB3_SPEC;
    }
    fprintf(out, "[ARF]\nFiles=%s\n", kDatabase);
    fprintf(out, "[StreetIntersections]\nDelimiter=|\nOutputFile=StreetIntersections\nFieldNamesOnFirstLine=False\nPath=%s\n",
            kExportFile);
    fprintf(out, "FieldNames=Street1Recno,Street2Recno,Latitude,Longitude\nOutputFields=Street1Recno,Street2Recno,"
                 "Latitude,Longitude\n");
    if (spec.GifId) fprintf(out, "DatabaseId=%d\n", spec.GifId);
    fprintf(out, "DatabaseName=%s\n", kDatabase);
    if (fclose(out) != 0) {
        fprintf(stderr, "Error in writing to %s\n", kDb3Spec);
        return ERR_INTERSECTION_DB3_SPEC;
    }
    return 0;
}

// Everything up to the final step writes to tmp/, so an error there returns before the database is
// touched.
int CreateStreetIntersections(const char* specPath) {
    IntersectionSpec spec;
    if (specPath && specPath[0]) {
        if (int code = spec.Read(specPath)) {
            fprintf(stderr, "Error %d in spec file\n", code);
            return code;
        }
    } else if (!ChooseIntersectionSpec(spec)) {
        return ERR_INTERSECTION_CANCELLED;
    }
    if (!MakeDirectory(kWorkDir)) return ERR_INTERSECTION_WORK_DIR;
    // Messages are appended, so those of an earlier run have to go first.
    remove(kErrorFile);
    {
        ArfSet arf;
        if (int code = arf.Open(spec.Arf.c_str())) return code;
        const int code = MatchIntersections(spec, arf);
        arf.Close();
        if (code) {
            fprintf(stderr, "\nError %d\n", code);
            return code;
        }
    }
    if (int code = SortIntersections()) return code;
    if (int code = WriteIntersectionDb3Spec(spec)) return code;
    // The database is put in place as a build's files are (one step, with a commit record).
    OutputStage::Hold hold;
    // The hold must exist before the writer runs; its End receives the writer's code, or 0 to
    // finish the build.
    if (int code = CreateDb3FromSpec(kDb3Spec)) return hold.End(code);
    return hold.End(0) == 0 ? 0 : ERR_DB3W_CREATE;
}
