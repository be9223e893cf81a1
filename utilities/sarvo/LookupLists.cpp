#include "utilities/sarvo/LookupLists.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/files/QZFile.h"
#include "common/files/ReplacingFile.h"
#include "common/strings/StringTemplates.h"
#include "common/threads/QZMutex.h"
#include "utilities/sarvo/SarvoExports.h"
#include "utilities/sarvo/SarvoText.h"

namespace {

struct ListInfo : private QZNonCopyable {
    std::string sName;
    int iUseCount = 0;
    int iHighest = 0;
    bool bChanged = false;
    std::map<std::string, int> oValues;
    QZMutex oMutex;
};

// Slots are appended and never reused; an emptied slot holds null. A list is
// held by shared pointers, so that a search still running keeps it alive after
// its last close.
QZMutex gListTableMutex;
std::vector<std::shared_ptr<ListInfo>> gListTable;

std::vector<std::string> Pieces(char* buffer, int size) {
    return Split(RequestText(buffer, size), '\t', true, true);
}

// The text after the prefix, when text begins with it in any case.
bool ValueAfter(const std::string& text, const char* prefix, std::string& rest) {
    if (!StartsWithNoCase(text, prefix)) return false;
    rest = text.substr(strlen(prefix));
    return true;
}

long HandleOf(const std::string& text) {
    return strtol(text.c_str(), nullptr, 10);
}

// The list of a handle, or a code with its text in the buffer.
int FindList(char* buffer, int size, long handle, std::shared_ptr<ListInfo>& list, size_t& slot) {
    if (handle <= 0)
        return AnswerInBuffer(buffer, size, ERR_LIST_INVALID_HANDLE, "Missing list handle parameter");
    if ((unsigned long)handle > gListTable.size() || !gListTable[(size_t)handle - 1])
        return AnswerInBuffer(buffer, size, ERR_LIST_INVALID_HANDLE, "Invalid list handle");
    slot = (size_t)handle - 1;
    list = gListTable[slot];
    return 0;
}

}  // namespace

void ReadListFile(FILE* file, std::map<std::string, int>& values, int& highest) {
    char line[1025];
    bool skipping = false;
    while (fgets(line, sizeof line, file)) {
        size_t n = strlen(line);
        bool complete = n > 0 && line[n - 1] == '\n';
        if (skipping) {
            skipping = !complete;
            continue;
        }
        if (complete) line[--n] = 0;
        if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
        // More than 1023 characters before the line's end: the whole line goes.
        if (n > 1023 || (!complete && !feof(file))) {
            skipping = !complete;
            continue;
        }
        char* end;
        errno = 0;
        long number = strtol(line, &end, 10);
        if (number == 0 || *end != '\t' || errno == ERANGE || number > INT_MAX || number < INT_MIN) continue;
        std::string value(end + 1);
        if (values.emplace(value, (int)number).second && number > highest) highest = (int)number;
    }
}

bool WriteListFile(const std::string& path, const std::map<std::string, int>& values) {
    ReplacingFile out;
    if (!out.Open(path)) return false;
    for (const auto& [value, number] : values)
        if (fprintf(out.f(), "%d\t%s\n", number, value.c_str()) < 0) return false;
    return out.Commit();
}

int OpenListCount() {
    QZScopedLock lock(gListTableMutex, true);
    int n = 0;
    for (const auto& list : gListTable)
        if (list) ++n;
    return n;
}

