/*
 * Turns a sort plan, raw "code,postcode" lines or a grammar file of "postcode=code" lines, into a
 * fixed-layout database indexed by postcode. CreateSortPlanTables handles the two kinds in turn:
 * ChooseSortPlanSource settles the source path and effective date in the settings, then
 * CreateSortPlanTable reads that source, builds the bytes in memory and writes them through a
 * staged file. A raw source also yields a grammar file, in the form the grammar branch reads. The
 * date lives in the shared settings, so the one settled for the first kind is offered again for
 * the second.
 */
#include "builder/paf/SortPlanTables.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/paf/GrammarTables.h"
#include "common/Portability.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/QZFile.h"

namespace {

// The header takes exactly this many bytes, and the tables behind it are found by offset.
constexpr int kHeaderSize = 256;
// One entry for each number from 0 to 9999, so a postcode is its own index; entry 0 stays unused.
constexpr int kPostcodes = 10000;
// A postcode's entry is one byte, and 0 means no code, which leaves the indexes 1 to 255.
constexpr int kMaxNpspNumbers = 255;

// What differs between the two kinds. The highest code follows from the storage: a BSP code goes
// straight into a postcode's byte, while an NPSP code is kept in two bytes of a separate number
// table.
struct KindInfo {
    const char* label;
    const char* grammarName;
    const char* database;
    int highest;
};

const KindInfo& Info(SortPlanKind kind) {
    static const KindInfo bsp{"BSP", "BspTable.txt", "Bsp.db", 127};
    static const KindInfo npsp{"NSP", "NpspTable.txt", "Npsp.db", 32767};
    return kind == SortPlanKind::Bsp ? bsp : npsp;
}

// Returns a reference, so that the menu can set or clear the path in the settings themselves.
std::string& RawPath(PafFormatSettings& s, SortPlanKind kind) {
    return kind == SortPlanKind::Bsp ? s.BspRawFile : s.NspRawFile;
}

std::string& GrammarPath(PafFormatSettings& s, SortPlanKind kind) {
    return kind == SortPlanKind::Bsp ? s.BspGrammarFile : s.NspGrammarFile;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first character after blanks and tabs.
char FirstVisible(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    return at == std::string::npos ? '\0' : line[at];
}

// Copies every line, because the reader's buffer holds a line only until the next call. An empty
// file gives true and no lines; false means that it could not be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    FILE* in = nullptr;
    if (!OpenFile(in, path.c_str(), "rb")) return false;
    LineReader reader(in);
    char* line;
    size_t length;
    while (reader.Next(line, length)) lines.emplace_back(line, length);
    fclose(in);
    return true;
}

}  // namespace

void SortPlanDateFromName(const std::string& path, int& month, int& year) {
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string name = BaseName(path);
    // Only the length of the name is compared, 16 characters, so any three-letter prefix will do.
    // "BSP Mar 2010.txt" has its month at offset 4 and its year at offset 8, giving 3 and 2010.
    // Month and year are set independently, and a part that does not fit keeps the caller's value.
    if (name.size() != strlen("BSP ??? ????.txt")) return;
    for (int m = 0; m < 12; ++m)
        if (strncasecmp(name.c_str() + 4, kMonths[m], 3) == 0) month = m + 1;
    const std::string digits = name.substr(8, 4);
    if (digits.find_first_not_of("0123456789") == std::string::npos) year = atoi(digits.c_str());
}

