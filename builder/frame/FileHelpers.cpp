#include "builder/frame/FileHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/ProgressDisplay.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/FileMapping.h"
#include "common/strings/StringTemplates.h"
#include "common/text/TextUtil.h"

namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Lines compared byte by byte as signed values up to the first difference or
// line feed; a line that is a prefix of the other comes first.
bool LineLess(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a == '\n') return *b != '\n';
        if (*b == '\n') return false;
        if (*a != *b) return static_cast<signed char>(*a) < static_cast<signed char>(*b);
    }
}

}  // namespace

bool OpenFile(FILE*& file, const char* path, const char* mode) {
    file = fopen(path, mode);
    if (!file) {
        perror(path);
        return false;
    }
    return true;
}

void SkipRestOfLine(FILE* file) {
    char piece[256];
    while (fgets(piece, sizeof piece, file)) {
        size_t n = strlen(piece);
        if (n > 0 && piece[n - 1] == '\n') return;
    }
}

int CountLines(const char* path, long& count) {
    FILE* file = nullptr;
    count = 0;
    if (!OpenFile(file, path, "r")) return -1;
    char piece[512];
    bool lineStart = true;
    while (fgets(piece, sizeof piece, file)) {
        if (lineStart) ++count;
        size_t n = strlen(piece);
        lineStart = n > 0 && piece[n - 1] == '\n';
    }
    fclose(file);
    return 0;
}

int64_t GetFileSize(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    int64_t size = 0;
    if (fseek_(file, 0, SEEK_END) == 0) size = ftell_(file);
    fclose(file);
    return size < 0 ? 0 : size;
}

time_t GetFileModificationTime(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return st.st_mtime;
}

bool ReadWholeLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return c != EOF || !line.empty();
}

bool MakeDirectory(const char* directory) {
    if (DirectoryExists_(directory)) return true;
    if (mkdir_(directory) != 0) {
        perror(directory);
        fprintf(stderr, "Error in creating directory: '%s'\n", directory);
        return false;
    }
    fprintf(stderr, "Directory '%s' created\n", directory);
    return true;
}

int CopyFileToStream(FILE* out, const char* path) {
    FILE* in = nullptr;
    if (!OpenFile(in, path, "rb")) return -1;
    char block[1024];
    size_t n;
    int result = 0;
    while ((n = fread(block, 1, sizeof block, in)) > 0) {
        if (fwrite(block, 1, n, out) != n) {
            result = 517;
            break;
        }
    }
    if (ferror(in)) result = 517;
    fclose(in);
    return result;
}

bool WriteBigEndianNumber(FILE* file, long long value, int width) {
    if (width < 1 || width > 4) return false;
    unsigned char bytes[4];
    WriteBigEndian(bytes, static_cast<int>(value), width);
    return fwrite(bytes, 1, static_cast<size_t>(width), file) == static_cast<size_t>(width);
}

int SortTextFile(const char* input, const char* output) {
    FileMapping mapping;
    char error[256] = "";
    int code = mapping.Open(input, nullptr, FILEMAPPING_READONLY, error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error);
        return code;
    }
    const char* data = static_cast<const char*>(mapping.GetMemoryPointer());
    size_t size = static_cast<size_t>(mapping.FileSize());
    if (size == 0) {
        fprintf(stderr, "Cannot sort an empty file\n");
        return -1;
    }
    if (data[size - 1] != '\n') {
        fprintf(stderr, "Cannot sort file that doesn't end with a new-line\n");
        return -1;
    }
    size_t lineFeeds = static_cast<size_t>(std::count(data, data + size, '\n'));
    if (lineFeeds > 250000000u) {
        fprintf(stderr, "Too many lines (%u), cannot sort.\n", static_cast<unsigned>(lineFeeds));
        return -1;
    }
    std::vector<const char*> lines;
    lines.reserve(lineFeeds);
    for (const char* p = data; p < data + size;) {
        lines.push_back(p);
        const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(data + size - p)));
        p = lf ? lf + 1 : data + size;
    }
    if (lines.size() != lineFeeds)
        fprintf(stderr, "Expecting %u lines but found %zd\n", static_cast<unsigned>(lineFeeds), lines.size());

    {
        ProgressDisplay progress("Progress:     ", ProgressDisplay::Percent, 1);
        progress.Show(0);
        std::sort(lines.begin(), lines.end(), LineLess);
        progress.Final(100);
    }

    FILE* out = nullptr;
    if (!OpenFile(out, output, "wb")) return -1;
    ProgressDisplay progress("Writing file:     ", ProgressDisplay::Percent, 1);
    size_t written = 0;
    for (const char* line : lines) {
        const char* lf = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(data + size - line)));
        if (!lf) {
            fprintf(stderr, "\nSystem error in sorting file\n");
            fclose(out);
            return -1;
        }
        size_t n = static_cast<size_t>(lf - line) + 1;
        if (fwrite(line, 1, n, out) != n) {
            fprintf(stderr, "\nFile writing error\n");
            fclose(out);
            return -1;
        }
        if (++written % 10000 == 0) progress.Show(static_cast<long>(written * 100 / lines.size()));
    }
    progress.Final(100);
    if (fclose(out) != 0) {
        fprintf(stderr, "\nFile writing error\n");
        return -1;
    }
    fprintf(stderr, "Done\n");
    return 0;
}

