// mervish: options and dialogue, the scan of validity flags, and the program.

#include "soa/Mervish.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/HelpOption.h"
#include "console/SoaIssuer.h"
#include "console/Tormic.h"

namespace {

// Size of the first buffer, 1 MiB; Refill also asks for at least half of it as free space before
// each read.
constexpr size_t kReadBlock = 1 << 20;

// One answer line: at most 255 characters, LF and one CR removed. False at the end of input.
bool ReadAnswer(std::string& answer) {
    char line[256];
    // End of input is told apart from an empty line: the first gives false and cancels the
    // dialogue, the second gives true with an empty answer, which each question judges for itself.
    if (!fgets(line, sizeof line, stdin)) return false;
    answer = line;
    // The line feed has to go first, since a carriage return before it only then becomes the last
    // character.
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return true;
}

// Only the first character counts, so "yes" and "Nope" are valid answers too.
bool IsYesNo(const std::string& answer) {
    return !answer.empty() && strchr("ynYN", answer[0]) != nullptr;
}

bool IsYes(const std::string& answer) {
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// A delimiter or quote answer: its decimal value when that is not 0, else its first character.
char CharacterAnswer(const std::string& answer) {
    // "44" and "," both give a comma, as atoi returns 0 for the latter. A single digit other than
    // 0 is read as a code, so "9" means the tab; "0" gives the character itself.
    int code = atoi(answer.c_str());
    return code != 0 ? static_cast<char>(code & 0xff) : answer[0];
}

// None stands for a missing field or any other text; such records are still counted as processed
// and appear in the "Other" line.
enum class Flag { None, Unique, Base, Invalid };

inline Flag FlagOf(const char* p, size_t n) {
    // The length is tested first because the text is not zero-terminated and the comparisons read
    // exactly seven bytes. They are case-sensitive and allow no blanks around the flag.
    if (n != 7) return Flag::None;
    if (memcmp(p, "VALID_U", 7) == 0) return Flag::Unique;
    if (memcmp(p, "VALID_B", 7) == 0) return Flag::Base;
    if (memcmp(p, "INVALID", 7) == 0) return Flag::Invalid;
    return Flag::None;
}

}  // namespace

ScanLineReader::~ScanLineReader() {
    if (iFd >= 0) close(iFd);
}

bool ScanLineReader::Open(const std::string& path) {
    iFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is left as open set it, and ScanValidFlags prints its text.
    if (iFd < 0) return false;
    vBuffer.resize(kReadBlock);
    nBegin = nEnd = 0;
    bEof = bFailed = false;
    return true;
}

// Finds the next line when the part of the buffer already held has no line feed, reading until one
// turns up or the file ends. The line returned is a view into vBuffer, so it holds only until a
// later refill moves or enlarges the buffer. False means end of input or a read error; bFailed
// tells which.
bool ScanLineReader::Refill(std::string_view& line) {
    size_t searched = nEnd;  // the part held has no line feed
    for (;;) {
        const char* base = vBuffer.data();
        const void* lf = memchr(base + searched, '\n', nEnd - searched);
        if (lf) {
            size_t end = static_cast<const char*>(lf) - base;
            size_t n = end - nBegin;
            // The length is checked first so that an empty line does not look at a byte before its
            // own start.
            if (n > 0 && base[end - 1] == '\r') --n;
            line = std::string_view(base + nBegin, n);
            nBegin = end + 1;
            return true;
        }
        if (bEof) {
            // A last line without a line feed is still delivered once. Setting nBegin to nEnd
            // afterwards makes the next call return false.
            if (nBegin == nEnd) return false;
            size_t n = nEnd - nBegin;
            if (base[nEnd - 1] == '\r') --n;
            line = std::string_view(base + nBegin, n);
            nBegin = nEnd;
            return true;
        }
        // Keep the started line at the front, and make room for a line longer than the buffer.
        if (nBegin > 0) {
            // Source and target may overlap, which memmove allows and memcpy does not.
            memmove(vBuffer.data(), base + nBegin, nEnd - nBegin);
            nEnd -= nBegin;
            nBegin = 0;
        }
        // The bytes before this point have been searched, so even a very long line is scanned only
        // once.
        searched = nEnd;
        // The buffer doubles when less than 512 KiB is free, so a line may be of any length that
        // memory allows. Resizing can move the data, which is why base is fetched again at the top
        // of the loop.
        if (vBuffer.size() - nEnd < kReadBlock / 2) vBuffer.resize(vBuffer.size() * 2);
        ssize_t got;
        do {
            // A read interrupted by a signal is repeated and not taken for an error.
            got = read(iFd, vBuffer.data() + nEnd, vBuffer.size() - nEnd);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            // The unfinished line still in the buffer is not delivered; the caller asks Failed()
            // once Next has returned false.
            bFailed = true;
            return false;
        }
        // The loop goes round once more after this, so the end-of-file branch above can hand out
        // what is left.
        if (got == 0) bEof = true;
        nEnd += static_cast<size_t>(got);
    }
}

// Splits up to maxFields fields. The results are views into line, or into arena where doubled
// quotes had to be undone, so both must outlive them and stay unchanged. A delimiter of 0 gives no
// fields.
void SplitScanFields(std::string_view line, char delimiter, char quote, std::vector<std::string_view>& fields,
                     std::string& arena, size_t maxFields) {
    fields.clear();
    if (delimiter == 0) return;
    arena.clear();
    arena.reserve(line.size());  // undone fields are never longer than the line: views stay valid
    size_t p = 0;
    const size_t n = line.size();
    while (fields.size() < maxFields) {
        // Blanks before a field are dropped only when quoting is on; without a quote character
        // they belong to the value.
        if (quote != 0)
            while (p < n && line[p] == ' ') ++p;
        if (quote != 0 && p < n && line[p] == quote) {
            size_t start = ++p;
            size_t close = std::string_view::npos;
            bool doubled = false;
            // Looks for the closing quote. With "a""b",c the quote at position 2 is followed by
            // another, so the pair is skipped and the search goes on at 4; the quote at 5 is
            // followed by a comma and closes the field.
            for (size_t q = start; q < n; ++q) {
                const void* found = memchr(line.data() + q, quote, n - q);
                if (!found) break;
                q = static_cast<size_t>(static_cast<const char*>(found) - line.data());
                if (q + 1 < n && line[q + 1] == quote) {
                    doubled = true;
                    ++q;
                    continue;
                }
                close = q;
                break;
            }
            if (close == std::string_view::npos) return;  // a quote left open: the field is not added
            if (!doubled) {
                fields.push_back(line.substr(start, close - start));
            } else {
                size_t from = arena.size();
                // Copies one quote of each pair and steps over the second, so a""b becomes a"b.
                for (size_t q = start; q < close; ++q) {
                    arena.push_back(line[q]);
                    if (line[q] == quote) ++q;
                }
                // The arena holds earlier fields too; this one runs from where it began to the
                // current end.
                fields.push_back(std::string_view(arena).substr(from));
            }
            p = close + 1;
            while (p < n && line[p] == ' ') ++p;
            // Only blanks may stand between a closing quote and the delimiter. With other text
            // there the split ends, keeping the fields found so far.
            if (p >= n || line[p] != delimiter) return;
            ++p;
            continue;
        }
        // Fields are short: a plain loop beats a library search call per field.
        const char* data = line.data();
        size_t d = p;
        while (d < n && data[d] != delimiter) ++d;
        fields.push_back(line.substr(p, d - p));
        // The last field has no delimiter after it. A line ending in a delimiter therefore gives a
        // final empty field, "a," being "a" and "", and an empty line gives one empty field.
        if (d == n) return;
        p = d + 1;
    }
}

// Fetches the single field at the base-0 index with the same result as SplitScanFields, but
// without splitting the plain fields before it. The fields and arena arguments are working storage
// kept between calls to avoid allocating for each record; the field found may point into arena.
// False when the line has no such field.
bool ScanField(std::string_view line, char delimiter, char quote, size_t index,
               std::vector<std::string_view>& fields, std::string& arena, std::string_view& field) {
    if (delimiter == 0) return false;
    if (quote != 0 && delimiter == ' ') {
        // Blanks before fields are dropped: the split alone knows the fields.
        SplitScanFields(line, delimiter, quote, fields, arena, index + 1);
        if (fields.size() <= index) return false;
        field = fields[index];
        return true;
    }
    // Each field is parsed on its own from its start, so the fields before the
    // first quote are found by counting delimiters, with nothing split out;
    // only from the field that holds a quote on does the split take over.
    const char* data = line.data();
    const size_t n = line.size();
    const void* q = quote != 0 ? memchr(data, quote, n) : nullptr;
    // Up to this position there is no quote, so each delimiter found before it ends a field.
    const size_t plain = q ? static_cast<size_t>(static_cast<const char*>(q) - data) : n;
    size_t p = 0;
    for (size_t i = 0;; ++i) {
        const void* d = memchr(data + p, delimiter, plain - p);
        if (!d && q) {
            // Field i holds the first quote.
            SplitScanFields(line.substr(p), delimiter, quote, fields, arena, index - i + 1);
            if (fields.size() <= index - i) return false;
            field = fields[index - i];
            return true;
        }
        size_t end = d ? static_cast<size_t>(static_cast<const char*>(d) - data) : n;
        if (i == index) {
            // Blanks go under the same condition as in the split, so both ways give the same
            // value.
            size_t b = p;
            if (quote != 0)
                while (b < end && data[b] == ' ') ++b;
            field = line.substr(b, end - b);
            return true;
        }
        // The line has ended before the wanted field was reached.
        if (!d) return false;
        p = end + 1;
    }
}

std::vector<std::string> SplitScanLine(const std::string& line, char delimiter, char quote) {
    std::vector<std::string_view> views;
    std::string arena;
    SplitScanFields(line, delimiter, quote, views, arena);
    // The views point into line and the local arena, so they are copied into strings before the
    // arena goes.
    return std::vector<std::string>(views.begin(), views.end());
}

// Values are attached to their letter, as in -d44. False, for an unknown letter or a second file
// name, makes the caller show the usage.
bool ParseScanOptions(int argc, char** argv, ScanOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            if (!o.file.empty()) return false;
            o.file = arg;
            continue;
        }
        // For a lone "-" the value is the terminating zero, as two characters on would lie behind
        // the string; the switch then refuses it.
        const char* value = arg[1] ? arg + 2 : arg + 1;
        switch (arg[1]) {
            case 'd':
                // A value without digits gives 0, which stands for a file with fixed-length
                // fields.
                o.delimiter = static_cast<char>(atoi(value) & 0xff);
                break;
            case 'q':
                o.quote = static_cast<char>(atoi(value) & 0xff);
                break;
            case 'n':
                o.namesFirst = true;
                break;
            case 'p':
                o.prompt = true;
                break;
            case 'f':
                // A value starting with a number is an index, so -f3 is the third field; when atoi
                // gives 0 the text is kept as a name to be looked up on the first line.
                o.fieldIndex = atoi(value);
                if (o.fieldIndex == 0) o.fieldName = value;
                break;
            case 'c':
                o.showOptions = true;
                break;
            case '?':
            case 'h':
                o.help = true;
                break;
            default:
                return false;
        }
    }
    return true;
}

