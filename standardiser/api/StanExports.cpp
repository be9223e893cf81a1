// Handle-based getters and setters, and the library-level exports: keep-loaded
// lists, expiry and switching of grammars, and the default grammar directory.

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "bindings/stanlib/StanFunctions.h"
#include "common/Portability.h"
#include "common/config/Registry.h"
#include "standardiser/api/StanErrors.h"
#include "standardiser/api/StanLibrary.h"
#include "standardiser/api/StanRemote.h"
#include "standardiser/engine/GrammarLoader.h"
#include "standardiser/engine/GrammarTable.h"
#include "standardiser/engine/Stan.h"

// The exports are declared through named function types, so a definition below must keep the
// parameters of its type to be the function declared here. stanDumpGrammarTable is spelled out
// instead.
STAN_EXPORT StanGetDescriptionProc stanGet_Description;
STAN_EXPORT StanGetGrammarNameProc stanGet_GrammarName;
STAN_EXPORT StanGetOutputDelimiterProc stanGet_OutputDelimiter;
STAN_EXPORT StanPutOutputDelimiterProc stanPut_OutputDelimiter;
STAN_EXPORT StanGetOutputQualifierProc stanGet_OutputQualifier;
STAN_EXPORT StanPutOutputQualifierProc stanPut_OutputQualifier;
STAN_EXPORT StanGetOutputFieldCountProc stanGet_OutputFieldCount;
STAN_EXPORT StanGetOutputFieldDescriptionProc stanGetOutputFieldDescription;
STAN_EXPORT StanGetOutputFieldDescriptionsProc stanGet_OutputFieldDescriptions;
STAN_EXPORT StanGetOutputFieldNamesProc stanGet_OutputFieldNames;
STAN_EXPORT StanGetOutputFieldSizesProc stanGet_OutputFieldSizes;
STAN_EXPORT StanGetOutputFormatTypeProc stanGet_OutputFormatType;
STAN_EXPORT StanPutOutputFormatTypeProc stanPut_OutputFormatType;
STAN_EXPORT StanGetSuggestedDividerProc stanGet_SuggestedDivider;
STAN_EXPORT StanKeepLoadedProc stanKeepLoaded;
STAN_EXPORT StanDontKeepLoadedProc stanDontKeepLoaded;
STAN_EXPORT StanUpdateProc stanUpdate;
STAN_EXPORT StanUpdateGrammarsProc stanUpdateGrammars;
STAN_EXPORT StanGetDefaultDirectoryProc stanGet_DefaultDirectory;
STAN_EXPORT StanPutDefaultDirectoryProc stanPut_DefaultDirectory;
STAN_EXPORT StanGetDefaultProcessesProc stanGet_DefaultProcesses;
STAN_EXPORT int stanDumpGrammarTable(int handle, char** text, const char* tableName);

namespace {

// The configuration section in which GrammarPath is both read and written by the directory
// exports.
const char sStanRtRegistryKey[] = "StanRt";

}  // namespace

// Takes the handle for the rest of the export; a remote handle is reopened
// when the link broke.
#define STAN_TAKE(handle)                       \
    StanInfo* info = nullptr;                   \
    DecrementStanUseWhenFinished release(info); \
    if (int code_ = AcquireStanInfo(handle, info)) return code_
// Relies on the info variable that STAN_TAKE declares, so it has to follow it, and it returns from
// the surrounding export on failure. The handle is still released then, through the release
// object.
#define STAN_REMOTE_REOPEN() \
    if (int code_ = ReopenIfBroken(info)) return code_
// Used after the remote branch has returned. It guards each later use of info->engine, GrammarOf
// and Field.
#define STAN_NEED_ENGINE() \
    if (!info->engine) return ERR_STAN32_SYSTEM_INVALID_ID

namespace {

// The engine must not be null, so a caller goes through STAN_NEED_ENGINE first.
const CGrammar& GrammarOf(const StanInfo* info) {
    return *info->engine->pGrammar;
}

// Fields are numbered from 1. With three output fields, 1 gives element 0 and 3 gives element 2,
// while 0 and 4 give null. The pointer leads into the grammar, so use it only while the handle is
// held: SwitchHandlesToGrammar can replace the grammar of a handle once it is free.
const OutputField* Field(const StanInfo* info, int field) {
    const CGrammar& g = GrammarOf(info);
    if (field < 1 || static_cast<size_t>(field) > g.vOutputFields.size()) return nullptr;
    return &g.vOutputFields[static_cast<size_t>(field) - 1];
}

}  // namespace

