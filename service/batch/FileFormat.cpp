// Layout discovery of uploaded address files and the splitters of text lines.

#include "service/batch/FileFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include "common/text/CharSets.h"
#include "service/core/RequestStrings.h"
#include "service/core/ServiceLibraries.h"

namespace {

constexpr int kMaxLineBytes = 1023;

// Closes a stream on every way out.
struct StreamCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

// Reads one line up to the line-end byte, at most 1023 bytes (the rest of a
// longer line comes with the next read). The bytes taken, the line-end byte
// included, or 0 at the end of the file. The line excludes the line-end byte,
// and a CR before an LF that ends it.
int ReadLine(FILE* f, char lineEndByte, std::string& line) {
    line.clear();
    int taken = 0;
    while (taken < kMaxLineBytes) {
        int c = getc(f);
        if (c == EOF) break;
        ++taken;
        if (c == static_cast<unsigned char>(lineEndByte)) {
            if (lineEndByte == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
            return taken;
        }
        line += static_cast<char>(c);
    }
    return taken;
}

// Up to 10 buckets of (value, lines, qualified lines).
class FieldCountStats {
  public:
    void Add(int value, bool qualified) {
        for (int i = 0; i < used; ++i)
            if (buckets[i].value == value) {
                ++buckets[i].lines;
                if (qualified) ++buckets[i].qualified;
                return;
            }
        if (used == 10) return;
        buckets[used] = Bucket{value, 1, qualified ? 1 : 0};
        ++used;
    }
    struct Bucket {
        int value = 0;
        int lines = 0;
        int qualified = 0;
    };
    // The bucket with the most lines (the first opened on a tie); all 0 when empty.
    Bucket Mode() const {
        Bucket best;
        for (int i = 0; i < used; ++i)
            if (buckets[i].lines > best.lines) best = buckets[i];
        return best;
    }

  private:
    Bucket buckets[10];
    int used = 0;
};

int Percent(long part, long base) {
    return base > 0 ? static_cast<int>(part * 100 / base) : 0;
}

bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// d/m/yyyy, m/d/yy or yyyy/m/d.
bool IsDate(const std::string& text) {
    if (text.find_first_not_of("0123456789/") != std::string::npos) return false;
    size_t s1 = text.find('/');
    if (s1 == std::string::npos) return false;
    size_t s2 = text.find('/', s1 + 1);
    if (s2 == std::string::npos || text.find('/', s2 + 1) != std::string::npos) return false;
    size_t first = s1, middle = s2 - s1 - 1, last = text.size() - s2 - 1;
    if (middle < 1 || middle > 2) return false;
    if (first >= 1 && first <= 2) return last == 1 || last == 2 || last == 4;
    return first == 4 && (last == 1 || last == 2);
}

// Opens a file for binary reading; error set when it cannot.
int OpenFile(const std::string& path, Stream& stream) {
    stream.reset(fopen(path.c_str(), "rb"));
    return stream ? 0 : ERR_FILEFORMAT_OPEN_FILE;
}

struct Candidate {
    char delimiter;
    char qualifier;
    FieldCountStats stats;
};

// Encoding and line end from the first 1023 bytes.
int DetectEncoding(DiscoveredFileFormat& format, bool& utf8, char& lineEndByte) {
    Stream f;
    if (int code = OpenFile(format.path, f)) return code;
    char head[kMaxLineBytes];
    size_t n = fread(head, 1, sizeof head, f.get());
    const unsigned char* u = reinterpret_cast<const unsigned char*>(head);
    if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF)))
        return ERR_FILEFORMAT_NOT_SUPPORTED;
    utf8 = (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) || IsBufferUtf8(head, n, 10);
    strcpy(format.lineEnd, "\r\n");
    lineEndByte = '\n';
    const char* lf = static_cast<const char*>(memchr(head, '\n', n));
    if (lf) {
        if (lf != head && lf[-1] != '\r') strcpy(format.lineEnd, "\n");
    } else if (memchr(head, '\r', n)) {
        strcpy(format.lineEnd, "\r");
        lineEndByte = '\r';
    }
    return 0;
}