bool ChooseSortPlanSource(PafFormatSettings& settings, SortPlanKind kind) {
    const KindInfo& info = Info(kind);
    std::string& raw = RawPath(settings, kind);
    std::string& grammar = GrammarPath(settings, kind);
    // A path that is already set is taken without any question, and the date stays as the settings
    // have it.
    if (!raw.empty() || !grammar.empty()) return true;
    CorvaneConfig config;
    std::string folder;
    if (config.OpenKey("StanRt") && config.ReadValue("GrammarPath", folder) && !folder.empty()) {
        grammar = IncludeTrailingPathDelimiter(folder) + info.grammarName;
        // A configured file that does not exist is not offered as the default.
        if (!FileExists_(grammar.c_str())) grammar.clear();
    }
    for (bool chosen = false; !chosen;) {
        fprintf(stderr, "\n[Raw file format: comma delimited - SortPlan,Postcode]\n-------------\n%s table location:",
                info.label);
        if (!raw.empty()) fprintf(stderr, "\n\t1-Use raw %s file '%s'", info.label, raw.c_str());
        if (!grammar.empty()) fprintf(stderr, "\n\t2-Use grammar file '%s'", grammar.c_str());
        fprintf(stderr, "\n\t3-Enter full path name of raw %s file\n\t4-Enter full path name of %s Grammar file",
                info.label, info.grammarName);
        fprintf(stderr, "\n\t0-Cancel\nChoice [default: %s]: ",
                !raw.empty() ? "1" : grammar.empty() ? "nothing" : "2");
        char answer[PATH_MAX];
        // A failed read counts as an empty answer and takes the default, so the end of the console
        // input ends the loop.
        if (!ReadAnswer(answer)) answer[0] = '\0';
        switch (answer[0]) {
            case '\0': chosen = true; break;
            case '0': return false;
            case '1':
                grammar.clear();
                chosen = true;
                break;
            case '2':
                raw.clear();
                chosen = true;
                break;
            case '3':
                fprintf(stderr, "Enter full path of raw %s file: ", info.label);
                // An empty path leaves chosen false, and the menu comes up again.
                if (ReadAnswer(answer) && answer[0]) {
                    raw = answer;
                    // At most one path may remain set, since CreateSortPlanTable prefers a raw
                    // file whenever there is one.
                    grammar.clear();
                    chosen = true;
                }
                break;
            case '4':
                fprintf(stderr, "Enter full path of the %s Grammar file: ", info.grammarName);
                if (ReadAnswer(answer) && answer[0]) {
                    grammar = answer;
                    raw.clear();
                    chosen = true;
                }
                break;
            default: break;
        }
    }
    // Reached, for example, by an empty answer when there was no default; it ends like a cancel.
    if (raw.empty() && grammar.empty()) return false;
    if (!raw.empty()) SortPlanDateFromName(raw, settings.SortPlanMonth, settings.SortPlanYear);
    if (settings.SortPlanMonth > 0 && settings.SortPlanYear > 0) {
        fprintf(stderr, "Change effective date of sort plans [%.2d/%d] (y/n)?", settings.SortPlanMonth,
                settings.SortPlanYear);
        // Setting both to -1 makes the next test fail, which leads on to the questions for a new
        // date.
        if (GetYesNo(false)) settings.SortPlanMonth = settings.SortPlanYear = -1;
        if (settings.SortPlanMonth > 0 && settings.SortPlanYear > 0) return true;
    }
    char answer[PATH_MAX];
    fprintf(stderr, "Please enter the effective date for the sort plans\n\tMonth (1-12):");
    if (!ReadAnswer(answer)) return false;
    settings.SortPlanMonth = atoi(answer);
    fprintf(stderr, "\tYear (4 digits):");
    if (!ReadAnswer(answer)) return false;
    settings.SortPlanYear = atoi(answer);
    return true;
}

