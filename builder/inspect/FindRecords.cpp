/*
 * Answers interactive queries on the address set in the working directory, from a menu that runs
 * one item at a time. The first item narrows step by step from a locality to one of its groups and
 * then to a point; others search alternative street names or .tin indexes. Through most of the
 * code a positive number is a locality and a negative one a synonym. A result of 0 means finished
 * or nothing chosen, and other codes travel up to the menu, which prints them and goes on. The
 * items defined here load the shared gCodeRecs before they print records.
 */
#include "builder/inspect/FindRecords.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "builder/frame/ArfSet.h"
#include "builder/frame/FileHelpers.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/PointSource.h"
#include "builder/inspect/RecordLines.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/MTFile.h"
#include "common/text/Fuzzy.h"
#include "common/text/Phonetic.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"
#include "plugins/anz/records/ArfIndexDefinitions.h"

namespace {

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 would be where char is signed.
    for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads width bytes at offset as a big-endian number (signed when asked):
// false when the file ends first.
bool ReadNumberAt(FILE* file, long offset, int width, bool isSigned, long& value) {
    // The buffer limits width to 4. When the read fails, value keeps what the caller put there.
    unsigned char bytes[4] = {};
    if (fseek(file, offset, SEEK_SET) != 0 || fread(bytes, 1, static_cast<size_t>(width), file) != static_cast<size_t>(width))
        return false;
    value = isSigned ? ReadBigEndianS(bytes, width) : static_cast<long>(ReadBigEndian(bytes, width));
    return true;
}

// The candidates of a postcode through Postcode.hin or Postcode.idx, or of
// a name through the soundex index: signed locality numbers.
int FindCandidates(const std::string& text, int width, std::vector<long>& found) {
    MTFile hashFile;
    HashIndex hash;
    // The hash index is preferred. If it is absent or fails to open, Postcode.idx takes its place,
    // and -1 is returned when that cannot be opened either, even if the text is a name.
    bool haveHash = FileExists_("Postcode.hin") && hashFile.Open("Postcode.hin", OpenPafType_Disk) == 0 &&
                    hash.BeginRead(hashFile, 1) == 0;
    FILE* ranges = nullptr;
    if (!haveHash && !OpenFile(ranges, "Postcode.idx", "rb")) return -1;
    // Closes Postcode.idx on each of the many returns below. It holds a reference to the pointer,
    // which stays null when the hash index is in use.
    struct Closer {
        FILE*& f;
        ~Closer() {
            if (f) fclose(f);
        }
    } closer{ranges};
    DbIndexSoundex soundex2;
    DbIndexSoundex3 soundex3;
    DbIndex& soundex = width == 3 ? static_cast<DbIndex&>(soundex3) : soundex2;
    char error[256] = "";
    if (int code = soundex.OpenRead(nullptr, error, sizeof error, false, false)) {
        fprintf(stderr, "%s\n", error);
        return code;
    }
    // Text that starts with a nonzero number is a postcode, so 0800 counts as 800. Text that gives
    // 0 here is looked up as a name.
    const int postcode = atoi(text.c_str());
    if (postcode != 0) {
        if (haveHash) {
            HashIndexSearcher searcher;
            searcher.BeginSearch(&hash, text.c_str());
            for (;;) {
                if (int code = searcher.SearchNext()) return code;
                uint64_t value = searcher.ValueFound();
                // A value of 0 marks the end of the matches, so it can't stand for a record.
                if (value == 0) break;
                // The lowest bit is the sign and the other bits are the number: 6 means locality 3
                // and 7 means synonym 3, returned as -3.
                long number = (value & 1) ? -static_cast<long>(value >> 1) : static_cast<long>(value >> 1);
                // A hit may need checking against the data, so the record's own postcode is
                // compared and the searcher is told the outcome before Matched is asked.
                if (searcher.NeedToCheck()) {
                    LocalityRec l;
                    SynonymRec s;
                    if (int code = ReadLocalityOrSynonym(number, l, s)) return code;
                    searcher.SetMatched((number < 0 ? s.SynonymPostcode : l.Postcode) == postcode);
                }
                if (searcher.Matched()) found.push_back(number);
            }
            return 0;
        }
        // The table covers postcodes 1 to 9999. Any other number is no error, it just finds
        // nothing.
        if (postcode < 1 || postcode > 9999) return 0;
        long start = 0, end = 0;
        // The file begins with 10000 bounds. Those at positions postcode - 1 and postcode enclose
        // the postcode's part of the list that follows: with width 2, postcode 3000 reads offsets
        // 5998 and 6000. Equal bounds mean no candidates.
        if (!ReadNumberAt(ranges, (postcode - 1L) * width, width, false, start) ||
            !ReadNumberAt(ranges, static_cast<long>(postcode) * width, width, false, end))
            return ERR_TST_FILE_READ;
        for (long i = start; i < end; ++i) {
            long number = 0;
            // List entries come after the 10000 bounds and are read as signed, since synonyms are
            // stored as negative numbers. With width 2, entry 5 is at offset 20010.
            if (!ReadNumberAt(ranges, (10000 + i) * width, width, true, number)) return ERR_TST_FILE_READ;
            found.push_back(number);
        }
        return 0;
    }
    const std::string name = Upper(text);
    const uint16_t code = Soundex2(name.c_str());
    // The key holds the low byte first, so code 0x1234 is looked up as 34 12.
    unsigned char key[2] = {static_cast<unsigned char>(code & 255), static_cast<unsigned char>(code >> 8)};
    unsigned char value[4] = {};
    int64_t position = 0;
    // Any nonzero result counts as no match and leaves found empty.
    if (soundex.Find(key, value, position, DbIndex::find_exact) != 0) return 0;
    const int valueWidth = width == 3 ? 4 : 2;
    for (;;) {
        // The casts to signed types restore the minus sign of synonyms: the bytes FE FF give -2 in
        // the two-byte form.
        long number = valueWidth == 2 ? static_cast<int16_t>(value[0] | (value[1] << 8))
                                      : static_cast<int32_t>(ReadLittleEndian32(value));
        LocalityRec l;
        SynonymRec s;
        if (int rc = ReadLocalityOrSynonym(number, l, s)) return rc;
        bool exact = false;
        // Names that merely share a soundex code are dropped here by comparing the spelling. The
        // exact flag is required by the call and not used afterwards.
        if (StringsNearlyTheSame(number < 0 ? s.Synonym : l.LocalityName, name.c_str(), exact, true, true))
            found.push_back(number);
        unsigned char next[2] = {};
        // Entries with the same key lie side by side, so the walk goes on by position until the
        // key changes or the read fails. It also refills value for the next round.
        if (soundex.FindByPos(++position, next, value) != 0 || memcmp(next, key, 2) != 0) break;
    }
    return 0;
}

void PrintPointLine(const PointRec& p, long number, long position) {
    std::string text;
    p.WriteDelimited(text, ',', 0, gCodeRecs);
    printf(" %3ld [%7ld] %s,%s,%s,%s,%s", position, number, text.c_str(), p.StreetNumberPrefix1, p.StreetNumberPrefix2,
           p.StreetNumberSuffix1, p.StreetNumberSuffix2);
    // Coordinates of exactly 0,0 are treated as absent and left out together with the reliability.
    if (p.Latitude != 0 || p.Longitude != 0) printf(",%f,%f,%d", p.Latitude, p.Longitude, p.Reliability);
    printf("\n");
}

}  // namespace