// Returns 0 with the options filled in, -2 when input ends or the delimiter or quote is unusable,
// and -3 for the other invalid answers. Questions go to the error stream.
int AskScanOptions(ScanOptions& o) {
    std::string answer;
    auto ask = [&](const char* question) {
        fputs(question, stderr);
        fflush(stderr);
        return ReadAnswer(answer);
    };
    auto cancelled = [] {
        fputs("Cancelled at user's request.\n", stderr);
        return -2;
    };
    auto invalid = [] {
        fputs("Invalid response.\n", stderr);
        return -3;
    };

    if (!ask("Enter the name of the file to report on:")) return cancelled();
    if (answer.empty()) return invalid();
    o.file = answer;
    if (!ask("Does the file have fixed-length fields (y/n)?")) return cancelled();
    if (!IsYesNo(answer)) return invalid();
    // Must be empty before the questions: the index is asked for only while there is no name.
    o.fieldName.clear();
    if (IsYes(answer)) {
        o.delimiter = o.quote = 0;
        o.namesFirst = false;
        if (!ask("Enter the base-1 offset of the Valid Flag field: ")) return cancelled();
        o.fieldIndex = atoi(answer.c_str());
        // A 0 from atoi is taken as no number unless the answer starts with '0'. Such a 0, or a
        // negative offset, passes here and is refused by ScanValidFlags.
        if (o.fieldIndex == 0 && answer.rfind('0', 0) != 0) return invalid();
    } else {
        if (!ask("Enter the character (or its ASCII value) that delimits the fields:")) return cancelled();
        if (answer.empty()) {
            fputs("Invalid response.\n", stderr);
            return -2;
        }
        o.delimiter = CharacterAnswer(answer);
        if (!ask("Enter the character (or its ASCII value) if any, that quotes the fields:")) return cancelled();
        o.quote = answer.empty() ? 0 : CharacterAnswer(answer);
        // With one character in both roles a quoted field could not be told from an empty one.
        if (o.quote != 0 && o.quote == o.delimiter) {
            fputs("Quote character cannot be same as delimiter.\n", stderr);
            return -2;
        }
        if (!ask("Are the field names on the first line (y/n)?")) return cancelled();
        if (!IsYesNo(answer)) return invalid();
        o.namesFirst = IsYes(answer);
        if (o.namesFirst) {
            if (!ask("Enter the name of the Valid Flag field:")) return cancelled();
            o.fieldName = answer;
        }
        // Reached when the file has no names on its first line, or when the question for the name
        // was answered with an empty line.
        if (o.fieldName.empty()) {
            if (!ask("Enter the index of the Valid Flag field:")) return cancelled();
            o.fieldIndex = atoi(answer.c_str());
            if (o.fieldIndex <= 0) return invalid();
        }
    }
    std::string command = "mervish";
    // The codes are written in decimal through unsigned char, so characters above 127 do not come
    // out negative. A comma-delimited file with double quotes and names gives, for example,
    // mervish -d44 -q34 -n -fFlag list.csv.
    if (o.delimiter) command += " -d" + std::to_string(static_cast<unsigned char>(o.delimiter));
    if (o.quote) command += " -q" + std::to_string(static_cast<unsigned char>(o.quote));
    if (o.namesFirst) command += " -n";
    if (!o.fieldName.empty()) command += " -f" + o.fieldName;
    else if (o.fieldIndex != 0) command += " -f" + std::to_string(o.fieldIndex);
    command += " " + o.file;
    fprintf(stderr,
            "\nYou may call pass the above entered options on the command line:\n%s\nOtherwise type  mervish -?  "
            "to see command line help\n\n",
            command.c_str());
    return 0;
}

