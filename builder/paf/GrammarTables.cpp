// The "Create Grammar Files menu" of a PAF build, the abbreviation tables of
// "Grammars/Code.txt", the numeric street names and what the generated
// tables share.

#include "builder/paf/GrammarTables.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "builder/frame/ArfRecords.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/grammars/NonPostalGrammars.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "common/Portability.h"

// The folder is made first, since the file cannot be created in a folder that does not exist. On
// failure the system's reason goes to stderr and the caller returns its own code.
bool GrammarTable::Open(const std::string& path) {
    MakeDirectory(kGrammarDirectory);
    if (oFile.Open(path)) return true;
    perror(path.c_str());
    return false;
}

// Returns 0, 517 when the data could not be written, or -1 for other failures and for a table that
// was never opened.
int GrammarTable::Commit() {
    if (!oFile.IsOpen()) return -1;
    // The stream's error flag and the target name are taken before oFile.Commit, while the file is
    // still open.
    bool failed = ferror(oFile.f()) != 0;
    const std::string target = oFile.Target();
    if (!oFile.Commit()) {
        // errno has to be looked at directly after the failed Commit, because a later library call
        // may change it. A full disk and an I/O error count as write failures, like an error the
        // stream had already met.
        if (failed || errno == ENOSPC || errno == EIO) {
            WriteErrorLog("file write failed");
            return 517;
        }
        perror(target.c_str());
        return -1;
    }
    return 0;
}

// Runs of spaces shrink to one and trailing spaces go, but a leading run leaves one space: "  A  B
// " becomes " A B". Text of spaces alone becomes empty.
std::string SingleSpaced(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) {
            if (out.empty()) out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Any earlier content of lines is dropped. If the reader stops with an error, the lines read up to
// then stay in the vector, so callers must look at the code first.
int ReadRawLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    FILE* raw = nullptr;
    if (!OpenFile(raw, path.c_str(), "rb")) return -1;
    RawLineReader reader(raw, path);
    char* line;
    size_t length;
    while (reader.Next(line, length)) lines.emplace_back(line, length);
    fclose(raw);
    return reader.Code();
}

namespace {

// Bits that can be combined. kExclude turns a list from the codes to take into the codes to leave
// out; the two skip bits look at the full name after its hyphens may have become spaces.
enum AbbreviationOptions { kExclude = 1, kSkipMultiWord = 2, kSkipSingleWord = 4, kHyphenAsSpace = 8 };

// The list ends with a null pointer; a null list holds nothing. The match is exact, including
// case.
bool InList(const char* const* list, const std::string& text) {
    for (const char* const* entry = list; entry && *entry; ++entry)
        if (text == *entry) return true;
    return false;
}

// One table of "Grammars/Code.txt" from the code lines of one type, then the
// lines of the same table in the operator's own file.
int WriteAbbreviationTable(FILE* out, const std::vector<std::string>& codeLines, const std::string& codePath,
                           const std::vector<std::string>* ownLines, const char* type, const char* table, int options,
                           const char* const* list) {
    fprintf(out, "\\TABLE %s\n", table);
    // Full names already in this table. The code lines and the operator's lines share it, so a
    // name from the code file wins over the operator's own.
    std::set<std::string> written;
    for (size_t n = 0; n < codeLines.size(); ++n) {
        RawCodeRec code;
        // Each table parses the code lines anew; n + 1 turns the index into a line number counted
        // from 1.
        if (int rc = ParseRawLine(code, codeLines, n + 1, codePath)) return rc;
        if (strcmp(code.CodeType, type) != 0) continue;
        std::string abbreviation = SingleSpaced(code.Code);
        std::string name = code.FullText;
        for (char& c : name)
            if (c == '.' || (c == '-' && (options & kHyphenAsSpace))) c = ' ';
        // Spaces are reduced only after the replacement, which can create double ones: "P.O. BOX"
        // turns into "P O  BOX" and then "P O BOX".
        name = SingleSpaced(name);
        // Skips a code when being in the list equals being excluded. With the list FL and L, code
        // FL is skipped under kExclude, and any other code is skipped without it. A null list lets
        // everything through.
        if (list && InList(list, abbreviation) == ((options & kExclude) != 0)) continue;
        bool multiWord = name.find(' ') != std::string::npos;
        if ((multiWord && (options & kSkipMultiWord)) || (!multiWord && (options & kSkipSingleWord))) continue;
        const char* comment = "";
        // A repeated name is still written, but as a comment line, so the first abbreviation for
        // it is the one in force.
        if (!written.insert(name).second) comment = "#";
        // A name equal to its abbreviation needs no mapping and stands alone on its line.
        if (name != abbreviation)
            fprintf(out, "%s%s=%s\n", comment, name.c_str(), abbreviation.c_str());
        else
            fprintf(out, "%s%s\n", comment, name.c_str());
    }
    if (ownLines) {
        size_t n = 0;
        for (; n < ownLines->size(); ++n) {
            std::string head = (*ownLines)[n];
            while (!head.empty() && (head.back() == ' ' || head.back() == '\r')) head.pop_back();
            // A section starts with the table's name in square brackets, in any case, and trailing
            // spaces or a carriage return do not matter. The search stops at the first match, so a
            // second section of that name is not read.
            if (head.size() >= 2 && head.front() == '[' && head.back() == ']' &&
                strcasecmp(head.substr(1, head.size() - 2).c_str(), table) == 0)
                break;
        }
        if (n < ownLines->size()) {
            fprintf(out, "# added abbreviations\n");
            // The section runs to the next line that starts with '[' or to the end. The test for
            // an empty line comes first, so that a first character exists when it is looked at.
            for (++n; n < ownLines->size() && ((*ownLines)[n].empty() || (*ownLines)[n][0] != '['); ++n) {
                std::string line = (*ownLines)[n];
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line.empty()) continue;
                // Without '=' find gives npos and the whole line is the key. Keys are compared as
                // typed: "AVENUE=AVE" is commented out if AVENUE came from the code file,
                // "Avenue=AVE" is not.
                std::string key = line.substr(0, line.find('='));
                // A key given twice would be refused by the grammar reader.
                fprintf(out, "%s%s\n", written.insert(key).second ? "" : "#", line.c_str());
            }
        }
    }
    fputc('\n', out);
    return 0;
}

}  // namespace