int CreateSortPlanTable(PafFormatSettings& settings, SortPlanKind kind) {
    const KindInfo& info = Info(kind);
    const bool fromRaw = !RawPath(settings, kind).empty();
    const std::string source = fromRaw ? RawPath(settings, kind) : GrammarPath(settings, kind);
    std::vector<std::string> lines;
    if (!ReadLines(source, lines)) return -1;

    std::string header;
    if (fromRaw) {
        if (settings.SortPlanMonth > 0 && settings.SortPlanYear > 0)
            header = StringPrintf("%s %.2d/%d\r\n", "Effective date:", settings.SortPlanMonth, settings.SortPlanYear);
        header += StringPrintf("%s SortPlan codes taken from %s.\r\n", info.label, BaseName(source).c_str());
    } else {
        // The lines before the first one that starts with a digit, comments and blank lines,
        // become the database header. Copying stops at a line that would not fit whole with its
        // line end and the closing NUL.
        for (const std::string& line : lines) {
            char first = FirstVisible(line);
            if (first >= '0' && first <= '9') break;
            if (header.size() + line.size() + 2 >= kHeaderSize) break;
            header += line + "\r\n";
        }
    }
    // A long source name can overrun the raw file's header; cutting it to 255 bytes leaves room
    // for the NUL. Blanks then fill the rest up to 256.
    if (header.size() >= kHeaderSize) header.resize(kHeaderSize - 1);
    std::string headerBytes = header;
    headerBytes += '\0';
    headerBytes.resize(kHeaderSize, ' ');

    std::vector<unsigned char> codes(kPostcodes, 0);
    std::vector<int> numbers(1, 0);  // NPSP numbers; entry 0 stands for none
    // The codes as read, kept for the grammar file, because an NPSP entry in codes is only an
    // index into numbers.
    std::vector<int> values(kPostcodes, 0);
    int count = 0;
    const char separator = fromRaw ? ',' : '=';
    for (const std::string& line : lines) {
        // Raw "12,3000" and grammar "3000=012" both give postcode 3000 and code 12: the sides are
        // swapped, and atol reads leading zeros as decimal.
        size_t at = line.find(separator);
        if (at == std::string::npos) continue;
        std::string postcodeText = fromRaw ? line.substr(at + 1) : line.substr(0, at);
        std::string codeText = fromRaw ? line.substr(0, at) : line.substr(at + 1);
        long postcode = atol(postcodeText.c_str());
        long code = atol(codeText.c_str());
        if (postcode == 0) continue;  // a heading line, or no number
        if (postcode < 1 || postcode > 9999) {
            fprintf(stderr, "\nInvalid PostCode %s\n", postcodeText.c_str());
            continue;
        }
        if (code < 1 || code > info.highest) {
            fprintf(stderr, "\nInvalid SortCode %s\n", codeText.c_str());
            continue;
        }
        if (kind == SortPlanKind::Bsp) {
            codes[static_cast<size_t>(postcode)] = static_cast<unsigned char>(code);
        } else {
            // Finds the code's index or the place for a new one. The codes 501, 502, 501 get the
            // indexes 1, 2, 1.
            size_t index = 1;
            while (index < numbers.size() && numbers[index] != code) ++index;
            if (index == numbers.size()) {
                // The size includes entry 0, so 256 entries mean that 255 numbers are taken and a
                // further one would not fit a byte.
                if (numbers.size() > kMaxNpspNumbers) {
                    // A table cut short would give postcodes no code: the
                    // previous table stays.
                    WriteLog("Too many NPSP numbers");
                    return -1;
                }
                numbers.push_back(static_cast<int>(code));
            }
            codes[static_cast<size_t>(postcode)] = static_cast<unsigned char>(index);
        }
        // A postcode that occurs again takes the code of its last line.
        values[static_cast<size_t>(postcode)] = static_cast<int>(code);
        ++count;
    }

    StagedFile database;
    if (!database.Open(info.database)) {
        perror(info.database);
        return -1;
    }
    std::string bytes = headerBytes;
    if (kind == SortPlanKind::Npsp) {
        // Filled up to 256 entries whatever the count, so the postcode bytes start at a fixed
        // offset: 256 + 512 = 768 for NPSP, 256 for BSP.
        numbers.resize(kMaxNpspNumbers + 1, 0);
        for (int number : numbers) {
            // High byte first: 300 is written as 1 and 44.
            bytes += static_cast<char>((number >> 8) & 255);
            bytes += static_cast<char>(number & 255);
        }
    }
    bytes.append(codes.begin(), codes.end());
    // Commit is reached only after every byte was written.
    if (fwrite(bytes.data(), 1, bytes.size(), database.f()) != bytes.size() || !database.Commit()) {
        WriteErrorLog("File write failed");
        return 517;
    }
    fprintf(stderr, "\n");
    WriteLog(StringPrintf("%s table \"%s\" created. %d postcodes.", info.label, info.database, count));
    fprintf(stderr, "\n");
    // A grammar source already is the file that would be written below.
    if (!fromRaw) return 0;

    const std::string path = std::string(kGrammarDirectory) + "/" + info.grammarName;
    GrammarTable table;
    if (!table.Open(path)) return -1;
    // Unlike the other generated tables, these carry no PAF version line: they
    // come from the sort plans, not from a PAF release.
    fprintf(table.f(), "# Postcode to %s conversion table\n# Data from Australia Post's %s\n\n", info.label,
            BaseName(source).c_str());
    // Postcodes without a code are left out. Postcode 800 with code 12 becomes "0800=012".
    for (int postcode = 1; postcode < kPostcodes; ++postcode)
        if (values[static_cast<size_t>(postcode)])
            fprintf(table.f(), "%.4d=%.3d\n", postcode, values[static_cast<size_t>(postcode)]);
    if (int code = table.Commit()) return code;
    fprintf(stderr, "\n");
    WriteLog(StringPrintf("Grammar file \"%s\" created.", path.c_str()));
    fprintf(stderr, "\n");
    return 0;
}

int CreateSortPlanTables(PafFormatSettings& settings) {
    int code = 0;
    // Both tables and their grammar tables put in place together.
    OutputStage::Hold hold;
    // A cancelled choice is no error: the code stays 0 and the next kind still gets its turn. A
    // failed table, however, stops the second kind.
    if (ChooseSortPlanSource(settings, SortPlanKind::Bsp)) code = CreateSortPlanTable(settings, SortPlanKind::Bsp);
    if (code == 0 && ChooseSortPlanSource(settings, SortPlanKind::Npsp))
        code = CreateSortPlanTable(settings, SortPlanKind::Npsp);
    // End runs after a failure too and is given the code. Its own result counts only when the
    // tables succeeded, so the first error is the one returned.
    if (const int committed = hold.End(code); code == 0) code = committed;
    return code;
}