// Counts the flags of every record; 0 on success, -1 after a message on the error stream. The
// counts are reset first, and after a read error they hold what was counted until then.
int ScanValidFlags(const ScanOptions& o, ScanCounts& counts) {
    counts = ScanCounts{};
    ScanLineReader reader;
    if (!reader.Open(o.file)) {
        fprintf(stderr, "%s: %s\n", o.file.c_str(), strerror(errno));
        return -1;
    }
    int fieldIndex = o.fieldIndex;
    std::string_view line;
    std::vector<std::string_view> fields;
    std::string arena;
    // The first line is taken off here even when the index is already known, so the names are
    // never counted as a record.
    if (o.namesFirst) {
        if (!reader.Next(line)) {
            fprintf(stderr, "Error in reading line in file: %s\n", o.file.c_str());
            return -1;
        }
        if (fieldIndex == 0 && !o.fieldName.empty() && o.delimiter != 0) {
            SplitScanFields(line, o.delimiter, o.quote, fields, arena);
            // The first matching name wins, whatever its case. The lengths are compared first
            // because the views are not zero-terminated. The result is base-1, leaving 0 to mean
            // not found.
            for (size_t i = 0; i < fields.size() && fieldIndex == 0; ++i)
                if (fields[i].size() == o.fieldName.size() &&
                    strncasecmp(fields[i].data(), o.fieldName.data(), fields[i].size()) == 0)
                    fieldIndex = static_cast<int>(i) + 1;
            if (fieldIndex == 0) {
                fprintf(stderr, "Field '%s' not found on first line of file\n", o.fieldName.c_str());
                return -1;
            }
        }
    }
    // A negative index names no field either.
    if (fieldIndex <= 0) {
        fprintf(stderr, "'Valid Flag' field not specified\n");
        return -1;
    }
    fputs("Processing record:            ", stderr);
    const size_t want = static_cast<size_t>(fieldIndex);
    int invalid = 0;
    while (reader.Next(line)) {
        ++counts.processed;
        Flag flag = Flag::None;
        if (o.delimiter != 0) {
            std::string_view field;
            // The option counts fields from 1, ScanField from 0. A record too short to have the
            // field leaves the flag at None.
            if (ScanField(line, o.delimiter, o.quote, want - 1, fields, arena, field))
                flag = FlagOf(field.data(), field.size());
        } else if (line.size() >= want - 1 + 7) {
            // In a fixed-length file the index is an offset: 11 means the bytes 10 to 16, so the
            // line needs at least 17 characters. A shorter line is counted without a flag.
            flag = FlagOf(line.data() + want - 1, 7);
        }
        switch (flag) {
            case Flag::Unique:
                ++counts.validUnique;
                break;
            case Flag::Base:
                ++counts.validBase;
                break;
            case Flag::Invalid:
                ++invalid;
                break;
            case Flag::None:
                break;
        }
        if (counts.processed % 1000 == 0)
            fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10s", FormatCount(counts.processed).c_str());
    }
    counts.invalid = invalid;
    // Next returns false at the end and on an error alike, so a partly read file has to be
    // recognised here, before totals are printed that would look complete.
    if (reader.Failed()) {
        fprintf(stderr, "\nError in reading line in file: %s\n", o.file.c_str());
        return -1;
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b\b\b%10s\n", FormatCount(counts.processed).c_str());
    fprintf(stderr, "Valid Unique: %s\n", FormatCount(counts.validUnique).c_str());
    fprintf(stderr, "Valid Base  : %s\n", FormatCount(counts.validBase).c_str());
    fprintf(stderr, "Invalid     : %s\n", FormatCount(counts.invalid).c_str());
    fprintf(stderr, "Processed   : %s\n", FormatCount(counts.processed).c_str());
    // The records without a known flag are not counted separately but are what remains of all
    // processed ones.
    fprintf(stderr, "(Other      : %s)\n",
            FormatCount(counts.processed - counts.validUnique - counts.validBase - counts.invalid).c_str());
    return 0;
}

// Passes on the three numbers the certificate needs and leaves out the invalid ones; they are set
// even when the scan fails.
int ScanValidFlags(const ScanOptions& o, int& processed, int& validUnique, int& validBase) {
    ScanCounts counts;
    int result = ScanValidFlags(o, counts);
    processed = counts.processed;
    validUnique = counts.validUnique;
    validBase = counts.validBase;
    return result;
}

void PrintMervishUsage() {
    fputs("Usage:  mervish [-dDELIM [-qQUOTE] [-n]] [-p] -fFIELD FILE\nUsage:  mervish [-c | -?]\n\nFILE  - name of "
          "file to base SOA report on\nFIELD - name or base-1 index of the valid flag field\n      - for fix-length "
          "file, base-1 offset of this field\nDELIM - ascii value of delimiter character for delimited-file\nQUOTE - "
          "ascii value of quote character (eg 34 for double-quotes)\n-n    - field names on first line of file\n-p  "
          "  - prompt before issuing certificate\n-c    - configure NZ SOA reporting\n-?    - show this help\n",
          stdout);
    fflush(stdout);
}

// Runs in a fixed order: plain help and version, option check, library, statement settings,
// options, dialogue if no file was named, scan, certificate. Gives -1 for errors, -2 or -3 from
// the dialogue and -4 when the settings are not ready; otherwise the result of issuing the
// certificate.
int MervishMain(int argc, char** argv) {
    // --help, --version and an unknown option are answered before the library
    // and the statement settings are looked at.
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d.%d", kTormicVersion[0], kTormicVersion[1], kTormicVersion[2],
             kTormicVersion[3]);
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0) {
            PrintMervishUsage();
            return 0;
        }
    if (AsksForVersion(argc, argv)) return PrintVersion(version);
    // The lone "-" is tested separately because strchr also finds the terminating zero and would
    // take it for a known letter.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' &&
            (argv[i][1] == '\0' || argv[i][1] == '-' || !strchr("dqnpfc?h", argv[i][1]))) {
            ReportUnknownOption(argv[0], argv[i]);
            PrintMervishUsage();
            return -1;
        }
    fprintf(stderr, "mervish %s - NZ statement of accuracy for a validated address file\n", version);
    char error[256] = "";
    int code = gTormi_StanLib.Load(error);
    if (code != 0) {
        fprintf(stderr, "Error %d in loading Stan library: %s\n", code, error);
        return -1;
    }
    const SoapServerSettings noSoap;
    // This comes before the options are parsed, so -c, -h and -? are answered only once the
    // settings are ready; until then any such call shows the settings and ends with -4.
    if (!CheckSoaReady(&noSoap)) {
        ShowSoaOptions(&noSoap);
        return -4;
    }
    ScanOptions o;
    if (!ParseScanOptions(argc, argv, o)) {
        PrintMervishUsage();
        return -1;
    }
    if (o.help) {
        PrintMervishUsage();
        return 0;
    }
    if (o.showOptions) {
        ShowSoaOptions(&noSoap);
        return 0;
    }
    if (o.file.empty()) {
        // Whoever answers the questions is also asked before the certificate is issued, as with
        // -p.
        o.prompt = true;
        int asked = AskScanOptions(o);
        if (asked != 0) return asked;
        fputs("The file will now be scanned. Continue (y/n)?", stderr);
        std::string answer;
        if (!ReadAnswer(answer) || !IsYes(answer)) {
            fputs("Cancelled at user's request.\n", stderr);
            return -2;
        }
    }
    int processed = 0, validUnique = 0, validBase = 0;
    // The certificate is built from these totals, so a scan that failed half way must end here.
    if (ScanValidFlags(o, processed, validUnique, validBase) != 0) return -1;
    return IssueSoaCertificate(processed, validUnique, validBase, o.file, o.prompt, &noSoap, "", {}, "", "");
}
