/*
 * Opens the Locality, Group, Point and Synonym databases and lets the user walk through them from
 * the console, by locality record number or through a search index picked from the current
 * directory. The levels are tied by first-child links: a locality holds the number of its first
 * group, a group that of its first point, and a range ends where the next owner's begins. Range
 * follows the links downwards and OwnerOf searches them upwards. The look-ups turn index values
 * into record numbers and print the records; a nonzero code from a read ends the view and is
 * returned.
 */
#include "builder/intl/IntlBrowser.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "builder/frame/Console.h"
#include "builder/intl/InternationalArfSpec.h"
#include "common/Portability.h"
#include "common/files/MTFile.h"
#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

namespace {

// The open databases together with the numbers of the link fields, which OpenArf looks up once so
// that the views can index a record holder directly. Point and Synonym may stay closed, so code
// that needs them can ask IsOpen first.
struct Arf {
    Db3File locality, group, point, synonym;
    int firstGroup = 0, firstPoint = 0, localityOfSynonym = 0;
};

// Code 4025 on an optional file counts as success: the missing text is printed and 0 comes back
// although db is not open. With any other code, or on a required file, the error is printed and
// returned.
int OpenDb(Db3File& db, const char* name, bool optional, const char* missing) {
    char error[256] = "";
    int rc = db.Open(name, OpenPafType_Disk, error, sizeof error);
    if (rc == 0) return 0;
    if (optional && rc == 4025) {
        fprintf(stderr, "%s", missing);
        return 0;
    }
    fprintf(stderr, "Error %d in opening %s file: %s\n", rc, name, error);
    return rc;
}

int OpenArf(Arf& arf) {
    if (int rc = OpenDb(arf.locality, "Locality", false, "")) return rc;
    if (int rc = OpenDb(arf.group, "Group", false, "")) return rc;
    if (int rc = OpenDb(arf.point, "Point", true, "No Point file.\n")) return rc;
    if (int rc = OpenDb(arf.synonym, "Synonym", true, "No synonym file.\n")) return rc;
    arf.firstGroup = static_cast<int>(arf.locality.FieldIndex("FirstGroupRecno"));
    arf.firstPoint = static_cast<int>(arf.group.FieldIndex("FirstPointRecno"));
    arf.localityOfSynonym = static_cast<int>(arf.synonym.FieldIndex("LocalityRecno"));
    return 0;
}

// Fields are numbered from 1, so the separator goes before each field but the first: three fields
// A, B and C give "A;B;C" with no trailing semicolon.
std::string RecordLine(const Db3RecordHolder& h) {
    std::string line;
    for (unsigned n = 1; n <= h.FieldCount(); ++n) line += std::string(n > 1 ? ";" : "") + h[static_cast<int>(n)];
    return line;
}

// Prints no newline, so that callers can put a locality, a group and a point on one output line
// and end it themselves.
int PrintLine(Db3File& db, int recno) {
    Db3RecordHolder h;
    if (int rc = db.ReadRecord(recno, h)) return rc;
    printf("%s", RecordLine(h).c_str());
    return 0;
}

// Empty fields are left out of the listing. Labels are right-aligned to 30 columns, the same
// format the callers use for the derived LastGroupRecno and LastPointRecno lines.
void PrintDetail(Db3File& db, const Db3RecordHolder& h, int recno) {
    printf("%30s: %d\n", "Recno", recno);
    for (unsigned n = 1; n <= h.FieldCount(); ++n)
        if (*h[static_cast<int>(n)]) printf("%30s: %s\n", db.FieldName(static_cast<int>(n)), h[static_cast<int>(n)]);
}

// The child range of an owner record: first and end (exclusive).
int Range(Db3File& owner, int link, int childCount, int recno, const Db3RecordHolder& h, int& first, int& end) {
    // The link in h is the number of the owner's first child. The end has to come from the next
    // owner, so this relies on children being stored in the order of their owners: if owner 3
    // links to 10 and owner 4 to 15, owner 3 has children 10 to 14.
    first = atoi(h[link]);
    // The last owner has no successor to read, so its range runs to the last child; the end is
    // exclusive, hence the + 1.
    end = childCount + 1;
    if (recno < static_cast<int>(owner.RecordCount())) {
        Db3RecordHolder next;
        if (int rc = owner.ReadRecord(recno + 1, next)) return rc;
        end = atoi(next[link]);
    }
    return 0;
}

// The owner whose child range holds a child record.
int OwnerOf(Db3File& owner, int link, int child, int& result) {
    // Binary search for the last owner whose first child is not above the given one. With links 1,
    // 4, 9 and child 5, owner 2 is probed (4, so low = 2), then owner 3 (9, so high = 2), and the
    // result is 2. Where several owners share a link, the last of them wins, which is the one
    // whose range is not empty.
    int low = 1, high = static_cast<int>(owner.RecordCount());
    Db3RecordHolder h;
    while (low < high) {
        // Rounds up on purpose: with low = 4 and high = 5 it probes 5. Rounding down would probe
        // 4, leave low at 4 and loop forever.
        int middle = (low + high + 1) / 2;
        if (int rc = owner.ReadRecord(middle, h)) return rc;
        if (child < atoi(h[link]))
            high = middle - 1;
        else
            low = middle;
    }
    result = low;
    return 0;
}

// answer: PATH_MAX bytes.
bool Ask(const char* prompt, char* answer) {
    fprintf(stderr, "%s", prompt);
    return ReadAnswer(answer, PATH_MAX);
}

// Whatever does not begin with n or N is a yes, including an empty answer, which gives the [y]
// default of the prompts. The end of input is a no.
bool AskYes(const char* prompt) {
    char answer[PATH_MAX];
    if (!Ask(prompt, answer)) return false;
    return answer[0] != 'n' && answer[0] != 'N';
}

// Lists records first..end-1 of a database, 20 at a time, and shows the chosen one.
int ListRecords(Db3File& db, int first, int end, int& chosen, Db3RecordHolder& detail) {
    // On return, 0 means that nothing was chosen. Otherwise chosen is a record number of db, no
    // longer a position in the list, and detail holds that record.
    chosen = 0;
    bool all = false;
    for (int i = first; i < end; ++i) {
        printf("%d) ", i - first + 1);
        if (int rc = PrintLine(db, i)) return rc;
        printf("\n");
        // Pauses after 20 lines, but not when the list is finished anyway. With first = 101 the
        // first pause comes after record 120, provided record 121 is still in the range.
        if ((i - first + 1) % 20 == 0 && !all && i + 1 < end) {
            char answer[PATH_MAX];
            // Quitting stops the listing only: chosen is still 0, so the question after the loop
            // is asked all the same.
            if (!Ask("Hit <Enter> for more, A for all, Q to quit, or enter choice:", answer) || answer[0] == 'q' ||
                answer[0] == 'Q')
                break;
            if (answer[0] == 'a' || answer[0] == 'A') all = true;
            // A number typed at the pause is taken as the choice at once. An empty answer or a
            // letter reads as 0, and the listing goes on.
            if (atoi(answer) != 0) {
                chosen = atoi(answer);
                break;
            }
        }
    }
    if (chosen == 0) {
        char answer[PATH_MAX];
        if (Ask("Enter choice:", answer)) chosen = atoi(answer);
    }
    if (chosen == 0) return 0;
    // List positions start at 1, so with first = 101 the choice 3 is record 103.
    int recno = first + chosen - 1;
    if (int rc = db.ReadRecord(recno, detail)) return rc;
    PrintDetail(db, detail, recno);
    chosen = recno;
    return 0;
}

// Lists the groups first..end-1 of one locality and, for the chosen group, offers its points
// through the same ListRecords.
int ListGroups(Arf& arf, int first, int end) {
    int chosen = 0;
    Db3RecordHolder h;
    if (int rc = ListRecords(arf.group, first, end, chosen, h)) return rc;
    // Without a Point file the view ends at the group, since there is no child count or record to
    // show.
    if (chosen == 0 || !arf.point.IsOpen()) return 0;
    int firstPoint = 0, endPoint = 0;
    // h still holds the chosen group as ListRecords read it, so Range has to read the following
    // group at most.
    if (int rc = Range(arf.group, arf.firstPoint, static_cast<int>(arf.point.RecordCount()), chosen, h, firstPoint,
                       endPoint))
        return rc;
    // A derived line, not a field of the record. For a group without points the end equals the
    // first number, and the value shown is one below FirstPointRecno.
    printf("%30s: %d\n", "LastPointRecno", endPoint - 1);
    if (!AskYes("Show Point records (y/n)? [y]:")) return 0;
    int point = 0;
    Db3RecordHolder p;
    return ListRecords(arf.point, firstPoint, endPoint, point, p);
}

// Shows one locality and then, if wanted, goes down to its groups and their points. Shared by
// browsing and by the index searches that let the user pick a locality.
int ShowLocalityRecord(Arf& arf, int recno) {
    Db3RecordHolder h;
    if (int rc = arf.locality.ReadRecord(recno, h)) return rc;
    PrintDetail(arf.locality, h, recno);
    int first = 0, end = 0;
    if (int rc = Range(arf.locality, arf.firstGroup, static_cast<int>(arf.group.RecordCount()), recno, h, first, end))
        return rc;
    printf("%30s: %d\n", "LastGroupRecno", end - 1);
    if (!AskYes("Show Group records (y/n)? [y]:")) return 0;
    return ListGroups(arf, first, end);
}

int BrowseLocalities(Arf& arf) {
    // Starting at 0 makes N show record 1 as the first step, while S is refused until a valid
    // number has been reached.
    int current = 0;
    int count = static_cast<int>(arf.locality.RecordCount());
    for (;;) {
        char answer[PATH_MAX];
        if (!Ask("\nEnter locality record number (N=next, P=prev, S=Same): ", answer) || !answer[0]) return 0;
        char c = answer[0];
        if (c == 'N' || c == 'n')
            ++current;
        else if (c == 'P' || c == 'p')
            --current;
        else if (c != 'S' && c != 's')
            current = atoi(answer);
        // A refused number stays in current. At the last record 50, N gives 51 and the message,
        // and a following P leads back to 50. Text that is no number reads as 0 and is refused
        // here too.
        if (current < 1 || current > count) {
            printf("Invalid record number: %d.\n", current);
            printf("Please enter a number between 1 and %d\n", count);
            continue;
        }
        if (int rc = ShowLocalityRecord(arf, current)) return rc;
    }
}

// The database an index is on, from its field name or the user's answer.
bool IndexDatabase(const std::string& fieldName, std::string& database) {
    // The part before the dot names the database: "Group.Name" gives "Group". Without a dot substr
    // takes the whole name, which is then not used, and the user is asked instead.
    database = fieldName.substr(0, fieldName.find('.'));
    if (fieldName.find('.') != std::string::npos && !database.empty()) return true;
    char answer[PATH_MAX];
    if (!Ask("Which file is this index on (Locality, Group or Point) [L]: ", answer)) return false;
    // G and P are recognised by the first letter; any other answer, the empty one included, means
    // Locality. False is returned solely when no answer could be read.
    database = answer[0] == 'G' || answer[0] == 'g' ? "Group" : answer[0] == 'P' || answer[0] == 'p' ? "Point" : "Locality";
    return true;
}

// Each hit is a locality or a synonym that leads to one. The hits are listed with their locality,
// and the user can open one by its list number.
int SearchLocalityTin(Arf& arf, TstIndexFile& index) {
    const char* field = index.GetFieldName()[0] ? index.GetFieldName() : "search string";
    for (;;) {
        char prompt[300], answer[PATH_MAX];
        snprintf(prompt, sizeof prompt, "\nEnter %s : ", field);
        if (!Ask(prompt, answer) || !answer[0]) return 0;
        // Cuts a long answer to 127 characters. A shorter one ends before this byte and is not
        // changed.
        answer[127] = 0;
        strupr_(answer);
        int found[100];
        int n = index.Search(answer, found, 100);
        if (n == 0) {
            // The near search runs only after the exact one has found nothing, so near matches are
            // never mixed with exact ones.
            n = index.NearSearch(answer, found, 100, false, 1, false, nullptr);
            if (n == 0) {
                printf("\nNo matches found\n");
                continue;
            }
            printf("\nNear matches found:\n");
        }
        std::vector<int> localities;
        for (int i = 0; i < n; ++i) {
            printf("%d) ", i + 1);
            int locality = found[i];
            // The sign tells the two kinds of hit apart: 12 is locality record 12, -7 is synonym
            // record 7, whose LocalityRecno field gives the locality to show.
            if (found[i] < 0) {
                Db3RecordHolder s;
                if (int rc = arf.synonym.ReadRecord(-found[i], s)) return rc;
                locality = atoi(s[arf.localityOfSynonym]);
                printf("%s -> ", RecordLine(s).c_str());
            }
            if (int rc = PrintLine(arf.locality, locality)) return rc;
            printf("\n");
            // Keeps the resolved locality in list order, so that choosing a synonym's line opens
            // the locality it points to.
            localities.push_back(locality);
        }
        if (!Ask("Enter choice:", answer)) return 0;
        // An empty answer or a number outside the list opens nothing and returns to the search
        // prompt.
        int choice = atoi(answer);
        if (choice >= 1 && choice <= n)
            if (int rc = ShowLocalityRecord(arf, localities[static_cast<size_t>(choice) - 1])) return rc;
    }
}

// The index holds group numbers, or point numbers when points is true. Each hit is traced up to
// its locality and printed from the top level down on one line.
int SearchGroupPointTin(Arf& arf, TstIndexFile& index, bool points) {
    const char* field = index.GetFieldName()[0] ? index.GetFieldName() : "search string";
    std::vector<int> found(10000);
    for (;;) {
        char prompt[300], answer[PATH_MAX];
        snprintf(prompt, sizeof prompt, "\nEnter %s : ", field);
        if (!Ask(prompt, answer) || !answer[0]) return 0;
        answer[127] = 0;
        strupr_(answer);
        int n = index.Search(answer, found.data(), 10000);
        if (n == 0) {
            fprintf(stderr, "No exact matches found. Search for near matches? ");
            if (!GetYesNo(false)) continue;
            n = index.NearSearch(answer, found.data(), 10000, false, 1, false, nullptr);
        }
        for (int i = 0; i < n; ++i) {
            printf("%d) ", i + 1);
            int group = found[static_cast<size_t>(i)], locality = 0;
            // A point needs two steps up: OwnerOf finds its group by FirstPointRecno, then the
            // group's locality by FirstGroupRecno. For a group hit the first step falls away and
            // group stays the found number.
            if (points)
                if (int rc = OwnerOf(arf.group, arf.firstPoint, found[static_cast<size_t>(i)], group)) return rc;
            if (int rc = OwnerOf(arf.locality, arf.firstGroup, group, locality)) return rc;
            if (int rc = PrintLine(arf.locality, locality)) return rc;
            printf(";");
            if (int rc = PrintLine(arf.group, group)) return rc;
            if (points) {
                printf(";");
                if (int rc = PrintLine(arf.point, found[static_cast<size_t>(i)])) return rc;
            }
            printf("\n");
        }
    }
}

int SearchTinIndex(Arf& arf, const std::string& name) {
    TstIndexFile index;
    char error[256] = "";
    if (int rc = index.Read(name.c_str(), error, sizeof error)) {
        fprintf(stderr, "Error %d. %s\n", rc, error);
        return rc;
    }
    std::string database;
    // No answer to the question of which file it is counts as the user leaving, not as an error.
    if (!IndexDatabase(index.GetFieldName(), database)) return 0;
    if (strcasecmp(database.c_str(), "Group") == 0) return SearchGroupPointTin(arf, index, false);
    if (strcasecmp(database.c_str(), "Point") == 0) return SearchGroupPointTin(arf, index, true);
    return SearchLocalityTin(arf, index);
}

// Runs a search of the index and keeps the candidates that match (judge
// tells whether a candidate's record holds the text).
template <class Judge>
int HinSearch(const HashIndex& index, const char* text, std::vector<uint64_t>& results, Judge judge) {
    results.clear();
    HashIndexSearcher searcher;
    searcher.BeginSearch(&index, text);
    for (;;) {
        // The searcher hands out one candidate per call, and a value of 0 marks the end. Record
        // numbers start at 1, so 0 is free for this use.
        if (int rc = searcher.SearchNext()) return rc;
        uint64_t value = searcher.ValueFound();
        if (value == 0) return 0;
        // Records are read only for candidates the index cannot decide alone. The verdict has to
        // go back through SetMatched before Matched is asked.
        if (searcher.NeedToCheck()) {
            bool matched = false;
            if (int rc = judge(value, matched)) return rc;
            searcher.SetMatched(matched);
        }
        if (searcher.Matched()) results.push_back(value);
    }
}

// Handles an index over a locality field and a group field together, where one value packs both
// record numbers.
int LookupLocalityGroupHin(Arf& arf, const HashIndex& index) {
    std::string name = index.GetFieldName();
    size_t comma = name.find(',');
    std::string left = name.substr(0, comma), right = name.substr(comma + 1);
    // Drops the file name in front of the field. When there is no dot, npos + 1 wraps to 0 and the
    // whole name is kept.
    std::string x = left.substr(left.find('.') + 1), y = right.substr(right.find('.') + 1);
    int xField = 0, yField = 0;
    if (int rc = FindDb3Field(arf.locality, "Locality", x, xField)) return rc;
    if (int rc = FindDb3Field(arf.group, "Group", y, yField)) return rc;
    // A value is locality * base + group, so the division gives the locality and the remainder the
    // group. With 1000 groups and a nonzero user version base is 1001, and 4003 splits into
    // locality 3 and group 1000. The base must be the one the index was built with, or both
    // numbers come out wrong.
    uint64_t base = arf.group.RecordCount() + (index.GetUserVersion() != 0 ? 1 : 0);
    for (;;) {
        char prompt[600], answer[PATH_MAX];
        snprintf(prompt, sizeof prompt, "\nEnter <%s> <tab> <%s>: ", x.c_str(), y.c_str());
        if (!Ask(prompt, answer) || !answer[0]) return 0;
        strupr_(answer);
        std::vector<uint64_t> results;
        int rc = HinSearch(index, answer, results, [&](uint64_t v, bool& matched) {
            Db3RecordHolder l, g;
            if (int c = arf.locality.ReadRecord(static_cast<int>(v / base), l)) return c;
            if (int c = arf.group.ReadRecord(static_cast<int>(v % base), g)) return c;
            // The user types both fields with a tab between them, so the record's fields are
            // joined the same way. This comparison is exact, while the look-ups of one field
            // ignore case.
            matched = std::string(l[xField]) + "\t" + g[yField] == answer;
            return 0;
        });
        if (rc) return rc;
        for (size_t i = 0; i < results.size(); ++i) {
            printf("%u) ", static_cast<unsigned>(i) + 1);
            if (int c = PrintLine(arf.locality, static_cast<int>(results[i] / base))) return c;
            printf(";");
            if (int c = PrintLine(arf.group, static_cast<int>(results[i] % base))) return c;
            printf("\n");
        }
    }
}

// One look-up for three files: kind 0 is Locality, 1 is Group and 2 is Point, and db and database
// must agree with it. The kind decides how far up the owners are traced and which questions follow
// the list.
int LookupOneFieldHin(Arf& arf, const HashIndex& index, Db3File& db, const std::string& database, int kind) {
    std::string name = index.GetFieldName();
    size_t dot = name.find('.');
    std::string fieldName = dot == std::string::npos ? name : name.substr(dot + 1);
    int field = 0;
    if (int rc = FindDb3Field(db, database, fieldName, field)) return rc;
    for (;;) {
        char prompt[600], answer[PATH_MAX];
        snprintf(prompt, sizeof prompt, "\nEnter %s: ", name.c_str());
        if (!Ask(prompt, answer) || !answer[0]) return 0;
        answer[127] = 0;
        strupr_(answer);
        std::vector<uint64_t> results;
        int rc = HinSearch(index, answer, results, [&](uint64_t v, bool& matched) {
            Db3RecordHolder h;
            if (int c = db.ReadRecord(static_cast<int>(v), h)) return c;
            matched = strcasecmp(h[field], answer) == 0;
            return 0;
        });
        if (rc) return rc;
        bool all = false;
        for (size_t i = 0; i < results.size(); ++i) {
            int recno = static_cast<int>(results[i]);
            if (kind == 0) {
                printf("%u) ", static_cast<unsigned>(i) + 1);
                if (int c = PrintLine(arf.locality, recno)) return c;
                printf("\n");
                continue;
            }
            // A group hit is its own group; for a point the group is searched first. The locality
            // then follows from the group in both cases.
            int group = recno, locality = 0;
            if (kind == 2)
                if (int c = OwnerOf(arf.group, arf.firstPoint, recno, group)) return c;
            if (int c = OwnerOf(arf.locality, arf.firstGroup, group, locality)) return c;
            if (kind == 2)
                printf("%u) [%d]", static_cast<unsigned>(i) + 1, recno);
            else
                printf("%u) ", static_cast<unsigned>(i) + 1);
            if (int c = PrintLine(arf.locality, locality)) return c;
            printf(";");
            if (int c = PrintLine(arf.group, group)) return c;
            if (kind == 2) {
                printf(";");
                if (int c = PrintLine(arf.point, recno)) return c;
            }
            printf("\n");
            // Only group lists pause after 20 lines; the other two kinds print to the end.
            if (kind == 1 && (i + 1) % 20 == 0 && !all && i + 1 < results.size()) {
                if (!Ask("<Enter> for more, A for all, Q to quit: ", answer) || answer[0] == 'q' || answer[0] == 'Q')
                    break;
                if (answer[0] == 'a' || answer[0] == 'A') all = true;
            }
        }
        // Only a locality list offers a choice, because its result numbers are what
        // ShowLocalityRecord expects.
        if (kind == 0 && !results.empty()) {
            if (!Ask("Enter choice:", answer)) return 0;
            int choice = atoi(answer);
            if (choice >= 1 && choice <= static_cast<int>(results.size()))
                if (int c = ShowLocalityRecord(arf, static_cast<int>(results[static_cast<size_t>(choice) - 1]))) return c;
        }
    }
}

// An index of one field of two files (Key and Key2): an odd value is record
// value / 2 of the second file, an even one of the first.
int LookupTwoFileHin(Arf& arf, const HashIndex& index, const std::string& keyFile, const std::string& keyField,
                     const std::string& secondFile, const std::string& secondField) {
    // Opens the two files named by the index key itself and does not use the databases in arf,
    // except to show the locality of a synonym.
    Db3File first, second;
    int firstField = 0, secondNumber = 0;
    char error[256] = "";
    for (auto [db, file] : {std::pair<Db3File*, const std::string*>{&first, &keyFile}, {&second, &secondFile}})
        if (int rc = db->Open(file->c_str(), OpenPafType_Disk, error, sizeof error)) {
            fprintf(stderr, "Error %d in opening %s file: %s\n", rc, file->c_str(), error);
            return rc;
        }
    if (int rc = FindDb3Field(first, keyFile, keyField, firstField)) return rc;
    if (int rc = FindDb3Field(second, secondFile, secondField, secondNumber)) return rc;
    // The link field number in arf belongs to the Synonym file, so it may be applied only when the
    // second file is that one.
    bool synonyms = strcasecmp(secondFile.c_str(), "Synonym") == 0 && arf.synonym.IsOpen();
    for (;;) {
        char prompt[600], answer[PATH_MAX];
        snprintf(prompt, sizeof prompt, "\nEnter %s: ", index.GetFieldName());
        if (!Ask(prompt, answer) || !answer[0]) return 0;
        answer[127] = 0;
        strupr_(answer);
        std::vector<uint64_t> results;
        int rc = HinSearch(index, answer, results, [&](uint64_t v, bool& matched) {
            Db3RecordHolder h;
            // The lowest bit picks the file and halving gives the record: 14 is record 7 of the
            // first file, 15 is record 7 of the second.
            bool inSecond = v & 1;
            if (int c = (inSecond ? second : first).ReadRecord(static_cast<int>(v / 2), h)) return c;
            matched = strcasecmp(h[inSecond ? secondNumber : firstField], answer) == 0;
            return 0;
        });
        if (rc) return rc;
        for (size_t i = 0; i < results.size(); ++i) {
            int recno = static_cast<int>(results[i] / 2);
            printf("%u) ", static_cast<unsigned>(i) + 1);
            if (results[i] & 1) {
                Db3RecordHolder h;
                if (int c = second.ReadRecord(recno, h)) return c;
                printf("%s", RecordLine(h).c_str());
                if (synonyms) {
                    printf(" -> ");
                    if (int c = PrintLine(arf.locality, atoi(h[arf.localityOfSynonym]))) return c;
                }
            } else if (int c = PrintLine(first, recno)) {
                return c;
            }
            printf("\n");
        }
    }
}

int SearchHinIndex(Arf& arf, const std::string& name) {
    MTFile file;
    char error[256] = "";
    if (int rc = file.Open(name.c_str(), OpenPafType_Disk, nullptr, error, sizeof error)) {
        fprintf(stderr, "Error %d in opening index file. %s\n", rc, error);
        return rc;
    }
    HashIndex index;
    if (int rc = index.BeginRead(file, 1)) {
        fprintf(stderr, "Error %d in reading index\n", rc);
        return rc;
    }
    std::string fieldName = index.GetFieldName();
    // A comma in the key means two fields. With Group as the second file the values are packed
    // locality and group numbers; with another second file they are tagged odd or even. The two
    // forms cannot be told apart from the values, so the key decides.
    if (fieldName.find(',') != std::string::npos) {
        std::string keyFile, keyField, secondFile, secondField;
        if (int rc = ParseIndexKey(fieldName, keyFile, keyField, secondFile, secondField)) return rc;
        if (strcasecmp(secondFile.c_str(), "Group") == 0) return LookupLocalityGroupHin(arf, index);
        return LookupTwoFileHin(arf, index, keyFile, keyField, secondFile, secondField);
    }
    std::string database;
    if (!IndexDatabase(fieldName, database)) return 0;
    if (strcasecmp(database.c_str(), "Group") == 0) return LookupOneFieldHin(arf, index, arf.group, "Group", 1);
    if (strcasecmp(database.c_str(), "Point") == 0) return LookupOneFieldHin(arf, index, arf.point, "Point", 2);
    return LookupOneFieldHin(arf, index, arf.locality, "Locality", 0);
}

// The array from Dir_ ends with a null pointer. The names are copied into strings before the array
// is freed, and no array gives an empty list.
std::vector<std::string> Listed(const char* pattern) {
    std::vector<std::string> names;
    if (char** found = Dir_(pattern)) {
        for (char** p = found; *p; ++p) names.push_back(*p);
        FreeArray_(found);
    }
    return names;
}

// An empty result is the signal to browse by record number. It comes from an empty list, a missing
// answer and a number outside the list alike. The ".hin" names continue the numbering of the
// ".tin" names.
std::string ChooseArfIndex() {
    std::vector<std::string> names = Listed("./*.tin");
    for (const std::string& n : Listed("./*.hin")) names.push_back(n);
    if (names.empty()) return std::string();
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "\t%d. %s\n", static_cast<int>(i) + 1, names[i].c_str());
    char answer[PATH_MAX];
    if (!Ask("Please enter the index number, or nothing to search by record number:", answer)) return std::string();
    int n = atoi(answer);
    return n >= 1 && n <= static_cast<int>(names.size()) ? names[static_cast<size_t>(n) - 1] : std::string();
}

}  // namespace

