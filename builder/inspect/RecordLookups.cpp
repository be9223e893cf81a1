// Items 5, 6 and 8 of the Find-records menu: records by number, by DPID or
// address identifier, and the points of a unit type.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/Console.h"
#include "builder/inspect/FindRecords.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/PointSource.h"
#include "builder/inspect/RecordLines.h"
#include "builder/inspect/RecordWalker.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/MTFile.h"
#include "datafiles/HashIndex.h"
#include "plugins/anz/records/ArfIndexDefinitions.h"

namespace {

// The databases of the item-5 and item-6 look-ups, and how to join a point,
// its street and the street's locality into one record.
struct ArfRecordFiles {
    ArfWidths widths;
    // OpenCore leaves synonyms and alterns closed. That is enough while positive numbers are read;
    // a caller that passes negative ones has to open them first.
    VBase localities, synonyms, groups, alterns;
    PointSource points;

    int OpenCore(bool pointCdb) {
        widths.Read();
        if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
        if (int code = localities.Open("Locality", VBase::read)) return code;
        if (int code = groups.Open("Group", VBase::read)) return code;
        if (groups.RecCount() > 0)
            if (int code = GetGroupDbFormat(groups, widths.group)) return code;
        return points.Open(pointCdb);
    }

    // Fills the record from the numbers given (0 for none), finding the
    // street of a point and the locality of a street.
    int Join(PafRec& r, long& point, long& group, long& locality) {
        // Works upwards from point to street to locality and writes the numbers it finds back to
        // the caller's variables, which are printed afterwards. Starting with point 500 alone, it
        // might set group to 20 and locality to 3; starting with group 20, point stays 0 and
        // r.Point is not touched.
        if (point) {
            if (int code = points.Read(point, r.Point)) return code;
            if (!group)
                if (int code = FindGroupOfPoint(point, group, groups, widths.group)) return code;
        }
        if (group) {
            AlternStreetRec none;
            // The alternate is cleared by this call, so it goes to a spare record: r.AlternStreet
            // may already hold what BrowseByRecordNumber read. The spare synonym below protects
            // r.Synonym in the same way.
            if (int code = ReadGroupAndAltern(groups, alterns, group, r.Group, none, widths.group)) return code;
            if (!locality) {
                int found = 0;
                if (int code = FindLocalityOfGroup(group, found, localities)) return code;
                locality = found;
            }
        }
        if (locality) {
            SynonymRec none;
            if (int code = ReadLocalityAndSynonym(localities, synonyms, widths.locality, widths.nzLayout, locality,
                                                  r.Locality, none))
                return code;
        }
        return 0;
    }
};

std::string Formatted(const PafRec& r, bool newZealand) {
    std::string text;
    r.WriteFormatted(text, gCodeRecs, LineOptions::OneLine, newZealand);
    return text;
}

}  // namespace

// Shows one record per prompt; kind, number and details carry over from one prompt to the next. A
// number below 1 ends the loop, which covers an empty answer, unknown words and stepping back from
// record 1. A failed record read ends it too, with its code.
int BrowseByRecordNumber() {
    ArfRecordFiles f;
    const bool pointCdb = FileExists_("Point.cdb");
    if (int code = f.OpenCore(pointCdb)) return code;
    if (int code = f.synonyms.Open("Synonym", VBase::read))
        fprintf(stderr, "\nWarning. Error %d in opening synonym file\n", code);
    if (int code = f.alterns.Open("Altern", VBase::read))
        fprintf(stderr, "\nWarning. Error %d in opening alternates file\n", code);
    char kind = 'P';
    long number = 0;
    bool details = false;
    for (;;) {
        const char* name = kind == 'P' ? "Point" : kind == 'G' ? "Group" : kind == 'L' ? "Locality" : kind == 'S' ? "Synonym" : "Altern";
        fprintf(stderr, "%s record number (or option or ? for options): ", name);
        std::string answer;
        if (!ReadWholeAnswer(answer)) return 0;
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(answer.empty() ? '\0' : answer[0])));
        if (c == '?') {
            fprintf(stderr, "N=Next;B=Prev;P=Point;G=Group;L=Locality;S=Synonym;A=Altern;D=Toggle Detail\n");
            continue;
        }
        if (c == 'P' || c == 'G' || c == 'L' || c == 'S' || c == 'A') {
            // The number restarts at 0 so that the next N shows record 1 of the new kind.
            kind = c;
            number = 0;
            continue;
        }
        if (c == 'N')
            ++number;
        else if (c == 'B')
            --number;
        else if (c == 'D')
            details = !details;
        else
            number = atol(answer.c_str());
        if (number < 1) return 0;

        PafRec r;
        long point = 0, group = 0, locality = 0;
        if (kind == 'P') point = number;
        if (kind == 'G') group = number;
        if (kind == 'L') locality = number;
        // The negative number selects the Altern database. The alternate gives its street's
        // number, from which Join reads the street and finds the locality.
        if (kind == 'A') {
            GroupRec none;
            if (int code = ReadGroupAndAltern(f.groups, f.alterns, -number, none, r.AlternStreet, f.widths.group))
                return code;
            group = r.AlternStreet.GroupRecno;
        }
        if (kind == 'S') {
            LocalityRec none;
            if (int code = ReadLocalityAndSynonym(f.localities, f.synonyms, f.widths.locality, f.widths.nzLayout,
                                                  -number, none, r.Synonym))
                return code;
            locality = r.Synonym.LocalityRecno;
        }
        if (int code = f.Join(r, point, group, locality)) return code;
        if (kind == 'S') {
            printf("[%ld] %s -> %s %s\n", number, r.Synonym.Synonym, r.Locality.LocalityName, r.Locality.State);
        } else {
            if (kind == 'A')
                printf("[%ld] %s %s %s %s -> ", number, r.AlternStreet.AlternateStreetName,
                       r.AlternStreet.AlternateStreetType, r.AlternStreet.AlternateStreetSuffix,
                       r.AlternStreet.AlternBit5 ? "(abbr)" : "");
            printf("[%ld,%ld,%ld] %s\n", point, group, locality, Formatted(r, f.widths.nzFile).c_str());
        }
        if (details) PrintPafRecDetails(r, kind);
    }
}