// Turns an answer into a locality number and shows that locality. The number stays 0 with a result
// of 0 when nothing was entered, found or chosen, so callers must test both. An answer with a hash
// sign skips the search.
int ChooseLocality(long& locality) {
    locality = 0;
    fprintf(stderr, "\nEnter Locality OR Postcode (prefaced with minus to exclude synonyms)\n OR Hash Locality number "
                    "OR Hash minus Synonym number.\n: ");
    std::string answer;
    if (!ReadWholeAnswer(answer)) return 0;
    if (!answer.empty() && answer[0] == '#') {
        // A minus after the hash sign survives atol, so #-12 selects synonym 12 and locality
        // becomes -12. It is set after the record has been shown without error.
        long n = atol(answer.c_str() + 1);
        if (n == 0) return 0;
        if (int code = ShowLocality(n, 0)) return code;
        locality = n;
        return 0;
    }
    ArfWidths widths;
    widths.Read();
    // The leading minus is a switch and not part of the number: -3000 looks for postcode 3000
    // without its synonyms.
    bool excludeSynonyms = !answer.empty() && answer[0] == '-';
    std::string text = excludeSynonyms ? answer.substr(1) : answer;
    if (text.empty()) return 0;
    std::vector<long> found;
    if (int code = FindCandidates(text, widths.locality, found)) return code;
    std::vector<long> listed;
    Pager pager;
    bool noted = false;
    for (long number : found) {
        if (number < 0 && excludeSynonyms) continue;
        if (!noted) printf("Note: record number are in brackets.A=abbreviation. D=Direction. V=Valid synonym\n");
        noted = true;
        LocalityRec l;
        SynonymRec s;
        if (int code = ReadLocalityOrSynonym(number, l, s)) return code;
        // A synonym is listed by the locality it belongs to, so a choice from the list gives a
        // locality number, while the printed line still shows the synonym's own number.
        listed.push_back(number < 0 ? static_cast<long>(s.LocalityRecno) : number);
        PrintLocalityLine(l, s, number, static_cast<int>(listed.size()));
        if (listed.size() >= 1000 || !pager.Next()) break;
    }
    if (listed.empty()) return 0;
    // A single candidate is taken without asking.
    int choice = listed.size() == 1 ? 1 : pager.AskChoice(static_cast<int>(listed.size()));
    if (choice == 0) return 0;
    locality = listed[static_cast<size_t>(choice - 1)];
    return ShowLocality(locality, 0);
}