// Reads the code file once into memory, then goes through it again for each table below. The input
// is read before the output is opened, so an unreadable code file ends the work early.
int CreateAbbreviationGrammar(const PafFormatSettings& settings) {
    MakeDirectory(kGrammarDirectory);
    fprintf(stderr, "Creating abbreviations grammar file...\n");
    std::vector<std::string> codeLines;
    if (int code = ReadRawLines(settings.CodeFile, codeLines)) return code;
    const std::string path = std::string(kGrammarDirectory) + "/Code.txt";
    GrammarTable out;
    if (!out.Open(path)) return -1;
    // No separator is put in between, so RawDirectory must be empty or end with one.
    const std::string ownPath = settings.RawDirectory + "OwnAbbrs.txt";
    std::vector<std::string> ownLines;
    // The operator's file is optional: if it is absent or cannot be read, a warning is logged and
    // the tables hold the release's codes only.
    bool own = FileExists_(ownPath.c_str()) && ReadRawLines(ownPath, ownLines) == 0;
    if (!own)
        WriteLog(StringPrintf("WARNING! Cannot open '%s' with additionalnon-AMAS abbreviations", ownPath.c_str()));
    fprintf(out.f(), "# PAF Version %d.%d\n# This generated file contains tables of abbreviations\n\n",
            settings.Cycle, settings.Release);
    static const char* const kFloor[] = {"FL", nullptr};
    static const char* const kLevel[] = {"L", nullptr};
    static const char* const kFloorOrLevel[] = {"FL", "L", nullptr};
    static const char* const kPostal2[] = {"CARE PO", "CMA", "CPA", nullptr};
    // Must hold exactly the codes of kPostal2 and kPostal3 together, as kFloorOrLevel does for
    // kFloor and kLevel. A code added to just one side would land in two tables or in none.
    static const char* const kPostal1Not[] = {"CARE PO", "CMA", "CPA", "CMB", nullptr};
    static const char* const kPostal3[] = {"CMB", nullptr};
    const struct {
        const char* type;
        const char* table;
        int options;
        const char* const* list;
    } tables[] = {
        {"STA", "states", 0, nullptr},
        {"STT", "street_types", kSkipMultiWord | kHyphenAsSpace, nullptr},
        {"STT", "street_types_multiple_words", kSkipSingleWord | kHyphenAsSpace, nullptr},
        {"FUT", "flat_unit_type", 0, nullptr},
        {"STS", "street_suffixes", 0, nullptr},
        {"FLT", "building_level_type1", 0, kFloor},
        {"FLT", "building_level_type2", 0, kLevel},
        {"FLT", "building_level_type3", kExclude, kFloorOrLevel},
        {"PDT", "postal_delivery_type1", kExclude, kPostal1Not},
        {"PDT", "postal_delivery_type2", 0, kPostal2},
        {"PDT", "postal_delivery_type3", 0, kPostal3},
    };
    for (const auto& t : tables)
        if (int code = WriteAbbreviationTable(out.f(), codeLines, settings.CodeFile, own ? &ownLines : nullptr, t.type, t.table,
                                              t.options, t.list))
            return code;
    if (int code = out.Commit()) return code;
    fprintf(stderr, "Done\n");
    WriteLog(StringPrintf("\"%s\" created for use by DpidGrammar", path.c_str()));
    return 0;
}