// Looks up identifiers through one of two indexes and prints the joined record. The DPID index
// takes a number and yields a record number; AddrId.hin takes the whole text and yields candidates
// to compare with the records. Trouble with the DPID index or with opening AddrId.hin is printed
// and returns 0, while failed record reads return their code.
int FindByDpidOrAddressId() {
    ArfWidths widths;
    widths.Read();
    DbIndexDpid dpids;
    bool useHash = false;
    char error[256] = "";
    if (FileExists_("AddrId.hin")) {
        // AddrId.hin is used without asking when the DPID index does not open; the question is put
        // when both are available.
        if (dpids.OpenRead(nullptr, error, sizeof error, false, false) != 0) {
            useHash = true;
        } else {
            fprintf(stderr, "Do you want to use the new %s index (y/n)? ", "AddrId.hin");
            if (GetYesNo(false)) {
                dpids.Close();
                useHash = true;
            }
        }
    } else if (int code = dpids.OpenRead(nullptr, error, sizeof error, false, false)) {
        printf("Error %d in opening the DPID index\n", code);
        return 0;
    }
    MTFile hashFile;
    HashIndex hash;
    if (useHash) {
        int code = hashFile.Open("AddrId.hin", OpenPafType_Disk);
        if (code == 0) code = hash.BeginRead(hashFile, 1);
        if (code) {
            printf("Error %d in opening %s\n", code, "AddrId.hin");
            return 0;
        }
    }
    ArfRecordFiles f;
    const bool pointCdb = FileExists_("Point.cdb");
    if (int code = f.OpenCore(pointCdb)) return code;
    for (;;) {
        fprintf(stderr, "\nEnter the DPID or AddressId: ");
        std::string answer;
        if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
        long point = 0, group = 0, locality = 0;
        if (useHash) {
            // Outer blanks are dropped because the text is compared exactly: with one blank on
            // either side of GAVIC1, begin is 1, end is 6 and six characters are kept.
            const size_t begin = answer.find_first_not_of(' '), end = answer.find_last_not_of(' ');
            const std::string text = begin == std::string::npos ? std::string() : answer.substr(begin, end - begin + 1);
            HashIndexSearcher searcher;
            searcher.BeginSearch(&hash, text.c_str());
            for (;;) {
                if (int code = searcher.SearchNext()) return code;
                const uint64_t v = searcher.ValueFound();
                if (v == 0) break;
                long p = 0, g = 0, l = 0;
                std::string id;
                PafRec r;
                // The low bits tell which kind of record the value numbers. An even value is point
                // v / 2; an odd one is record v / 4, a locality when bit 1 is set and a street
                // otherwise. So 10 is point 5, 23 is locality 5 and 21 is group 5.
                if ((v & 1) == 0) {
                    p = static_cast<long>(v / 2);
                    if (int code = f.points.Read(p, r.Point)) return code;
                    // The typed text is a DPID with Point.cdb and an address identifier with the
                    // G-NAF database, so the comparison follows the source.
                    id = pointCdb ? std::to_string(r.Point.Dpid) : r.Point.AddressId;
                } else if (v & 2) {
                    l = static_cast<long>(v / 4);
                    SynonymRec none;
                    if (int code = ReadLocalityAndSynonym(f.localities, f.synonyms, widths.locality, widths.nzLayout, l,
                                                          r.Locality, none))
                        return code;
                    id = r.Locality.LocalityDID;
                } else {
                    g = static_cast<long>(v / 4);
                    AlternStreetRec none;
                    if (int code = ReadGroupAndAltern(f.groups, f.alterns, g, r.Group, none, f.widths.group)) return code;
                    id = r.Group.GroupDID;
                }
                const bool same = id == text;
                // When the searcher asks for a check it is told the outcome, and a mismatch just
                // leads to the next candidate. When it does not ask, a mismatch is reported as an
                // error.
                if (searcher.NeedToCheck()) {
                    searcher.SetMatched(same);
                    if (!same) continue;
                } else if (!same) {
                    printf("ERROR. Record didn't match\n");
                    continue;
                }
                // Copied on a match alone, so a rejected candidate's number never reaches Join.
                point = p;
                group = g;
                locality = l;
                break;
            }
        } else {
            // Letters before the number are skipped, so GAVIC123 searches for 123. No digits, or a
            // value of 0, ends the look-up.
            const size_t digit = answer.find_first_of("0123456789");
            const long value = digit == std::string::npos ? 0 : atol(answer.c_str() + digit);
            if (value == 0) return 0;
            unsigned char key[4], found[3] = {};
            // The key is the number in four bytes, high byte first: 30000001 becomes 01 C9 C3 81.
            // The record number comes back likewise in three bytes, so 00 01 02 is record 258.
            WriteBigEndian32(key, static_cast<uint32_t>(value));
            int64_t position = 0;
            int code = dpids.Find(key, found, position, DbIndex::find_exact);
            if (code == DBINDEX_NOT_FOUND) {
                printf("Not found (%ld)\n", value);
                continue;
            }
            if (code) {
                printf("Error %d in searching index\n", code);
                return 0;
            }
            const long r = static_cast<long>(ReadBigEndian(found, 3));
            // The index gives a record number without its kind, so with Point.cdb the range of the
            // DPID decides: 30000001 is a point, 28000001 a locality and 26000001 a street. With
            // the G-NAF database the number is taken as a point whatever the value.
            if (!pointCdb || value >= 30000000) {
                point = r;
            } else if (value >= 28000000) {
                locality = r;
            } else if (value >= 26000000) {
                group = r;
            } else {
                printf("Invalid DPID for PAF\n");
                point = r;
            }
        }
        PafRec r;
        const long shownPoint = point;
        if (int code = f.Join(r, point, group, locality)) return code;
        printf("PointRecno:%ld. GroupRecno: %ld. LocalityRecno: %ld\n", shownPoint, group, locality);
        // Join has set group and locality for a point as well, so the point is tested first and
        // the street next.
        PrintPafRecDetails(r, shownPoint ? 'P' : group ? 'G' : 'L');
        printf("%s\n", Formatted(r, widths.nzFile).c_str());
    }
}

