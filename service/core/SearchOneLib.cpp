/*
 * Binds the search library's exports to the function pointers of a LibraryWrapper. One macro list
 * of names is expanded three times: into the export table, into the chain of binding calls and
 * into the code that resets the pointers. The three therefore stay in step, and a new export needs
 * an entry in the list and a member of the same name in the class. Load puts a guard against
 * repeated loading and a bounded error text around the base class's Load.
 */
#include "service/core/SearchOneLib.h"

#include <cstring>

// The exports in binding order; the last two are optional.
#define SEARCHONE_EXPORTS(X)                                                                                  \
    X(qzsoOpenTextFile, true)                                                                                 \
    X(qzsoOpenTextFileW, true)                                                                                \
    X(qzsoOpenDatabase, true)                                                                                 \
    X(qzsoOpenDatabaseW, true)                                                                                \
    X(qzsoOpenNamedData, true)                                                                                \
    X(qzsoOpenNamedDataW, true)                                                                               \
    X(qzsoBeginSearch, true)                                                                                  \
    X(qzsoBeginSearchW, true)                                                                                 \
    X(qzsoGetNextResult, true)                                                                                \
    X(qzsoGetNextResultW, true)                                                                               \
    X(qzsoClose, true)                                                                                        \
    X(qzsoGetLastError, true)                                                                                 \
    X(qzsoGetProperty, true)                                                                                  \
    X(qzsoSetProperty, true)                                                                                  \
    X(qzsoRefreshNamedData, false)                                                                            \
    X(qzsoRefreshNamedDataW, false)

namespace {

#define SEARCHONE_ROW(name, required) {#name, required},
// The rows keep the order of the list, which LoadFunctions relies on when it counts through them.
const LibraryExport kExports[] = {SEARCHONE_EXPORTS(SEARCHONE_ROW)};
#undef SEARCHONE_ROW

}  // namespace

SearchOneLib gSoapsvr_SearchOneLib;

SearchOneLib::SearchOneLib() : LibraryWrapper("libloftus.so") {}

SearchOneLib::SearchOneLib(const char* fileName) : LibraryWrapper(fileName) {}

int SearchOneLib::Load(char* error, int size) {
    // A repeated call returns before error is written, so the caller's buffer keeps its content.
    if (IsLoaded()) return 0;
    char text[256] = "";
    int code = LibraryWrapper::Load(text);
    if (error && size > 0) {
        // The loader's text for 990; nothing for a missing export.
        if (code != ERR_LIBWRAP_LOADLIBRARY) text[0] = 0;
        // At most size - 1 characters are copied, and strncpy adds no end mark when it cuts, hence
        // the explicit zero in the last place. With size 1 the result is an empty text.
        std::strncpy(error, text, static_cast<size_t>(size) - 1);
        error[size - 1] = 0;
    }
    return code;
}

bool SearchOneLib::LoadFunctions(char* errorText) {
    int i = 0;
// Each entry adds one "&&" term, so binding stops at the first failure and later exports are not
// tried. The operator also orders the increments of i, which pairs each name with its own row.
#define SEARCHONE_BIND(name, required) &&BindExport(kExports[i++], name, errorText)
    bool ok = true SEARCHONE_EXPORTS(SEARCHONE_BIND);
#undef SEARCHONE_BIND
    // Pointers bound before the failure are reset, so that none stays set after a failed binding.
    if (!ok) ClearFunctions();
    return ok;
}

void SearchOneLib::ClearFunctions() {
#define SEARCHONE_CLEAR(name, required) name = nullptr;
    SEARCHONE_EXPORTS(SEARCHONE_CLEAR)
#undef SEARCHONE_CLEAR
}
