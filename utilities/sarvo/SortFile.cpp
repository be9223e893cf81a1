// qzuSortFile: the specification, the stable sort by columns, and the
// replacement of the file by its sorted copy.

#include "utilities/sarvo/SortFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "utilities/sarvo/SarvoText.h"

namespace {

// Strips blanks and tabs only, so other white space counts as content. Text of nothing but blanks
// becomes empty.
std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A whole decimal number in range; false otherwise.
bool WholeNumber(const std::string& text, long lo, long hi, long& value) {
    // Nine digits fit a long of 32 bits, so atol cannot overflow. Leading zeros count towards the
    // nine.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = atol(text.c_str());
    return value >= lo && value <= hi;
}

// Takes the words in any case, or 1 and 0. With other text the flag keeps its value.
bool ParseBool(const std::string& text, bool& value) {
    if (strcasecmp(text.c_str(), "True") == 0 || text == "1") value = true;
    else if (strcasecmp(text.c_str(), "False") == 0 || text == "0") value = false;
    else return false;
    return true;
}

// Splits the text at commas into column and options: "3:ND,1" gives column 3 numeric and
// descending, then column 1 as ascending text. An empty item, such as the one after the comma in
// "1,", fails as a column number. Clearing the keys first makes a repeated Order replace the
// earlier one.
bool ParseOrder(const std::string& text, std::vector<SortKey>& keys, std::string& error) {
    keys.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        size_t colon = item.find(':');
        SortKey key;
        long column = 0;
        if (!WholeNumber(Trimmed(item.substr(0, colon)), 1, 100000, column)) {
            error = "Sort specification: column '" + item + "' in Order is not a column number";
            return false;
        }
        key.column = static_cast<int>(column);
        if (colon != std::string::npos) {
            // Options apply from left to right, so the later of A and D wins: "2:AD" sorts
            // descending.
            for (char c : item.substr(colon + 1)) {
                switch (c) {
                    case 'A': case 'a': key.descending = false; break;
                    case 'D': case 'd': key.descending = true; break;
                    case 'N': case 'n': key.numeric = true; break;
                    case ' ': case ':': break;
                    default:
                        error = "Sort specification: unknown option '" + std::string(1, c) + "' in Order";
                        return false;
                }
            }
        }
        keys.push_back(key);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// The key values of one line.
struct LineKeys {
    // These are views into the file content held by SortDelimitedFile, valid only while that
    // string is neither changed nor freed.
    std::vector<std::string_view> values;
    std::vector<double> numbers;
    std::vector<char> isNumber;
};

// Steps over column - 1 delimiters and takes the text up to the next one or the line's end. In
// "a,b,c" column 2 is "b" and column 4 is empty. Quotes have no meaning here, so a delimiter
// between quotes still splits.
std::string_view Column(std::string_view line, char delimiter, int column) {
    size_t start = 0;
    for (int i = 1; i < column; ++i) {
        size_t d = line.find(delimiter, start);
        if (d == std::string_view::npos) return {};
        start = d + 1;
    }
    size_t d = line.find(delimiter, start);
    return line.substr(start, d == std::string_view::npos ? std::string_view::npos : d - start);
}

bool ToNumber(std::string_view v, double& number) {
    std::string text(v);
    text = Trimmed(text);
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail. Text such as "12x" or "1e999" is no number.
    errno = 0;
    number = strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0;
}

}  // namespace

// Reads the pieces from left to right and stops at the first bad one; whether all required names
// came is checked after the loop. A repeated name overrides the earlier value. As ";" ends a
// piece, a path cannot contain it, and a semicolon delimiter is given as Delimiter=59.
bool ParseSortSpec(const std::string& text, SortSpec& spec, std::string& error) {
    spec = SortSpec{};
    bool haveOrder = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t semi = text.find(';', start);
        std::string piece = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        // The last piece moves start beyond the size, which ends the loop. After a trailing ";"
        // start equals the size, and the empty piece that gives is skipped.
        start = semi == std::string::npos ? text.size() + 1 : semi + 1;
        if (Trimmed(piece).empty()) continue;
        size_t eq = piece.find('=');
        if (eq == std::string::npos) {
            error = "Sort specification: '" + piece + "' is not Name=Value";
            return false;
        }
        std::string name = Trimmed(piece.substr(0, eq)), value = piece.substr(eq + 1);
        long number = 0;
        if (strcasecmp(name.c_str(), "File") == 0) {
            // The path is kept as written, blanks included, unlike the other values.
            spec.file = value;
        } else if (strcasecmp(name.c_str(), "Delimiter") == 0) {
            if (!WholeNumber(Trimmed(value), 1, 255, number)) {
                error = "Sort specification: Delimiter must be a character code from 1 to 255";
                return false;
            }
            // Code 0 is refused above, so a delimiter of 0 can later mean that none was given.
            spec.delimiter = static_cast<char>(number);
        } else if (strcasecmp(name.c_str(), "HeaderLine") == 0 || strcasecmp(name.c_str(), "NullsLast") == 0) {
            bool& flag = strcasecmp(name.c_str(), "HeaderLine") == 0 ? spec.headerLine : spec.nullsLast;
            if (!ParseBool(Trimmed(value), flag)) {
                error = "Sort specification: " + name + " must be True or False";
                return false;
            }
        } else if (strcasecmp(name.c_str(), "Order") == 0) {
            if (!ParseOrder(value, spec.keys, error)) return false;
            haveOrder = true;
        } else {
            error = "Sort specification: unknown name '" + name + "'";
            return false;
        }
    }
    if (spec.file.empty()) error = "Sort specification: no File";
    else if (spec.delimiter == 0) error = "Sort specification: no Delimiter";
    else if (!haveOrder) error = "Sort specification: no Order";
    else return true;
    return false;
}