// Lists the groups of locality n with their alternative names and lets the user pick one. If none
// is picked, groupNumber is 0 and record is cleared, still with result 0.
int ChooseGroupOfLocality(long n, long& groupNumber, GroupRec& record) {
    groupNumber = 0;
    record.Clear();
    VBase localities, synonyms, alterns, groups;
    if (int code = localities.Open("Locality", VBase::read)) return code;
    if (int code = synonyms.Open("Synonym", VBase::read)) return code;
    if (int code = alterns.Open("Altern", VBase::read)) return code;
    if (int code = groups.Open("Group", VBase::read)) return code;
    // The width is taken from the Group file itself when it has records; 3 is the value for an
    // empty file.
    int groupWidth = 3;
    if (groups.RecCount() > 0)
        if (int code = GetGroupDbFormat(groups, groupWidth)) return code;
    ArfWidths widths;
    widths.Read();
    LocalityRec locality;
    SynonymRec synonym;
    if (int code = ReadLocalityAndSynonym(localities, synonyms, widths.locality, widths.nzLayout, n, locality, synonym))
        return code;
    // The end number is exclusive, so equal numbers mean a locality without groups.
    const long first = locality.FirstGroupRecno, end = locality.EndGroupRecno;
    Pager pager;
    long shown = 0;
    for (long g = first; g < end; ++g) {
        GroupRec group;
        AlternStreetRec altern;
        if (int code = ReadGroupAndAltern(groups, alterns, g, group, altern, groupWidth)) return code;
        PrintGroupLine(group, altern, g, static_cast<int>(g - first + 1));
        ++shown;
        // A group's alternative names are consecutive records from FirstAlternRecno on. The walk
        // stops at the first one that belongs to another group, and a first number of 0 means
        // there are none.
        for (long a = group.FirstAlternRecno; a > 0 && a <= alterns.RecCount(); ++a) {
            GroupRec none;
            // A negative number asks for the alternative record itself instead of a group.
            if (int code = ReadGroupAndAltern(groups, alterns, -a, none, altern, groupWidth)) return code;
            if (static_cast<long>(altern.GroupRecno) != g) break;
            printf("      : [%7ld] %s,%s,%s\n", a, altern.AlternateStreetName, altern.AlternateStreetType,
                   altern.AlternateStreetSuffix);
        }
        if (!pager.Next()) break;
    }
    if (shown == 0) return 0;
    // The choice covers the whole range and not just the lines shown, so a group beyond the last
    // page can still be entered by its position.
    int choice = pager.AskChoice(static_cast<int>(end - first));
    if (choice == 0) return 0;
    AlternStreetRec altern;
    // Positions count from 1: with first = 120, choice 3 is group 122.
    groupNumber = first + choice - 1;
    return ReadGroupAndAltern(groups, alterns, groupNumber, record, altern, groupWidth);
}