namespace {

// The search of item 8, kept for the walk's visitor.
struct UnitTypeSearch {
    std::string type;
    int matches = 0;
    bool paging = true;
} gUnitTypeSearch;

// Returns whether the walk goes on, so a point of another type answers true. The comparison is
// exact, case included. The prompt follows matches 20, 40 and so on; Q or the end of input stops
// the walk, and A turns paging off for the rest of this search.
bool PrintIfUnitType(const PafRec& r) {
    UnitTypeSearch& s = gUnitTypeSearch;
    if (s.type != r.Point.FlatType) return true;
    printf("%4d. %s\n", ++s.matches, Formatted(r, false).c_str());
    if (!s.paging || s.matches % 20 != 0) return true;
    fprintf(stderr, "Hit <Enter> for more, A for all or Q to quit:");
    std::string answer;
    if (!ReadWholeAnswer(answer) || (!answer.empty() && (answer[0] == 'Q' || answer[0] == 'q'))) return false;
    if (!answer.empty() && (answer[0] == 'A' || answer[0] == 'a')) s.paging = false;
    return true;
}

}  // namespace

int FindByUnitType() {
    CodeRecs codes;
    if (int code = LoadArfCodeRecs(nullptr, codes)) return code;
    printf("FLAT UNIT TYPES\n---------------\n");
    int count = 0;
    for (unsigned n = 1; codes.Abbreviated(CodeRecs::FlatTypes, n)[0]; ++n) {
        printf(" %2u. %s=%s\n", n, codes.Expanded(CodeRecs::FlatTypes, n), codes.Abbreviated(CodeRecs::FlatTypes, n));
        count = static_cast<int>(n);
    }
    printf("\n");
    fprintf(stderr, "Enter unit type or number:");
    std::string answer;
    if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
    const int n = atoi(answer.c_str());
    // The search outlives a call, so the match count and paging choice of the previous one are
    // reset here.
    gUnitTypeSearch = UnitTypeSearch();
    // A number from the list becomes that type's abbreviation; a number outside it, or a word, for
    // which atoi gives 0, is searched for as typed.
    gUnitTypeSearch.type = n >= 1 && n <= count ? codes.Abbreviated(CodeRecs::FlatTypes, static_cast<unsigned>(n)) : answer;
    fprintf(stderr, "Looking for records with unit type '%s'\n", gUnitTypeSearch.type.c_str());
    return WalkArfRecords(PrintIfUnitType, false);
}
