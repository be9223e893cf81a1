// Exports of point parts: building names, and G-NAF house-number prefixes and
// suffixes with the count of every value.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "builder/frame/ArfSet.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/TestOperations.h"
#include "common/Portability.h"
#include "datafiles/VBase.h"

namespace {

// A CSV field: quoted, with its quotes doubled, when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
    // Plain text goes out unchanged. SHOP 1, "A" holds both special characters and becomes "SHOP
    // 1, ""A""".
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Zero stands for no number in these records, so it becomes an empty field and not a 0.
std::string Number(unsigned long long value) { return value ? std::to_string(value) : std::string(); }

}  // namespace

// The order of the 17 fields must match the heading line that ListHousePrefixesAndSuffixes writes;
// change both together.
std::string PointCsvLine(const PointRec& p) {
    const std::string fields[] = {p.AddressId,          p.StreetNumberPrefix1, Number(p.StreetNumber1),
                                  p.StreetNumberSuffix1, p.StreetNumberPrefix2, Number(p.StreetNumber2),
                                  p.StreetNumberSuffix2, p.FlatType,            p.FlatNumber,
                                  p.Level,              p.LevelNumber,         p.BuildingName1,
                                  p.BuildingName2,      p.LotNumber,           p.PostalNumberPrefix,
                                  Number(p.PostalNumber), p.PostalNumberSuffix};
    std::string line;
    for (size_t i = 0; i < std::size(fields); ++i) line += (i ? "," : "") + CsvField(fields[i]);
    return line;
}

// Asks all its questions before the scan starts. Ending the input at the first two, or naming no
// known kind, cancels with 0. A file that cannot be opened gives -1; otherwise the code comes from
// the scan or from closing the file.
int ExportBuildingNames() {
    fprintf(stderr, "Street addresses, Post Boxes and/or Post Centres (S,B,C)?");
    std::string kinds;
    if (!ReadWholeAnswer(kinds)) {
        fprintf(stderr, "Cancelled!\n");
        return 0;
    }
    // Makes "sb" equal to "SB" for the searches below. The cast to unsigned char is needed because
    // toupper is undefined for negative char values.
    for (char& c : kinds) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const bool boxes = kinds.find('B') != std::string::npos, centres = kinds.find('C') != std::string::npos,
               streets = kinds.find('S') != std::string::npos;
    if (!boxes && !centres && !streets) {
        fprintf(stderr, "Cancelled!\n");
        return 0;
    }
    fprintf(stderr, "Enter name of file to export to (or nothing for stdout):");
    std::string name;
    if (!ReadWholeAnswer(name)) {
        fprintf(stderr, "Cancelled!\n");
        return 0;
    }
    fprintf(stderr, "Unique names only (y/n) [n] ?");
    const bool unique = GetYesNo(false);
    fprintf(stderr, "Separate last word (y/n) [n] ?");
    const bool separate = GetYesNo(false);
    FILE* out = stdout;
    // An empty name leaves out at standard output, which is why only a file opened here is closed
    // at the end.
    if (!name.empty() && !OpenFile(out, name.c_str(), "w")) return -1;
    std::set<std::string> lines;
    int code = ScanPoints([&](long, const PointRec& p) {
        if (!p.BuildingName1[0] && !p.BuildingName2[0]) return;
        // A point can be of two kinds: with postal number 12 and house number 5 it is both a box
        // and a street address, and either letter selects it. A centre is a point with neither
        // number.
        const bool box = p.PostalNumber != 0, centre = !p.PostalNumber && !p.StreetNumber1, street = p.StreetNumber1 != 0;
        if (!((boxes && box) || (centres && centre) || (streets && street))) return;
        std::string line = std::string(p.BuildingName1) + "\t" + p.BuildingName2;
        if (separate) {
            // Looks for the last space in the joined line, not in each name. "ROSE HOUSE", tab,
            // "EAST WING" becomes "ROSE HOUSE", tab, "EAST", tab, "WING". A line without a space
            // stays whole.
            size_t space = line.rfind(' ');
            if (space != std::string::npos) line[space] = '\t';
        }
        // Unique lines wait in the set, which drops duplicates and sorts them, and are written
        // after the scan. Otherwise lines go out at once, in record order.
        if (unique)
            lines.insert(line);
        else
            fprintf(out, "%s\n", line.c_str());
    });
    // After a failed scan the collected unique lines are not written, whereas lines written
    // directly are already out.
    if (code == 0)
        for (const std::string& line : lines) fprintf(out, "%s\n", line.c_str());
    if (out != stdout) {
        // An error on closing is reported too, but it does not replace an earlier error of the
        // scan.
        int closed = CloseOutput(out);
        if (code == 0) code = closed;
    }
    return code;
}