// A list enters the table only once it is loaded: an open whose file cannot
// be read leaves nothing behind, so that a later open of the name reads the
// file again instead of sharing an empty list (whose inserts would reuse the
// file's numbers, and whose close would write over the file with them).
extern "C" int qzuOpenList(char* buffer, int size) {
    std::string path, name, rest;
    for (const std::string& piece : Pieces(buffer, size)) {
        if (ValueAfter(piece, "File=", rest)) path = rest;
        if (ValueAfter(piece, "Name=", rest)) name = rest;
    }
    if (name.empty() && !path.empty()) name = "file:" + path;
    CopyToBuffer(buffer, size, "");

    // A shared list of that name: no file is read again.
    auto share = [&]() -> int {
        if (name.empty()) return 0;
        for (size_t i = 0; i < gListTable.size(); ++i)
            if (gListTable[i] && gListTable[i]->sName == name) {
                ++gListTable[i]->iUseCount;
                return (int)i + 1;
            }
        return 0;
    };
    {
        QZScopedLock tableLock(gListTableMutex, true);
        if (int handle = share()) return AnswerInBuffer(buffer, size, 0, std::to_string(handle));
    }
    std::shared_ptr<ListInfo> list;
    try {
        list = std::make_shared<ListInfo>();
        list->sName = name;
        list->iUseCount = 1;
        if (!path.empty()) {
            SelfClosingFILE file;
            if (!file.Open(path.c_str(), "r", false))
                return AnswerInBuffer(buffer, size, ERR_LIST_OPEN_INPUT_FILE, "Cannot open input file " + path);
            ReadListFile(file.f(), list->oValues, list->iHighest);
        }
        QZScopedLock tableLock(gListTableMutex, true);
        // Another open of the name may have loaded it meanwhile: that list is shared.
        if (int handle = share()) return AnswerInBuffer(buffer, size, 0, std::to_string(handle));
        gListTable.push_back(list);
        return AnswerInBuffer(buffer, size, 0, std::to_string(gListTable.size()));
    } catch (const std::bad_alloc&) {
        return ERR_LIST_OUT_OF_MEMORY;
    }
}

extern "C" int qzuSearchList(char* buffer, int size) {
    std::vector<std::string> pieces = Pieces(buffer, size);
    long handle = pieces.size() < 2 ? 0 : HandleOf(pieces[0]);
    bool insert = false;
    for (size_t i = 2; i < pieces.size(); ++i)
        if (strcasecmp(pieces[i].c_str(), "InsertOnNotFound") == 0) insert = true;
    CopyToBuffer(buffer, size, "");
    std::shared_ptr<ListInfo> list;
    {
        QZScopedLock tableLock(gListTableMutex, true);
        size_t slot;
        int rc = FindList(buffer, size, handle, list, slot);
        if (rc != 0) return rc;
    }
    const std::string& value = pieces[1];
    QZScopedLock listLock(list->oMutex, true);
    auto it = list->oValues.find(value);
    if (it != list->oValues.end())
        return AnswerInBuffer(buffer, size, 0, std::to_string(it->second) + "\t" + value + "\t");
    if (!insert) return AnswerInBuffer(buffer, size, 0, "0\t\t");
    // Numbers run up to the largest int.
    if (list->iHighest == INT_MAX) return ERR_LIST_OUT_OF_MEMORY;
    // A value that its list file could not give back is not added: a line
    // break would split its line, and a line over 1023 characters is skipped
    // when the file is read.
    if (value.find_first_of("\r\n") != std::string::npos ||
        std::to_string(list->iHighest + 1).size() + 1 + value.size() > 1023)
        return AnswerInBuffer(buffer, size, ERR_LIST_INVALID_VALUE, "Value cannot be kept in a list file");
    try {
        list->oValues.emplace(value, list->iHighest + 1);
    } catch (const std::bad_alloc&) {
        return ERR_LIST_OUT_OF_MEMORY;
    }
    ++list->iHighest;
    list->bChanged = true;
    return AnswerInBuffer(buffer, size, 0, std::to_string(list->iHighest) + "\t" + value + "\tNew");
}

extern "C" int qzuCloseList(char* buffer, int size) {
    std::vector<std::string> pieces = Pieces(buffer, size);
    long handle = pieces.empty() ? 0 : HandleOf(pieces[0]);
    std::string path, rest;
    for (size_t i = 1; i < pieces.size(); ++i)
        if (ValueAfter(pieces[i], "File=", rest)) path = rest;
    CopyToBuffer(buffer, size, "");
    std::shared_ptr<ListInfo> list;
    bool last;
    {
        QZScopedLock tableLock(gListTableMutex, true);
        size_t slot;
        int rc = FindList(buffer, size, handle, list, slot);
        if (rc != 0) return rc;
        last = --list->iUseCount <= 0;
        if (last) gListTable[slot].reset();
    }
    if (!last) return 0;
    QZScopedLock listLock(list->oMutex, true);
    if (list->bChanged && !path.empty() && !WriteListFile(path, list->oValues))
        return AnswerInBuffer(buffer, size, ERR_LIST_OPEN_OUTPUT_FILE, "Cannot open output file " + path);
    return 0;
}