// Takes its names from the finished databases and not from the raw files, so the group and
// alternate databases and Code.cpr must exist. In the batch that holds because step 9 comes after
// steps 1 and 4.
int CreateNumericStreetNames(const PafFormatSettings& settings) {
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    ArfDatabases db(2, false);
    if (int code = db.Open(ArfDatabases::Groups | ArfDatabases::Alterns)) return code;
    const std::string path = std::string(kGrammarDirectory) + "/NumericStreetNames.txt";
    GrammarTable out;
    if (!out.Open(path)) return -1;
    fprintf(out.f(), "# PAF Version %d.%d\n# This generated file contains a list of street names contining numbers\n\n",
            settings.Cycle, settings.Release);
    fprintf(stderr, "Creating a list of street names that have numbers in them:\n");
    // The names are kept in byte order, each once; the list grows as needed.
    std::set<std::string> names;
    auto take = [&](const char* name) {
        // One digit anywhere is enough. Spaces are reduced before the insert, so "1ST  AVENUE" and
        // "1ST AVENUE" become one entry.
        if (strpbrk(name, "0123456789")) names.insert(SingleSpaced(name));
    };
    {
        ProgressDisplay progress("Group Record:         ");
        // Record numbers start at 1, so the count itself is the last valid number.
        for (long n = 1; n <= db.GroupCount(); ++n) {
            GroupRec g;
            if (int code = db.Group(n, g)) return code;
            take(g.StreetName);
            progress.Show(n);
        }
        progress.Final(db.GroupCount());
    }
    {
        ProgressDisplay progress("Alternate Street Record:         ");
        for (long n = 1; n <= db.AlternCount(); ++n) {
            AlternStreetRec a;
            if (int code = db.Altern(n, a)) return code;
            take(a.AlternateStreetName);
            progress.Show(n);
        }
        progress.Final(db.AlternCount());
    }
    // Written only after both passes, since a street name may turn up among the groups, the
    // alternates or both.
    for (const std::string& name : names) fprintf(out.f(), "%s\n", name.c_str());
    if (int code = out.Commit()) return code;
    WriteLog(StringPrintf("\"%s\" grammar file created with %zu street names.", path.c_str(), names.size()));
    return 0;
}

// Without Interactive the '*' item runs once and its code is returned. With it the menu comes back
// until the operator leaves, no answer can be read, or an item fails.
int CreateGrammarFilesMenu(PafFormatSettings& settings) {
    int result = 0;
    do {
        char choice = '*';
        if (settings.Interactive) {
            fprintf(stderr,
                    "\nCreate Grammar Files menu:\n\t*-All used grammar files needing updates (2,3,4,5)\n"
                    "\t1-Code table\n\t2-Localities table\n\t3-FixLastLine grammar files\n\t4-Numeric Street names\n"
                    "\t5-Locality + State -> Pcode (non-postal)\n\t0-Return to previous menu\nChoice: ");
            char answer[PATH_MAX];
            if (!ReadAnswer(answer)) return 0;
            choice = answer[0];
        }
        // The tables of the item are put in place together, when all are whole.
        OutputStage::Hold hold;
        switch (choice) {
            case '*':
                // The && chain stops at the first failure and leaves that code in result. The
                // abbreviation table of item 1 is not part of this run.
                if ((result = CreateLocalityGrammars(settings)) == 0 &&
                    (result = CreateLastLineConversionTables(settings)) == 0 &&
                    (result = CreateNumericStreetNames(settings)) == 0)
                    result = CreateNonPostalLocalityGrammars();
                break;
            case '1': result = CreateAbbreviationGrammar(settings); break;
            case '2': result = CreateLocalityGrammars(settings); break;
            case '3': result = CreateLastLineConversionTables(settings); break;
            case '4': result = CreateNumericStreetNames(settings); break;
            case '5': result = CreateNonPostalLocalityGrammars(); break;
            case '0': return 0;
            default: break;
        }
        // End is told how the item went. A failed commit turns into -1 only if the item itself
        // succeeded, so an earlier error code is not covered up; either way the menu loop ends.
        if (const int committed = hold.End(result); result == 0 && committed != 0) result = -1;
    } while (settings.Interactive && result == 0);
    return result;
}