// Opens all four list files first, then reads the GnafPoint records once. A point is written to
// the file of each value it has, so it can appear in several, and tables counts the values for the
// summary written last.
int ListHousePrefixesAndSuffixes() {
    static const char* const kFiles[] = {"PointsWithHousePrefix1.txt", "PointsWithHousePrefix2.txt",
                                         "PointsWithHouseSuffix1.txt", "PointsWithHouseSuffix2.txt"};
    FILE* files[4] = {};
    // Serves every early return: files not opened yet are null and skipped, and each closed one is
    // set to null.
    auto closeAll = [&] {
        for (FILE*& f : files)
            if (f) fclose(f), f = nullptr;
    };
    for (int i = 0; i < 4; ++i) {
        if (!OpenFile(files[i], kFiles[i], "w")) {
            closeAll();
            return -1;
        }
        fprintf(files[i], "Id,Pre1,Num1,Suf1,Pre2,Num2,Suf2,Unit,UnitNum,Level,LevelNum,Bldg1,Bldg2,Lot,PoPre,PoNum,PoSuf\n");
    }
    // The code records must be loaded before the loop, since ReadGnafCompressed is given them for
    // each point.
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) {
        closeAll();
        return code;
    }
    VBase gnaf;
    if (int code = gnaf.Open("GnafPoint", VBase::read)) {
        closeAll();
        return code;
    }
    std::map<std::string, int> tables[4];
    ProgressDisplay progress("Record:            ");
    // Record numbers start at 1, so the last one equals the record count.
    for (long n = 1; n <= gnaf.RecCount(); ++n) {
        unsigned char buffer[kArfRecordBuffer];
        int usable = 0;
        PointRec p;
        int code = ReadArfRecord(gnaf, n, buffer, 0, usable);
        if (code == 0) code = p.ReadGnafCompressed(buffer, usable, gCodeRecs);
        if (code) {
            closeAll();
            return code;
        }
        const char* values[4] = {p.StreetNumberPrefix1, p.StreetNumberPrefix2, p.StreetNumberSuffix1,
                                 p.StreetNumberSuffix2};
        for (int i = 0; i < 4; ++i) {
            // The first two values are prefixes and count from one character; the last two are
            // suffixes and need two. Prefix A is listed, suffix A is not, and suffix AB is.
            if (strlen(values[i]) < (i < 2 ? 1u : 2u)) continue;
            fprintf(files[i], "%s\n", PointCsvLine(p).c_str());
            ++tables[i][values[i]];
        }
        progress.Show(n);
    }
    progress.Final(gnaf.RecCount());
    for (FILE*& f : files)
        if (int code = CloseOutput(f)) {
            closeAll();
            return code;
        }
    FILE* out = nullptr;
    if (!OpenFile(out, "UniquePrefixesAndSuffixes.txt", "w")) return -1;
    fprintf(out, "Counts appear in square brackets\n");
    static const char* const kHeadings[] = {"\n%zd Unique House Prefix 1:\n", "\n%zd Unique House Prefix 2:\n",
                                            "\n%zd Unique House Suffix 1:\n", "\n%zd Unique House Suffix 2:\n"};
    for (int i = 0; i < 4; ++i) {
        fprintf(out, kHeadings[i], tables[i].size());
        // The map keeps its keys sorted, so the values of each heading come out in text order, not
        // by count.
        for (const auto& [value, count] : tables[i]) fprintf(out, "[%6d] %s\n", count, value.c_str());
    }
    if (int code = CloseOutput(out)) return code;
    fprintf(stderr, "5 files have been written with results\n");
    return 0;
}