int TestReadArf() {
    Arf arf;
    if (int rc = OpenArf(arf)) return rc;
    printf("Localities: %d; Groups: %d; Points: %d; Synonyms: %d\n", static_cast<int>(arf.locality.RecordCount()),
           static_cast<int>(arf.group.RecordCount()), static_cast<int>(arf.point.RecordCount()),
           static_cast<int>(arf.synonym.RecordCount()));
    std::string index = ChooseArfIndex();
    if (index.empty()) return BrowseLocalities(arf);
    std::string extension = FileExtension(index);
    if (strcasecmp(extension.c_str(), ".hin") == 0) return SearchHinIndex(arf, index);
    if (strcasecmp(extension.c_str(), ".tin") == 0) return SearchTinIndex(arf, index);
    fprintf(stderr, "Unknown index extension\n");
    return -1;
}

int SearchUsingHinIndex() {
    std::vector<std::string> names = Listed("./*.hin");
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "\t%d. %s\n", static_cast<int>(i) + 1, names[i].c_str());
    char answer[PATH_MAX];
    if (!Ask("Enter the number or name of the Index File:", answer) || !answer[0]) return ERR_INTL_NO_ANSWER;
    int n = atoi(answer);
    // A number within the list picks from it; other text is taken as a file name, so with three
    // files listed "7" opens a file called 7. The name is copied, which leaves answer free for the
    // look-ups below.
    std::string name = n >= 1 && n <= static_cast<int>(names.size()) ? names[static_cast<size_t>(n) - 1] : answer;
    MTFile file;
    if (int rc = file.Open(name.c_str(), OpenPafType_Disk)) return rc;
    HashIndex index;
    if (int rc = index.BeginRead(file, 2)) return rc;
    std::string keyFile, keyField, secondFile, secondField;
    if (int rc = ParseIndexKey(index.GetFieldName(), keyFile, keyField, secondFile, secondField)) return rc;
    Db3File first, second;
    int firstField = 0, secondFieldNumber = 0;
    char error[256] = "";
    if (int rc = first.Open(keyFile.c_str(), OpenPafType_Disk, error, sizeof error)) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    if (int rc = FindDb3Field(first, keyFile, keyField, firstField)) return rc;
    // An index over one file leaves secondFile empty. Its values are then plain record numbers,
    // without the odd/even tag.
    if (!secondFile.empty()) {
        if (int rc = second.Open(secondFile.c_str(), OpenPafType_Disk, error, sizeof error)) {
            fprintf(stderr, "Error %d: %s\n", rc, error);
            return rc;
        }
        if (int rc = FindDb3Field(second, secondFile, secondField, secondFieldNumber)) return rc;
    }
    for (;;) {
        if (!Ask("Enter value to lookup: ", answer) || !answer[0]) return 0;
        HashIndexSearcher searcher;
        searcher.BeginSearch(&index, answer);
        for (;;) {
            if (int rc = searcher.SearchNext()) {
                fprintf(stderr, "Error %d in searching index\n", rc);
                return rc;
            }
            uint64_t value = searcher.ValueFound();
            if (value == 0) break;
            bool inSecond = !secondFile.empty() && (value & 1);
            int recno = static_cast<int>(secondFile.empty() ? value : value / 2);
            Db3RecordHolder h;
            Db3File& db = inSecond ? second : first;
            if (int rc = db.ReadRecord(recno, h)) return rc;
            // The record is read and compared for each candidate, including those the index
            // reports as certain, and this is what makes the function a check of the index. The
            // typed text is compared exactly and is not put in upper case first.
            bool equal = strcmp(h[inSecond ? secondFieldNumber : firstField], answer) == 0;
            if (searcher.NeedToCheck())
                searcher.SetMatched(equal);
            else if (!equal)
                printf("ERROR. Record didn't match:");
            // B marks a record of the second file, a blank one of the first.
            if (searcher.Matched()) printf("%c%8i\n", inSecond ? 'B' : ' ', recno);
        }
    }
}
