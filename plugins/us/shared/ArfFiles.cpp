// Helpers of the US and UK databases for reading their files.

#include "plugins/us/shared/ArfFiles.h"

#include "plugins/us/shared/ArfErrors.h"

#include "datafiles/Db3File.h"
#include "datafiles/HashIndex.h"

#include <climits>
#include <cstdlib>

// Brings stored values into the range of an int, resolves field positions and walks the matches of
// a hash index. StoredNumber and ErrorSize hold a value that is too large at the end of the range,
// but RecnoOf turns it into -1, since a clamped record number could name a wrong record.
int StoredNumber(const char* text) {
    const long value = std::strtol(text ? text : "", nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string SharedMemoryNameFromPath(const std::string& path) {
    std::string name = path;
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':' || c == '.' || c == ' ') c = '_';
    return name;
}

int ErrorSize(unsigned long size) {
    return size > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

int RecnoOf(uint64_t value) {
    return value > static_cast<uint64_t>(INT_MAX) ? -1 : static_cast<int>(value);
}

int ResolveFieldPositions(const WantedField* fields, size_t count, char* error, unsigned long errorSize) {
    for (size_t i = 0; i < count; ++i) {
        const WantedField& w = fields[i];
        *w.position = w.database->IsOpen() ? static_cast<int>(w.database->FieldIndex(w.name)) : 0;
        // A closed database leaves even its required fields at 0 without an error. The first
        // required field missing from an open one ends the loop, so later positions are not set.
        if (*w.position == 0 && w.required && w.database->IsOpen())
            return CopyErrorText((std::string(w.database->DatabaseName()) + "." + w.name).c_str(), error,
                                 ErrorSize(errorSize), ERR_ARF_FIELD_NOT_FOUND);
    }
    return 0;
}

int NextMatchingRecno(HashIndexSearcher& searcher, const std::function<int(int recno, std::string& key)>& keyOf,
                      int& recno) {
    recno = 0;
    for (;;) {
        if (int rc = searcher.SearchNext()) return rc;
        const uint64_t value = searcher.ValueFound();
        if (value == 0) return 0;
        const int n = RecnoOf(value);
        // For a candidate the index cannot settle alone, the record's own key decides, and
        // SetMatched must pass that on before Matched is asked. A failed read ends the search with
        // recno still 0.
        if (searcher.NeedToCheck()) {
            std::string key;
            if (int rc = keyOf(n, key)) return rc;
            searcher.SetMatched(key == searcher.Key());
        }
        if (searcher.Matched()) {
            recno = n;
            return 0;
        }
    }
}