// Border.cdb holds a four-byte header, then count + 1 bounds of e bytes, then the neighbouring
// locality numbers of w bytes. The bounds at n - 1 and n give the part of the list that belongs to
// locality n.
int ShowBorderLocalities(long n) {
    FILE* file = nullptr;
    if (!OpenFile(file, "Border.cdb", "rb")) return -1;
    ArfWidths widths;
    widths.Read();
    const int w = widths.locality;
    unsigned char head[4] = {};
    int result = 0;
    if (fread(head, 1, 4, file) != 4) {
        fclose(file);
        return ERR_TST_FILE_READ;
    }
    const int e = w == 3 ? head[3] : head[2];
    const long count = static_cast<long>(ReadBigEndian(head, w));
    // Bounds are read through ReadNumberAt, whose buffer holds four bytes, so a wider entry must
    // be refused here.
    if (e < 1 || e > 4) {
        fclose(file);
        return ERR_TST_FILE_READ;
    }
    // A synonym ("#-n") has no entries of its own: its positions stay at 0.
    const long at = n - 1 < 0 ? 0 : n - 1, to = n < 0 ? 0 : n;
    long start = 0, end = 0;
    if (!ReadNumberAt(file, 4 + at * e, e, false, start) || !ReadNumberAt(file, 4 + to * e, e, false, end)) {
        perror("Seek error");
        fclose(file);
        return ERR_TST_FILE_READ;
    }
    if (start >= end) {
        printf("No borders for this locality\n");
    } else {
        printf("Border localities:\n");
        for (long i = start; i < end && result == 0; ++i) {
            long entry = 0;
            // The list starts after the header and all bounds. With count = 100, e = 2 and w = 2,
            // entry 7 is at 4 + 202 + 14 = 220.
            if (!ReadNumberAt(file, 4 + (count + 1) * e + i * w, w, false, entry)) {
                result = ERR_TST_FILE_READ;
                break;
            }
            result = ShowLocality(entry, static_cast<int>(i));
        }
    }
    fclose(file);
    return result;
}

namespace {

// The chosen point with its street and the street's locality, in detail.
int ShowChosenPoint(PointSource& points, const GroupRec& group, long groupNumber, long point) {
    ArfWidths widths;
    widths.Read();
    VBase localities, synonyms;
    if (int code = localities.Open("Locality", VBase::read)) return code;
    int localityNumber = 0;
    // The caller knows just the group, so its locality is looked up from the group number before
    // the locality record can be read.
    if (int code = FindLocalityOfGroup(groupNumber, localityNumber, localities)) return code;
    LocalityRec locality;
    SynonymRec none;
    if (int code =
            ReadLocalityAndSynonym(localities, synonyms, widths.locality, widths.nzLayout, localityNumber, locality, none))
        return code;
    PointRec chosen;
    if (int code = points.Read(point, chosen)) return code;
    ShowPointDetails(locality, group, chosen);
    return 0;
}

}  // namespace