int DetectLayout(DiscoveredFileFormat& format, int maxLines, char lineEndByte, int& fieldCount) {
    Stream f;
    if (int code = OpenFile(format.path, f)) return code;
    static const char kDelimiters[] = {'\t', ',', ';', ' ', '|'};
    static const char kQualifiers[] = {0, '"', '\''};
    std::vector<Candidate> candidates;
    for (char d : kDelimiters)
        for (char q : kQualifiers) candidates.push_back(Candidate{d, q, FieldCountStats()});
    FieldCountStats lengths;

    int attempts = 0, linesRead = 0, joined = 0, quoteState = 0;
    long long byteTotal = 0;
    bool atEnd = false;
    std::string line, join;
    while (attempts < maxLines) {
        int taken = ReadLine(f.get(), lineEndByte, line);
        ++attempts;
        if (taken == 0) {
            atEnd = true;
            break;
        }
        ++linesRead;
        byteTotal += taken + static_cast<long long>(strlen(format.lineEnd));
        // Records whose qualified fields run over several lines.
        if (quoteState == 3) quoteState = 0;
        size_t quotes = 0;
        for (char c : line) quotes += c == '"';
        if (quotes % 2 == 1) quoteState = quoteState == 0 ? 1 : 3;
        if (quoteState == 1) {
            join = line;
            quoteState = 2;
        } else if (quoteState == 2 || quoteState == 3) {
            ++joined;
            if (join.size() + 1 + line.size() <= static_cast<size_t>(kMaxLineBytes)) join += "\n" + line;
        }
        for (Candidate& c : candidates) {
            const std::string* text = nullptr;
            if (c.qualifier != '"' || quoteState == 0)
                text = &line;
            else if (quoteState == 3)
                text = &join;
            if (!text) continue;
            bool qualified = false;
            int n = SplitLine(*text, c.delimiter, c.qualifier, nullptr, &qualified);
            if (n > 1) c.stats.Add(n, qualified);
        }
        lengths.Add(static_cast<int>(line.size()), false);
    }
    if (!atEnd && attempts == maxLines) {
        // Stopped before the end: estimate from the average line.
        long size = 0;
        if (fseek(f.get(), 0, SEEK_END) == 0) size = ftell(f.get());
        format.lineCount = 0;
        if (byteTotal > 0) {
            double average = static_cast<double>(byteTotal) / attempts;
            long long estimate = static_cast<long long>(static_cast<double>(size) / average);
            format.lineCount = estimate > maxLines ? static_cast<int>(estimate) : maxLines + 1;
        }
    } else {
        format.lineCount = linesRead;
    }

    const Candidate* plain = nullptr;
    const Candidate* qualified = nullptr;
    int plainLines = 0, qualifiedLines = 0, qualifiedBase = 0;
    for (const Candidate& c : candidates) {
        FieldCountStats::Bucket mode = c.stats.Mode();
        if (mode.lines == 0) continue;
        int base = attempts - (c.qualifier == '"' ? joined : 0);
        if (Percent(mode.qualified, base) > 50) {
            if (!qualified || mode.lines > qualifiedLines) {
                qualified = &c;
                qualifiedLines = mode.lines;
                qualifiedBase = base;
            }
        } else if (!plain || mode.lines > plainLines) {
            plain = &c;
            plainLines = mode.lines;
        }
    }
    const Candidate* taken = nullptr;
    int base = attempts;
    if (qualified &&
        (!plain || Percent(qualifiedLines, qualifiedBase) >= Percent(plainLines, attempts) - 10)) {
        taken = qualified;
        base = qualifiedBase;
    } else if (plain) {
        taken = plain;
    }
    format.delimiter = taken ? taken->delimiter : 0;
    format.qualifier = taken ? taken->qualifier : 0;
    fieldCount = taken ? taken->stats.Mode().value : 0;
    format.confidence = taken ? Percent(taken->stats.Mode().lines, base) : 0;
    int lengthShare = Percent(lengths.Mode().lines, attempts);
    if (format.confidence <= 89 && lengthShare > 89) {
        // Fixed width.
        fieldCount = 0;
        format.delimiter = 0;
        format.qualifier = 0;
        format.confidence = lengthShare;
    }
    return 0;
}