// The buffer must have room for 256 bytes, as no size is passed; a longer description is cut to
// 255 characters.
int stanGet_Description(int handle, char* description) {
    if (!description) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        // Emptied before the reopen, so that a failed reopen does not leave old contents in the
        // caller's buffer.
        description[0] = 0;
        STAN_REMOTE_REOPEN();
        return GetDescriptionViaSocket(info->serverHandle, description);
    }
    STAN_NEED_ENGINE();
    CopyCut(description, 256, GrammarOf(info).sDescription);
    return 0;
}

int stanGet_GrammarName(int handle, char* name) {
    if (!name) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        // The remote name comes from the record, as it was given to the open call, so neither the
        // server nor a reopen is needed. A local handle gives the file name held by the grammar
        // instead.
        CopyCut(name, 256, info->grammarName ? info->grammarName : "");
        return 0;
    }
    STAN_NEED_ENGINE();
    CopyCut(name, 256, GrammarOf(info).sGrammarFile);
    return 0;
}

int stanGet_OutputDelimiter(int handle, char* delimiter) {
    if (!delimiter) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        int code = GetOutputDelimiterViaSocket(info->serverHandle, delimiter);
        // After a failed request the caller sees 0, the same value as for a format without a
        // delimiter.
        if (code) *delimiter = 0;
        return code;
    }
    STAN_NEED_ENGINE();
    // The delimiter is reported for format type 1 only. If ',' is set while the type is 2, this
    // gives 0; once the type is changed to 1, the stored ',' appears.
    const OutputFormat& f = info->engine->oOutputFormat;
    *delimiter = f.iType == 1 ? f.cDelimiter : 0;
    return 0;
}

int stanPut_OutputDelimiter(int handle, char delimiter) {
    // 0 is refused because the getter uses it to say that there is no delimiter.
    if (delimiter == 0) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        int code = PutOutputDelimiterViaSocket(info->serverHandle, delimiter);
        // Remembered only once the server has accepted it, so that ReopenIfBroken can set it again
        // on a new connection. The cast keeps byte 200 as 200; as a signed char it would be -56,
        // and a negative value there means that nothing was set.
        if (!code) info->remoteDelimiter = static_cast<unsigned char>(delimiter);
        return code;
    }
    STAN_NEED_ENGINE();
    info->engine->oOutputFormat.cDelimiter = delimiter;
    return 0;
}

int stanGet_OutputQualifier(int handle, char* qualifier) {
    if (!qualifier) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetOutputQualifierViaSocket(info->serverHandle, qualifier);
    }
    STAN_NEED_ENGINE();
    const OutputFormat& f = info->engine->oOutputFormat;
    *qualifier = f.iType == 1 ? f.cQualifier : 0;
    return 0;
}

// Unlike the delimiter, a NUL qualifier is accepted.
int stanPut_OutputQualifier(int handle, char qualifier) {
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        int code = PutOutputQualifierViaSocket(info->serverHandle, qualifier);
        // A stored 0 counts as a setting too, since ReopenIfBroken repeats values from 0 upwards.
        if (!code) info->remoteQualifier = static_cast<unsigned char>(qualifier);
        return code;
    }
    STAN_NEED_ENGINE();
    info->engine->oOutputFormat.cQualifier = qualifier;
    return 0;
}

int stanGet_OutputFieldCount(int handle, int* count) {
    if (!count) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetOutputFieldCountViaSocket(info->serverHandle, count);
    }
    STAN_NEED_ENGINE();
    *count = static_cast<int>(GrammarOf(info).vOutputFields.size());
    return 0;
}

// The description is cut to size - 1 characters, so that no more than size
// bytes are written.
int stanGetOutputFieldDescription(int handle, int field, char* description, int size) {
    if (!description) return ERR_STAN32_INVALID_ARG;
    // Done before the handle is taken, so a bad handle or a field number out of range also leaves
    // an empty text. With a size of 0 or less the buffer is not touched here.
    if (size > 0) description[0] = 0;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetOutputFieldDescriptionViaSocket(info->serverHandle, field, description, size);
    }
    STAN_NEED_ENGINE();
    // A field number out of range is no error: the code is 0 and the description stays empty.
    if (const OutputField* f = Field(info, field)) CopyCut(description, size, f->sDescription);
    return 0;
}

int stanGet_OutputFieldDescriptions(int handle, int field, char* description) {
    // The fixed size of 50 gives at most 49 characters and the NUL, so the caller's buffer needs
    // 50 bytes.
    return stanGetOutputFieldDescription(handle, field, description, 50);
}