// Lists the points of a group in pages of 20 and shows the chosen one in detail. It does its own
// paging because the user can also skip forwards and backwards. A group without points returns 0
// at once.
int ChoosePointOfGroup(const GroupRec& group, long groupNumber, bool pointCdb) {
    PointSource points;
    if (int code = points.Open(pointCdb)) return code;
    const long first = group.FirstPointRecno, end = group.EndPointRecno;
    if (end <= first) return 0;
    bool paging = true;
    int onPage = 0, choice = 0;
    // The loop has no step of its own: p moves on after each printed point, and a skip sets it
    // anew.
    for (long p = first; p < end;) {
        PointRec point;
        if (int code = points.Read(p, point)) return code;
        PrintPointLine(point, p, p - first + 1);
        // Keeps the last printed record, which skips are measured from, as p already points to the
        // next one.
        const long shown = p++;
        // Once A has switched paging off, the rest runs through without a prompt.
        if (!paging || ++onPage < 20) continue;
        onPage = 0;
        fprintf(stderr, "Hit <Enter> for more, A for all, Q to quit, +/- records to skip, or enter choice:");
        std::string answer;
        if (!ReadWholeAnswer(answer)) break;
        const char c = answer.empty() ? '\0' : answer[0];
        if (c == 'A' || c == 'a') {
            paging = false;
        } else if (c == 'Q' || c == 'q') {
            break;
        } else if (c == '+' || c == '-') {
            // A skip of k records from the last point shown.
            const long k = atol(answer.c_str());
            // With first = 100, end = 200 and shown = 139: +30 continues at 170; -10 goes to 110,
            // so that the page ends at 129; -25 would start before the group and goes to 100; +50
            // passes the limit of 180 and goes to 181, which leaves the last 19 points.
            if (shown + k - 20 < first)
                p = first;
            else if (shown + k > end - 20)
                p = std::max(first, end - 19);
            else
                p = k < 0 ? shown + k - 19 : shown + k + 1;
        } else if ((choice = atoi(answer.c_str())) != 0) {
            break;
        }
    }
    // A number typed at the prompt is handed on as choice; after Q or the end of the list it is 0.
    // The upper limit is the full number of points, shown or not.
    choice = AskChoice(choice, static_cast<int>(end - first));
    if (choice == 0) return 0;
    return ShowChosenPoint(points, group, groupNumber, first + choice - 1);
}

// Repeats the way from locality to group to point until no locality is chosen, the user quits or
// an error occurs. Leaving the group or point list without a choice leads back to the locality
// question.
int FindByPostcodeOrLocality() {
    const bool pointCdb = FileExists_("Point.cdb");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    for (;;) {
        long locality = 0;
        if (int code = ChooseLocality(locality)) return code;
        if (locality == 0) return 0;
        fprintf(stderr, "\nHit <Enter> to show groups (or B for borders or Q to quit):");
        std::string answer;
        // An empty answer is fine here: index 0 of an empty string is the null character, which
        // matches neither letter and so leads to the groups.
        if (!ReadWholeAnswer(answer) || answer[0] == 'Q' || answer[0] == 'q') return 0;
        int code = 0;
        if (answer[0] == 'B' || answer[0] == 'b') {
            code = ShowBorderLocalities(locality);
        } else {
            long group = 0;
            GroupRec record;
            code = ChooseGroupOfLocality(locality, group, record);
            if (code == 0 && group) code = ChoosePointOfGroup(record, group, pointCdb);
        }
        if (code) return code;
    }
}