int DetectHeader(DiscoveredFileFormat& format, int maxLines, char lineEndByte, int fieldCount) {
    if (fieldCount > kMaxFormatFields) return ERR_FILEFORMAT_SYSTEM;
    Stream f;
    if (int code = OpenFile(format.path, f)) return code;
    std::vector<int> empty(static_cast<size_t>(fieldCount)), numbers(empty), dates(empty), sizes(empty);
    std::vector<std::string> names(static_cast<size_t>(fieldCount));
    std::string line;
    std::vector<std::string> fields;
    ReadLine(f.get(), lineEndByte, line);
    int n = SplitLine(line, format.delimiter, format.qualifier, &fields, nullptr);
    bool candidate = n == fieldCount;
    for (int i = 0; i < n && i < fieldCount; ++i) {
        const std::string& text = fields[static_cast<size_t>(i)];
        if (candidate) {
            names[static_cast<size_t>(i)] = text.substr(0, kMaxFieldNameLength);
            if (text.empty() || IsNumber(text) || IsDate(text)) candidate = false;
        }
        sizes[static_cast<size_t>(i)] = std::max(sizes[static_cast<size_t>(i)], static_cast<int>(text.size()));
    }
    // The base of the shares is the data lines read (not the final empty read).
    int base = 0;
    for (int read = 0; read < maxLines; ++read) {
        int taken = ReadLine(f.get(), lineEndByte, line);
        if (taken == 0) break;
        ++base;
        n = SplitLine(line, format.delimiter, format.qualifier, &fields, nullptr);
        for (int i = 0; i < n && i < fieldCount; ++i) {
            const std::string& text = fields[static_cast<size_t>(i)];
            size_t k = static_cast<size_t>(i);
            sizes[k] = std::max(sizes[k], static_cast<int>(text.size()));
            if (text.empty())
                ++empty[k];
            else if (IsNumber(text))
                ++numbers[k];
            else if (IsDate(text))
                ++dates[k];
        }
    }
    bool confirmed = false;
    if (candidate) {
        for (size_t k = 0; k < names.size() && !confirmed; ++k) {
            if (Percent(empty[k], base) > 89) continue;
            int filled = base - empty[k];
            if (Percent(numbers[k], filled) > 90 || Percent(dates[k], filled) > 90) confirmed = true;
        }
    }
    format.hasHeader = confirmed ? 1 : 0;
    if (!confirmed)
        for (size_t k = 0; k < names.size(); ++k) names[k] = "Field" + std::to_string(k + 1);
    format.fieldNames = names;
    format.fieldSizes = sizes;
    return 0;
}

}  // namespace

int FileFormatErrorText(int code, char* buffer, StanLibWrapper* stanLib) {
    const char* text = nullptr;
    switch (code) {
        case ERR_FILEFORMAT_OUTOFMEMORY:
            text = "ERR_FILEFORMAT_OUTOFMEMORY";
            break;
        case ERR_FILEFORMAT_SYSTEM:
            text = "ERR_FILEFORMAT_SYSTEM";
            break;
        case ERR_FILEFORMAT_NO_FIELDS:
            text = "ERR_FILEFORMAT_NO_FIELDS";
            break;
        case ERR_FILEFORMAT_INVALID_RECORD:
            text = "ERR_FILEFORMAT_INVALID_RECORD";
            break;
        case ERR_FILEFORMAT_OPEN_FILE:
            text = "ERR_FILEFORMAT_OPEN_FILE";
            break;
        case ERR_FILEFORMAT_STAN:
            text = "ERR_FILEFORMAT_STAN";
            break;
        case ERR_FILEFORMAT_NOT_SUPPORTED:
            text = "File format not supported";
            break;
        default:
            break;
    }
    if (text) {
        snprintf(buffer, 256, "%s", text);
        return code;
    }
    buffer[0] = '\0';
    StanLibWrapper& lib = stanLib ? *stanLib : gSoapsvr_StanLib;
    if (lib.stanGetErrorMessage) lib.stanGetErrorMessage(code, buffer);
    snprintf(buffer, 256, "%s", NameFilesOnly(buffer).c_str());
    return code;
}