int stanGet_OutputFieldNames(int handle, int field, char* name) {
    if (!name) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        name[0] = 0;
        STAN_REMOTE_REOPEN();
        return GetOutputFieldNamesViaSocket(info->serverHandle, field, name);
    }
    STAN_NEED_ENGINE();
    const OutputField* f = Field(info, field);
    // The caller's buffer must hold kGrammarNameSize bytes. A field number out of range gives an
    // empty name with code 0.
    CopyCut(name, kGrammarNameSize, f ? f->sExternalName : "");
    return 0;
}

int stanGet_OutputFieldSizes(int handle, int field, int* size) {
    if (!size) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetOutputFieldSizesViaSocket(info->serverHandle, field, size);
    }
    STAN_NEED_ENGINE();
    // A field number out of range gives size 0 and code 0, so the caller has to know the range
    // from the field count.
    const OutputField* f = Field(info, field);
    *size = f ? f->iSize : 0;
    return 0;
}

int stanGet_OutputFormatType(int handle, short* type) {
    if (!type) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetOutputFormatTypeViaSocket(info->serverHandle, type);
    }
    STAN_NEED_ENGINE();
    *type = static_cast<short>(info->engine->oOutputFormat.iType);
    return 0;
}

int stanPut_OutputFormatType(int handle, short type) {
    // Checked ahead of the choice of mode, so a type outside 0 to 3 reaches neither the server nor
    // the engine.
    if (type < 0 || type > 3) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        int code = PutOutputFormatTypeViaSocket(info->serverHandle, type);
        // Kept for ReopenIfBroken, which repeats the type before the delimiter and the qualifier.
        if (!code) info->remoteFormatType = type;
        return code;
    }
    STAN_NEED_ENGINE();
    info->engine->oOutputFormat.iType = type;
    return 0;
}

int stanGet_SuggestedDivider(int handle, char* divider) {
    if (!divider) return ERR_STAN32_INVALID_ARG;
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return GetSuggestedDividerViaSocket(info->serverHandle, divider);
    }
    STAN_NEED_ENGINE();
    *divider = GrammarOf(info).cSuggestedDivider;
    return 0;
}

int stanDumpGrammarTable(int handle, char** text, const char* tableName) {
    if (!text) return ERR_STAN32_INVALID_ARG;
    *text = nullptr;
    // The text pointer is already null here, so a failure to take or reopen the handle leaves the
    // caller with null, not with an old pointer.
    STAN_TAKE(handle);
    if (info->serverHandle) {
        STAN_REMOTE_REOPEN();
        return DumpGrammarTableViaSocket(info->serverHandle, text, tableName);
    }
    STAN_NEED_ENGINE();
    // A null table name is passed on locally as an empty one; the remote call above gets the
    // pointer as it came.
    return GrammarOf(info).DumpTable(text, tableName ? tableName : "");
}

// ---- Keep-loaded lists and expiry -----------------------------------------

int stanKeepLoaded(const char* grammarName) {
    if (UseSocketServer()) return KeepLoadedViaSocket(grammarName);
    // In local mode the result is a yes or no, not an error code: 0 for a library that is not
    // ready or an empty name, 1 when KeepGrammarLoaded accepts the name.
    if (stanInitStatus.load() || !grammarName || !*grammarName) return 0;
    return KeepGrammarLoaded(grammarName) ? 1 : 0;
}

int stanDontKeepLoaded(const char* grammarName) {
    if (UseSocketServer()) return DontKeepLoadedViaSocket(grammarName);
    if (stanInitStatus.load()) return 0;
    // Without a name the request is for the whole list, whereas stanKeepLoaded does nothing for an
    // empty name.
    if (!grammarName || !*grammarName) return DontKeepAnyGrammarLoaded(false) ? 1 : 0;
    return DontKeepGrammarLoaded(grammarName) ? 1 : 0;
}

int stanUpdate(const char* grammarName) {
    if (UseSocketServer()) return UpdateViaSocket(grammarName);
    if (stanInitStatus.load()) return 0;
    int expired = 0, reloaded = 0;
    if (!grammarName || !*grammarName)
        ExpireAllGrammars(expired, reloaded);
    else
        ExpireGrammar(grammarName, expired, reloaded, true);
    // The result is the number of grammars expired, not an error code. Unlike stanUpdateGrammars,
    // this export moves no open handle to a new grammar.
    return expired;
}