// Finds alternative street names by record number or by the beginning of the name, and asks again
// until the answer is empty. The files stay open between questions.
int FindByAlternStreet() {
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    VBase alterns, groups, localities;
    if (int code = alterns.Open("Altern", VBase::read)) return code;
    if (int code = groups.Open("Group", VBase::read)) return code;
    if (int code = localities.Open("Locality", VBase::read)) return code;
    ArfWidths widths;
    widths.Read();
    if (groups.RecCount() > 0)
        if (int code = GetGroupDbFormat(groups, widths.group)) return code;
    const long count = alterns.RecCount();
    Pager pager;
    for (;;) {
        fprintf(stderr, "\nEnter beginning of Alternative street name OR #recno OR * : ");
        std::string answer;
        if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
        GroupRec none;
        AlternStreetRec altern;
        if (answer[0] == '#') {
            long r = atol(answer.c_str() + 1);
            // Record numbers run from 1 to count. Text that is not a number gives 0 and is refused
            // as well.
            if (r <= 0 || r > count) {
                printf("Invalid recno: %s\n", answer.c_str() + 1);
                continue;
            }
            if (int code = ReadGroupAndAltern(groups, alterns, -r, none, altern, widths.group)) return code;
            if (int code = PrintAlternStreetLine(altern, widths.locality, groups, widths.group, widths.nzLayout,
                                                 localities, r, 0))
                return code;
            continue;
        }
        // An asterisk becomes an empty prefix, and comparing zero characters matches every record.
        const std::string prefix = answer == "*" ? std::string() : answer;
        pager.Restart();
        int position = 0;
        // The records are scanned from first to last, as nothing here relies on their being sorted
        // by name. Position counts the matches, while r stays the record number.
        for (long r = 1; r <= count; ++r) {
            if (int code = ReadGroupAndAltern(groups, alterns, -r, none, altern, widths.group)) return code;
            if (strncasecmp(altern.AlternateStreetName, prefix.c_str(), prefix.size()) != 0) continue;
            if (int code = PrintAlternStreetLine(altern, widths.locality, groups, widths.group, widths.nzLayout,
                                                 localities, r, ++position))
                return code;
            if (!pager.Next()) break;
        }
    }
}

namespace {

// Items 3 and 4: names through a .tin index, exact and near.
int FindByTin(const char* file, const char* prompt, const char* none, bool streets) {
    TstIndexFile index;
    char error[256] = "";
    // Taken before the index is read, as the time printed for streets covers that read.
    clock_t started = clock();
    if (int code = index.Read(file, error, sizeof error)) {
        printf("Error %d. %s\n", code, error);
        return code;
    }
    if (streets) {
        clock_t ticks = clock() - started;
        printf("Time taken to load index file %s: %ld.%g\n", file, static_cast<long>(ticks / 1000000),
               static_cast<double>(ticks) / 1e6);
    }
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    for (;;) {
        fprintf(stderr, "%s", prompt);
        std::string answer;
        if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
        const std::string name = Upper(answer);
        // Both searches write to this buffer, so the exact matches must be shown before the near
        // search replaces them. It holds 100 records, the limit passed to each search.
        int records[100];
        auto show = [&](int count) -> int {
            for (int i = 0; i < count; ++i)
                if (int code = streets ? ShowGroup(records[i], i + 1) : ShowLocality(records[i], i + 1)) return code;
            return 0;
        };
        int exact = index.Search(name.c_str(), records, 100);
        if (exact > 0) {
            printf("\n");
            if (int code = show(exact)) return code;
        }
        int near = index.NearSearch(name.c_str(), records, 100, true, 1, false, nullptr);
        if (near > 0) {
            printf("\nNear matches found:\n");
            if (int code = show(near)) return code;
        } else {
            // The text is used as a format, so callers must pass one with a single %s for the
            // name.
            printf(none, name.c_str());
        }
    }
}

}  // namespace

int FindLocalityByTin() {
    return FindByTin("Locality.tin", "\nLocality name: ", "\nNo locality called: %s\n", false);
}

// The last argument makes the records found count as group numbers, shown by ShowGroup instead of
// ShowLocality.
int FindStreetByTin() { return FindByTin("Street.tin", "\nStreet name: ", "\nNo street called: %s\n", true); }