int DiscoverFormat(DiscoveredFileFormat& format, const char* path, int maxLines, std::string& error) {
    error.clear();
    format.path = path ? path : "";
    if (maxLines < 1) maxLines = 1;
    bool utf8 = false;
    char lineEndByte = '\n';
    int fieldCount = 0;
    int code = DetectEncoding(format, utf8, lineEndByte);
    format.encoding = utf8 ? kEncodingUtf8 : kEncodingWindows1252;
    if (code == 0) code = DetectLayout(format, maxLines, lineEndByte, fieldCount);
    if (code == 0) {
        if (format.delimiter == 0) {
            format.hasHeader = 0;
            format.fieldNames.clear();
            format.fieldSizes.clear();
        } else {
            code = DetectHeader(format, maxLines, lineEndByte, fieldCount);
        }
    }
    if (code) {
        char text[256];
        FileFormatErrorText(code, text);
        error = text;
    }
    return code;
}

int SplitLine(const std::string& line, char delimiter, char qualifier, std::vector<std::string>* fields,
              bool* qualifiedMet) {
    if (fields) fields->clear();
    if (qualifiedMet) *qualifiedMet = false;
    int count = 0;
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && line[i] == ' ') ++i;
        std::string field;
        if (qualifier && i < n && line[i] == qualifier) {
            if (qualifiedMet) *qualifiedMet = true;
            ++i;
            for (;;) {
                if (i >= n) return 0;
                if (line[i] == qualifier) {
                    if (i + 1 < n && line[i + 1] == qualifier) {
                        field += qualifier;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i] == ' ' && delimiter != ' ') ++i;
            if (i < n) {
                if (line[i] != delimiter) return 0;
                ++i;
            }
        } else {
            size_t end = line.find(delimiter, i);
            if (end == std::string::npos) end = n;
            field = line.substr(i, end - i);
            if (qualifier && field.find(qualifier) != std::string::npos) return 0;
            i = end;
            if (i < n) {
                ++i;
                if (i == n) {
                    // A delimiter as the last byte: one more, empty field.
                    if (fields) fields->push_back(field);
                    ++count;
                    field.clear();
                }
            }
        }
        if (fields) fields->push_back(field);
        ++count;
    }
    return count;
}

namespace {

// Per-field counters of the address scan.
struct FieldClassCounts {
    long n = 0, a = 0, b = 0, c = 0, d = 0, p = 0;
    std::unique_ptr<unsigned char[]> integers;  // one counter per integer 0-9999, made on first use
    bool unique = true;
};

}  // namespace