// Sorts line indexes, not the lines: the file is read whole and cut into views, the key values are
// taken out once per line, and the sorted copy is written to a temporary file that replaces the
// original by rename.
int SortDelimitedFile(const SortSpec& spec, std::string& error) {
    int in = open(spec.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = "Cannot open file " + spec.file + ": " + strerror(errno);
        return ERR_SORT_OPEN_INPUT;
    }
    struct stat st {};
    std::string content;
    bool readOk = fstat(in, &st) == 0;
    char block[65536];
    ssize_t got;
    while (readOk && (got = read(in, block, sizeof block)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            readOk = false;
            break;
        }
        content.append(block, static_cast<size_t>(got));
    }
    close(in);
    if (!readOk) {
        error = "Cannot read file " + spec.file + ": " + strerror(errno);
        return ERR_SORT_OPEN_INPUT;
    }

    // The lines, each with its line feed (a last one without gets one on writing).
    std::vector<std::string_view> lines;
    std::string_view all(content);
    // Each view takes in its line feed, so none is empty and the back() call on writing is valid.
    // "a\nb" gives "a\n" and "b".
    for (size_t start = 0; start < all.size();) {
        size_t lf = all.find('\n', start);
        size_t end = lf == std::string_view::npos ? all.size() : lf + 1;
        lines.push_back(all.substr(start, end - start));
        start = end;
    }
    // The check for no lines keeps the start of the sort within an empty file's index vector.
    size_t first = spec.headerLine && !lines.empty() ? 1 : 0;
    const size_t keyCount = spec.keys.size();
    // One entry for each line keeps the indexes equal to those of lines. A header's entry stays
    // empty, which does no harm as the header is left out of the sort.
    std::vector<LineKeys> keys(lines.size());
    for (size_t i = first; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        // The line end is removed from the key view only; the stored line keeps it for writing.
        // Otherwise the last column of a CR LF line would carry the CR into its comparisons.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineKeys& k = keys[i];
        k.values.resize(keyCount);
        k.numbers.assign(keyCount, 0);
        k.isNumber.assign(keyCount, 0);
        for (size_t j = 0; j < keyCount; ++j) {
            k.values[j] = Column(line, spec.delimiter, spec.keys[j].column);
            if (spec.keys[j].numeric) k.isNumber[j] = ToNumber(k.values[j], k.numbers[j]);
        }
    }
    // Tells whether line a must come before line b. The first key that differs decides; when all
    // are equal it returns false, which lets the stable sort keep the file order.
    auto before = [&](size_t a, size_t b) {
        for (size_t j = 0; j < keyCount; ++j) {
            std::string_view va = keys[a].values[j], vb = keys[b].values[j];
            // Empty values go first or last whatever the direction.
            if (va.empty() != vb.empty()) return va.empty() != spec.nullsLast;
            if (va.empty()) continue;
            int c = 0;
            if (spec.keys[j].numeric && keys[a].isNumber[j] != keys[b].isNumber[j]) {
                c = keys[a].isNumber[j] ? -1 : 1;
            } else if (spec.keys[j].numeric && keys[a].isNumber[j]) {
                double x = keys[a].numbers[j], y = keys[b].numbers[j];
                c = x < y ? -1 : (y < x ? 1 : 0);
            } else {
                // Compares bytes, so "10" comes before "9"; with option N both are numbers and 9
                // comes first.
                int r = va.compare(vb);
                c = r < 0 ? -1 : (r > 0 ? 1 : 0);
            }
            if (c != 0) return spec.keys[j].descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(), before);

    // The temporary file must lie in the same directory, because rename does not work across file
    // systems. The process id keeps the names of two processes apart.
    std::string temporary = spec.file + "." + std::to_string(getpid()) + ".sorttmp";
    // O_EXCL refuses a file that already exists instead of overwriting it. The new file takes the
    // permission bits of the original, less those the umask removes.
    int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        error = "Cannot create file " + temporary + ": " + strerror(errno);
        return ERR_SORT_WRITE_OUTPUT;
    }
    std::string sorted;
    // At most one line feed is added, for a last line without one, so this size avoids a
    // reallocation.
    sorted.reserve(content.size() + 1);
    for (size_t i : order) {
        sorted.append(lines[i]);
        if (lines[i].back() != '\n') sorted.push_back('\n');
    }
    // The lines and key values point into content and must not be used from here on. Freeing it
    // leaves one copy of the data in memory during the write.
    content.clear();
    content.shrink_to_fit();
    bool ok = true;
    for (size_t done = 0; ok && done < sorted.size();) {
        // write may take fewer bytes than asked, so done moves on by the count it returns and the
        // loop goes on with the rest.
        ssize_t w = write(out, sorted.data() + done, sorted.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<size_t>(w);
    }
    // Saved now because the close and unlink below may change errno before the message is built.
    int writeErrno = errno;
    // close comes first in the condition so that the descriptor is closed after a failed write
    // too. Its own error counts, since some file systems report a failed write only then.
    if (close(out) != 0 && ok) {
        ok = false;
        writeErrno = errno;
    }
    // Reached only with a complete copy. rename swaps the name in one step, so another process
    // opening the path gets the old file or the sorted one, not a part.
    if (ok && rename(temporary.c_str(), spec.file.c_str()) != 0) {
        ok = false;
        writeErrno = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = "Cannot write sorted file " + spec.file + ": " + strerror(writeErrno);
        return ERR_SORT_WRITE_OUTPUT;
    }
    return 0;
}

extern "C" int qzuSortFile(char* buffer, int size) {
    if (!buffer || size < 1) return ERR_SORT_SPECIFICATION;
    // Turns running out of memory into a code, as a C caller cannot handle a C++ exception.
    try {
        SortSpec spec;
        std::string error;
        if (!ParseSortSpec(RequestText(buffer, size), spec, error))
            return AnswerInBuffer(buffer, size, ERR_SORT_SPECIFICATION, error);
        int code = SortDelimitedFile(spec, error);
        // Success writes an empty text, so the request does not remain in the buffer as if it were
        // the answer.
        return AnswerInBuffer(buffer, size, code, code == 0 ? "" : error);
    } catch (const std::bad_alloc&) {
        return AnswerInBuffer(buffer, size, ERR_SORT_OUT_OF_MEMORY, "Out of memory");
    }
}