// Works like the other .tin searches, but the numbers found are entries of the States table in
// gCodeRecs, printed as abbreviations on one line.
int FindCitySynonym() {
    TstIndexFile index;
    char error[256] = "";
    if (int code = index.Read("StateSyn.tin", error, sizeof error)) {
        printf("Error %d. %s\n", code, error);
        return code;
    }
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    for (;;) {
        fprintf(stderr, "\nEnter city (synonym) name: ");
        std::string answer;
        if (!ReadWholeAnswer(answer) || answer.empty()) return 0;
        const std::string name = Upper(answer);
        int records[100];
        auto show = [&](int count) {
            for (int i = 0; i < count; ++i)
                printf("%c%s", i == 0 ? '\n' : ',', gCodeRecs.Abbreviated(CodeRecs::States, static_cast<unsigned>(records[i])));
        };
        // Without matches the count is not positive, and the loop in show prints nothing.
        show(index.Search(name.c_str(), records, 100));
        int near = index.NearSearch(name.c_str(), records, 100, true, 1, false, nullptr);
        if (near > 0) {
            printf("\nNear matches found:");
            show(near);
        } else {
            printf("\nNo synonym found called: %s\n", name.c_str());
        }
    }
}

// Finds the last group whose first point number is not above point, by binary search. It reads
// just the leading number of each record, so groups must be in ascending order of first point.
// With groups starting at 1, 11 and 31, point 20 gives group 2. A point below the first group
// gives 1, as does an empty file.
int FindGroupOfPoint(long point, long& group, VBase& groups, int width) {
    long low = 1, high = groups.RecCount();
    while (low < high) {
        // Rounds up so that low = mid makes progress: with low 4 and high 5, rounding down would
        // give 4 again and the loop would not end.
        long mid = (low + high + 1) / 2;
        unsigned char head[4] = {};
        int length = 0;
        if (int code = groups.ReadRec(mid, reinterpret_cast<char*>(head), static_cast<unsigned>(width), 0, &length))
            return code;
        if (point < static_cast<long>(ReadBigEndian(head, width)))
            high = mid - 1;
        else
            low = mid;
    }
    group = low;
    return 0;
}

// Runs items until an answer starting with 0 or the end of input. An item's error is printed and
// the menu comes back, so the result is 0 in every case. A missing PAF.ver brings a warning and no
// more.
int FindArfRecordsMenu(const char*) {
    if (!FileExists_("PAF.ver"))
        fprintf(stderr, "\n\nWARNING. It doesn't look like there is an Address Reference File (ARF)\n in the current "
                        "directory. Please change directories and try again.\n\n");
    for (;;) {
        fprintf(stderr, "\nFinding Records In Compressed ARF menu:\n\t1-By Postcode, Locality or Synonym\n\t2-By "
                        "Alternative street name or record number\n\t3-By Locality or Synonym (using .tin file)\n\t4-By "
                        "Street (using .tin file)\n\t5-By record number\n\t6-By Dpid or AddressId\n\t7-By City synonym "
                        "(NZ only)\n\t8-By Unit/Flat type\n\t0-Return to Main Menu\nChoice: ");
        std::string answer;
        if (!ReadWholeAnswer(answer) || (!answer.empty() && answer[0] == '0')) return 0;
        // The order must follow the numbers in the menu text, as item n calls entry n - 1. A new
        // item also needs the limit of 8 below raised.
        static int (*const kItems[])() = {FindByPostcodeOrLocality, FindByAlternStreet, FindLocalityByTin,
                                           FindStreetByTin,          BrowseByRecordNumber, FindByDpidOrAddressId,
                                           FindCitySynonym,          FindByUnitType};
        int item = atoi(answer.c_str());
        // An empty answer or one that is not a number gives 0 and just repeats the menu.
        if (item < 1 || item > 8) continue;
        if (int code = kItems[item - 1]()) fprintf(stderr, "\n\nError number %d\n", code);
    }
}