int DiscoverAddressFields(DiscoveredFileFormat& format, int maxLines, int group, std::string& error,
                          StanLibWrapper* stanLib) {
    error.clear();
    if (format.path.empty()) {
        error = "Call DiscoverFormat before calling DiscoverAddressFields";
        return ERR_FILEFORMAT_SYSTEM;
    }
    if (format.delimiter == 0) {
        format.state.clear();
        format.addressFields.clear();
        return 0;
    }
    StanLibWrapper& lib = stanLib ? *stanLib : gSoapsvr_StanLib;
    char lineEndByte = strcmp(format.lineEnd, "\r") == 0 ? '\r' : '\n';
    int fieldCount = static_cast<int>(format.fieldNames.size());
    if (fieldCount > kMaxFormatFields) fieldCount = kMaxFormatFields;

    Stream f;
    if (OpenFile(format.path, f)) {
        error = format.path;
        return ERR_FILEFORMAT_OPEN_FILE;
    }
    long step = 0;
    if (group != 0 && maxLines > 0) {
        if (fseek(f.get(), 0, SEEK_END) == 0) step = ftell(f.get()) / maxLines;
        fseek(f.get(), 0, SEEK_SET);
    }
    if (!lib.IsLoaded()) {
        error = "The standardiser library is not loaded";
        return ERR_LIBWRAP_LIBRARYNOTLOADED;
    }
    int handle = 0;
    int code = lib.stanOpen("AddressField.grm", 0, &handle);
    if (code) {
        char text[256] = "";
        lib.stanGetErrorMessage(code, text);
        error = NameFilesOnly(text);
        return code;
    }
    struct HandleCloser {
        StanLibWrapper& lib;
        int handle;
        ~HandleCloser() { lib.stanClose(handle); }
    } closer{lib, handle};

    static const char* const kStates[] = {"NT", "NSW", "VIC", "QLD", "SA", "WA", "TAS", "ACT"};
    long stateCounts[8] = {0};
    std::vector<FieldClassCounts> counts(static_cast<size_t>(fieldCount));
    std::string line;
    std::vector<std::string> fields;
    int attempts = 0;
    for (int index = 0; index < maxLines; ++index) {
        if (group != 0 && index % group == 0) {
            long want = static_cast<long>(index) * step;
            if (ftell(f.get()) < want) {
                if (fseek(f.get(), want, SEEK_SET) != 0) break;
                ReadLine(f.get(), lineEndByte, line);  // the rest of the line reached
            }
        }
        int taken = ReadLine(f.get(), lineEndByte, line);
        ++attempts;
        if (taken == 0) break;
        int n = SplitLine(line, format.delimiter, format.qualifier, &fields, nullptr);
        for (int i = 0; i < n && i < fieldCount; ++i) {
            const std::string& text = fields[static_cast<size_t>(i)];
            if (text.find_first_not_of(' ') == std::string::npos) continue;
            FieldClassCounts& k = counts[static_cast<size_t>(i)];
            ++k.n;
            char out[9];
            memset(out, 0, sizeof out);
            code = lib.stanStan(handle, text.c_str(), out, 8);
            if (code == 50) {
                strcpy(out, "   Y   ");
            } else if (code) {
                char message[256] = "";
                lib.stanGetErrorMessage(code, message);
                error = NameFilesOnly(message);
                return ERR_FILEFORMAT_STAN;
            }
            for (int j = 0; j < 7; ++j)
                if (out[j] == '\0') out[j] = ' ';
            bool f1 = out[0] != ' ', f2 = out[1] != ' ', f3 = out[2] != ' ', f4 = out[3] != ' ';
            bool state = out[4] != ' ';
            if (f1) ++k.a;
            if (f3) {
                char* end = nullptr;
                long value = strtol(text.c_str(), &end, 10);
                if (end && end != text.c_str() && *end == '\0') {
                    ++k.p;
                    if (value >= 0 && value <= 9999) {
                        if (!k.integers) k.integers.reset(new unsigned char[10000]());
                        unsigned char& seen = k.integers[static_cast<size_t>(value)];
                        if (seen > 0) k.unique = false;
                        if (seen < 255) ++seen;
                    }
                }
            }
            if (f2 || f3 || state) ++k.b;
            if (f1 || f2 || f3 || state) ++k.c;
            if (f4) ++k.d;
            for (int s = 0; s < 8; ++s)
                if (strncmp(out + 4, kStates[s], strlen(kStates[s])) == 0) {
                    ++stateCounts[s];
                    break;
                }
        }
    }

    std::vector<int> lines, lastLines;
    for (int i = 0; i < fieldCount; ++i) {
        const FieldClassCounts& k = counts[static_cast<size_t>(i)];
        int cls;
        if (attempts == 0 || Percent(k.n, attempts) == 0)
            cls = 0;
        else if (Percent(k.c, k.n) <= 59)
            cls = 0;
        else if (Percent(k.p, k.c) > 89 && k.unique && k.integers)
            cls = 0;
        else if (Percent(k.b, k.n) > 80 && Percent(k.a, k.n) <= 9)
            cls = 2;
        else
            cls = 1;
        if (cls == 1) lines.push_back(i);
        if (cls == 2) lastLines.push_back(i);
    }
    format.addressFields.clear();
    lines.insert(lines.end(), lastLines.begin(), lastLines.end());
    for (int i : lines)
        if (i < static_cast<int>(format.fieldNames.size())) format.addressFields.push_back(format.fieldNames[static_cast<size_t>(i)]);
    int best = -1;
    for (int s = 0; s < 8; ++s)
        if (stateCounts[s] > 0 && (best < 0 || stateCounts[s] > stateCounts[best])) best = s;
    format.state = best >= 0 ? kStates[best] : "";
    return 0;
}

void SplitFixedWidthW(const wchar_t* line, const std::vector<int>& sizes, std::vector<std::wstring>& fields) {
    fields.assign(sizes.size(), std::wstring());
    const wchar_t* p = line ? line : L"";
    size_t length = wcslen(p), at = 0;
    for (size_t i = 0; i < sizes.size() && at < length; ++i) {
        size_t take = sizes[i] > 0 ? static_cast<size_t>(sizes[i]) : 0;
        if (take > length - at) take = length - at;
        std::wstring field(p + at, take);
        at += take;
        while (!field.empty() && field.back() == L' ') field.pop_back();
        fields[i] = field;
    }
}