int SortFixedLengthFile(const char* path, int recordSize) {
    FileMapping mapping;
    char error[256] = "";
    int code = mapping.Open(path, nullptr, 0, error);
    if (code) {
        fprintf(stderr, "Error %d: %s\n", code, error);
        return code;
    }
    if (recordSize > 0) {
        unsigned char* data = static_cast<unsigned char*>(mapping.GetMemoryPointer());
        size_t count = static_cast<size_t>(mapping.FileSize()) / static_cast<size_t>(recordSize);
        size_t width = static_cast<size_t>(recordSize);
        ProgressDisplay progress("Progress:    ", ProgressDisplay::Percent, 1);
        // Sort positions, then move the records into place through a copy.
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return memcmp(data + a * width, data + b * width, width) < 0; });
        std::vector<unsigned char> sorted(count * width);
        for (size_t i = 0; i < count; ++i) memcpy(sorted.data() + i * width, data + order[i] * width, width);
        if (count) memcpy(data, sorted.data(), count * width);
        progress.Final(100);
    }
    mapping.Close();
    fprintf(stderr, "\nDone\n");
    return 0;
}

void ReplaceNonAlnumWithSpace(char* text) {
    for (char* p = text; *p; ++p)
        if (!IsAsciiAlnum(static_cast<unsigned char>(*p))) *p = ' ';
    RemoveMultipleSpaces(text);
}

void ReplaceNonAlnumWithSpace(std::string& text, const std::string& keep) {
    for (char& c : text)
        if (!IsAsciiAlnum(static_cast<unsigned char>(c)) && keep.find(c) == std::string::npos) c = ' ';
    text = RemoveMultipleSpaces(text);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (!text.empty() && text.back() == ' ') text.pop_back();
}

std::string SplitRdNumber(std::string_view text, bool report, bool* hasLetter) {
    if (hasLetter) *hasLetter = false;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == text.size()) return std::string(text);
    unsigned char c = static_cast<unsigned char>(text[digits]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        if (hasLetter) *hasLetter = true;
        return std::string(1, static_cast<char>(c));
    }
    if (report) WriteLog("Unusual RD number: " + std::string(text));
    return std::string();
}

std::string StripPostCentre(std::string_view name, bool* stripped) {
    static const char* const words[] = {"POSTCENTRE", "POST CENTRE", "POSTSHOP", "POST SHOP",
                                        "PAPERPLUS",  "PAPER PLUS",  "TAKE NOTE"};
    if (stripped) *stripped = false;
    for (const char* word : words) {
        size_t n = strlen(word);
        if (name.size() > n && name.compare(name.size() - n, n, word) == 0 && name[name.size() - n - 1] == ' ') {
            if (stripped) *stripped = true;
            return std::string(name.substr(0, name.size() - n - 1));
        }
    }
    return std::string(name);
}

int CloseOutput(FILE*& file) {
    if (!file) return 0;
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0) failed = true;
    file = nullptr;
    if (failed) {
        WriteErrorLog("File write failed");
        return 517;
    }
    return 0;
}

bool ReadWholeFile(const char* path, std::string& content) {
    FILE* in = nullptr;
    if (!OpenFile(in, path, "rb")) return false;
    content.clear();
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0) content.append(block, n);
    bool ok = !ferror(in);
    fclose(in);
    if (!ok) perror(path);
    return ok;
}

bool LineReader::Next(char*& line, size_t& length) {
    constexpr size_t kBlock = 1 << 20;
    for (;;) {
        char* data = sBuffer.data();
        char* lf = iBegin < iEnd ? static_cast<char*>(memchr(data + iBegin, '\n', iEnd - iBegin)) : nullptr;
        if (lf || (bEof && iBegin < iEnd)) {
            char* start = data + iBegin;
            char* stop = lf ? lf : data + iEnd;
            iLineOffset = iBufferOffset + iBegin;
            iBegin = static_cast<size_t>(stop - data) + (lf ? 1 : 0);
            if (stop > start && stop[-1] == '\r') --stop;
            *stop = '\0';
            line = start;
            length = static_cast<size_t>(stop - start);
            return true;
        }
        if (bEof) return false;
        // Keep the unfinished line at the start and read more behind it.
        if (iBegin > 0) {
            memmove(data, data + iBegin, iEnd - iBegin);
            iBufferOffset += iBegin;
            iEnd -= iBegin;
            iBegin = 0;
        }
        if (sBuffer.size() < iEnd + kBlock + 1) sBuffer.resize(iEnd + kBlock + 1);
        size_t got = fread(sBuffer.data() + iEnd, 1, kBlock, pFile);
        iEnd += got;
        if (got == 0) bEof = true;
    }
}

int RemoveFile(const char* path) {
    int result = remove(path);
    if (result != 0) {
        perror(path);
        WriteErrorLog(StringPrintf("deleting \"%s\".", path));
    }
    return result;
}

int DeleteTempFile(const char* path, bool ask) {
    if (ask) {
        fprintf(stderr, "Delete temporary file '%s' (y/n)?", path);
        if (!GetYesNo(false)) return 0;
    } else {
        fprintf(stderr, "Deleting temporary file '%s'.\n", path);
    }
    return RemoveFile(path);
}

int AppendFile(const char* target, const char* source) {
    FILE* out = nullptr;
    if (!OpenFile(out, target, "ab")) return -1;
    int result = CopyFileToStream(out, source);
    if (fclose(out) != 0 && result == 0) result = 517;
    return result;
}