// Tells whether a handle may move from the old grammar to the fresh one without its caller
// noticing a change in the output layout. Fields are compared by position, so two swapped fields
// count as a name change. It stops at the first difference and describes it in detail, cut to
// detailSize; when nothing differs, detail is left alone.
int CompareOutputFields(const CGrammar& old, const CGrammar& fresh, char* detail, int detailSize) {
    char text[512];
    if (old.vOutputFields.size() != fresh.vOutputFields.size()) {
        std::snprintf(text, sizeof text, "Output field count changed from %zd to %zd",
                      old.vOutputFields.size(), fresh.vOutputFields.size());
        CopyCut(detail, detailSize, text);
        return ERR_STAN32_OUTPUT_FIELDS_CHANGED;
    }
    for (size_t i = 0; i < old.vOutputFields.size(); ++i) {
        const OutputField& a = old.vOutputFields[i];
        const OutputField& b = fresh.vOutputFields[i];
        // Names are compared with case. A field whose name and size both changed is reported by
        // its name only.
        if (std::strcmp(a.sName, b.sName) != 0) {
            std::snprintf(text, sizeof text, "Output field name changed from %s to %s", a.sName, b.sName);
        } else if (a.iSize != b.iSize) {
            std::snprintf(text, sizeof text, "Length of output field %s changed from %d to %d", a.sName,
                          a.iSize, b.iSize);
        } else {
            continue;
        }
        CopyCut(detail, detailSize, text);
        return ERR_STAN32_OUTPUT_FIELDS_CHANGED;
    }
    return 0;
}

int stanUpdateGrammars(const char* grammarName, int* grammarsRead, int* handlesSwitched) {
    // The counter belongs to the calling thread and is set back only when the caller wants the
    // number, so the result covers the loads made by this thread during this call.
    if (grammarsRead) {
        *grammarsRead = 0;
        *GrammarLoadingCounter() = 0;
    }
    if (handlesSwitched) *handlesSwitched = 0;
    // Both counts are already 0 here, so every error return from this point leaves them defined.
    if (UseSocketServer()) return ERR_STAN32_NOT_VIA_SOCKETS;
    if (int status = stanInitStatus.load()) return status;
    char detail[256] = "";
    int code = 0;
    int expired = 0, reloaded = 0;
    if (grammarName && *grammarName) {
        code = ExpireGrammar(grammarName, expired, reloaded, true);
        // Handles are switched only if the name really expired something; otherwise they keep
        // their grammar and the count stays 0.
        if (!code && expired) {
            int switched = 0;
            code = SwitchHandlesToGrammar(grammarName, detail, sizeof detail, switched);
            if (handlesSwitched) *handlesSwitched += switched;
        }
    } else {
        code = ExpireAllGrammars(expired, reloaded);
        if (!code) {
            char* list = GetListOfOpenGrammars();
            if (!list) {
                code = ERR_STAN_NO_MEMORY;
            } else {
                // Entries "name<NN>"; expired names are wrapped in "**".
                std::string text = list;
                // The list is handed over as an array that the caller must free. Copying it into a
                // string first lets the loop below leave at any point without a leak.
                delete[] list;
                size_t pos = 0;
                while (!code && pos < text.size()) {
                    // In "**addr**<2>zip<1>" the first '<' is at 8 and the '>' at 10, so the name
                    // is "**addr**" and the next entry starts at 11. There "zip" has no stars and
                    // is passed over.
                    size_t open = text.find('<', pos);
                    if (open == std::string::npos) break;
                    std::string name = text.substr(pos, open - pos);
                    size_t close = text.find('>', open);
                    pos = close == std::string::npos ? text.size() : close + 1;
                    // More than four characters are required so that "****" cannot yield an empty
                    // name. "**addr**" has eight, and substr(2, 4) gives "addr".
                    if (name.size() > 4 && name.compare(0, 2, "**") == 0 &&
                        name.compare(name.size() - 2, 2, "**") == 0) {
                        int switched = 0;
                        // The first failure ends the loop. Handles switched before it stay
                        // switched, and they are included in the count.
                        code = SwitchHandlesToGrammar(name.substr(2, name.size() - 4).c_str(), detail,
                                                      sizeof detail, switched);
                        if (handlesSwitched) *handlesSwitched += switched;
                    }
                }
            }
        }
    }
    if (grammarsRead) *grammarsRead = *GrammarLoadingCounter();
    // Keeps the detail in the thread's record, where stanGetErrorMessage can add it to the text of
    // the code.
    if (code) return SetLastErrorInfo(code, detail);
    return 0;
}

// ---- Default directory and its grammar files -----------------------------

int stanGet_DefaultDirectory(char* directory, int size) {
    // The setting is read into 1024 bytes locally; in remote mode the server
    // sends the whole directory. Either way it reaches the caller by one rule.
    char value[2048] = "";
    int length = 0;
    if (UseSocketServer()) {
        int code = GetDefaultDirectoryViaSocket(value, sizeof value);
        if (code) {
            if (directory && size > 0) directory[0] = 0;
            return code;
        }
        length = static_cast<int>(std::strlen(value));
    } else {
        length = 1024;
        // A missing setting is not an error: it counts as an empty directory, and the call
        // succeeds.
        if (LookUpRegistry_(sStanRtRegistryKey, "GrammarPath", value, length) != 0) value[0] = 0, length = 0;
    }
    // Without a buffer the result is 0 and tells nothing about the size. To learn the size, pass a
    // real pointer with a size that is too small.
    if (!directory) return 0;
    if (size > 0) directory[0] = 0;
    // A directory fits only with its NUL; otherwise its size is given.
    if (length < size && length < 1024) {
        std::memcpy(directory, value, static_cast<size_t>(length) + 1);
        return 0;
    }
    return length + 1;
}

int stanPut_DefaultDirectory(const char* directory) {
    if (UseSocketServer()) return PutDefaultDirectoryViaSocket(directory);
    // A null directory is stored as an empty setting.
    SetRegistryValue_(sStanRtRegistryKey, "GrammarPath", directory ? directory : "");
    return 0;
}

namespace {

// The list, its count and its time belong together and are used under processListGuard. The list
// ends with a null pointer.
char** defaultProcessList = nullptr;
int defaultProcessCount = 0;
time_t defaultProcessTime = 0;
QZMutex processListGuard(QZMUTEX_NOT_RECURSIVE);

// Call with processListGuard held. The guard is not recursive, so nothing called from here may
// take it.
void RefreshDefaultProcesses() {
    char directory[PATH_MAX];
    // If the directory cannot be had or does not fit, the previous list and count stay in use.
    if (stanGet_DefaultDirectory(directory, sizeof directory) != 0) return;
    std::string pattern = std::string(directory) + "/*.grm";
    char** list = Dir_(pattern.c_str());
    // The old list is freed only after the new one has been read, and the count is then taken
    // again from the new list.
    FreeArray_(defaultProcessList);
    defaultProcessList = list;
    defaultProcessCount = 0;
    while (list && list[defaultProcessCount]) ++defaultProcessCount;
}

// Frees the cached list when the library is unloaded.
struct ProcessListCleanup {
    ~ProcessListCleanup() {
        FreeArray_(defaultProcessList);
        defaultProcessList = nullptr;
    }
} processListCleanup;

// A name fits only with its NUL: a name of size characters or more gives its
// length and is not copied. No name (null or empty) empties the buffer.
int GiveProcessName(const char* entry, char* name, int size) {
    int length = entry ? static_cast<int>(std::strlen(entry)) : 0;
    if (length == 0) {
        if (name && size > 0) name[0] = 0;
        return 0;
    }
    // For "a.grm" a size of 5 returns 5 and copies nothing, while 6 copies the name with its NUL.
    // The result is the bare length, whereas stanGet_DefaultDirectory returns the length plus 1.
    if (!name || size <= length) return length;
    std::memcpy(name, entry, static_cast<size_t>(length) + 1);
    return 0;
}

}  // namespace

// The whole name comes from the server in remote mode; it reaches the caller
// as a local name of the same length would.
int stanGet_DefaultProcesses(int index, char* name, int size) {
    if (UseSocketServer()) {
        char whole[2048] = "";
        int code = GetDefaultProcessesViaSocket(index, whole, sizeof whole);
        if (code) {
            if (name && size > 0) name[0] = 0;
            return code;
        }
        return GiveProcessName(whole, name, size);
    }
    // Held until the name is copied, because entry points into the cached list and a refresh by
    // another thread would free it.
    QZScopedLock lock(processListGuard, true);
    time_t now = time(nullptr);
    // Only index 1, the start of a walk, can refresh the list, so the numbering does not shift
    // while a caller counts upwards. The time starts at 0, so the first request for index 1 fills
    // the list.
    if (index == 1 && now - defaultProcessTime > 300) {
        RefreshDefaultProcesses();
        defaultProcessTime = now;
    }
    const char* entry = nullptr;
    if (index >= 1 && index <= defaultProcessCount) {
        // Each hit moves the time on, so a list is read again only when index 1 is asked for more
        // than 300 seconds after the last hit.
        defaultProcessTime = now;
        entry = defaultProcessList[index - 1];
    }
    // An index outside the list leaves entry null, which gives an empty name and 0; a caller can
    // take that as the end of the walk.
    return GiveProcessName(entry, name, size);
}
