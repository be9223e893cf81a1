// Fuzz target of the request lines: each input line runs through the
// dispatch of calls against fake libraries. The fakes fill every output to
// the size the server gives them (or to the bound of a function without a
// size), so that a buffer smaller than promised, or a field read past its
// line, shows.
//
// An input whose first byte is 1 runs its lines against the real libwendle
// and libmarrel instead, bound from lib/ as the server binds them (over the
// sample grammar's folder, with no reference file installed, so that every
// paf call meets the library's own checks); the matching calls stay on the
// fakes, as the matching library is an outside stand-in.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/testlib/FuzzSupport.h"
#include "socketserver/Carrowd.h"
#include "socketserver/Connection.h"

namespace {

// Number that the fakes hand out as their next handle or id. The stan, qzm and paf fakes share it,
// so within one input no two opens on the fakes get the same number.
int gNext = 1;

// Lets the input choose failure: a text argument that starts with '!' makes the fake answer 1102,
// anything else 0. So "!x" gives 1102 and "x" gives 0; a null or empty text also gives 0.
int Code(const char* text) {
    return text && text[0] == '!' ? 1102 : 0;
}

// Writes exactly size bytes, the last one a NUL: size 5 gives "aaaa" and the NUL, size 1 only the
// NUL. A size of 0 or less leaves the buffer untouched.
void Fill(char* out, int size) {
    if (size <= 0) return;
    std::memset(out, 'a', static_cast<size_t>(size) - 1);
    out[size - 1] = 0;
}

// Wide counterpart of Fill; size counts characters, not bytes.
template <class C>
void FillWide(C* out, int size) {
    // The pattern repeats every seven characters: a zero, a 30, then five times 0x263A, which
    // takes three bytes in UTF-8. Because index 0 is already zero, code that stops at the first
    // NUL sees an empty text, while code that goes by a length meets zeros in the middle.
    for (int i = 0; i + 1 < size; ++i) out[i] = i % 7 == 0 ? 0 : i % 7 == 1 ? 30 : 0x263A;
    if (size > 0) out[size - 1] = 0;
}

// Points the wrapper's functions at fakes. In the bodies written with a comma, the output is
// filled first and the value after the comma is the return code.
void InstallStan(StanLibWrapper& L) {
    L.stanClose = [](int) { return 0; };
    L.stanGet_Description = [](int, char* t) { return Fill(t, 256), 0; };
    L.stanGet_GrammarName = [](int, char* t) { return Fill(t, 256), 0; };
    // 0xA6 lies above the ASCII range, so it is negative where char is signed, and it is not a
    // complete UTF-8 character by itself.
    L.stanGet_OutputDelimiter = [](int, char* c) { return *c = '\xA6', 0; };
    L.stanPut_OutputDelimiter = [](int, char) { return 0; };
    L.stanGet_OutputQualifier = [](int, char* c) { return *c = '"', 0; };
    L.stanPut_OutputQualifier = [](int, char) { return 0; };
    L.stanGet_OutputFieldCount = [](int, int* n) { return *n = 18, 0; };
    L.stanGetOutputFieldDescription = [](int, int, char* t, int size) { return Fill(t, size), 0; };
    L.stanGet_OutputFieldDescriptions = [](int, int, char* t) { return Fill(t, 50), 0; };
    L.stanGet_OutputFieldNames = [](int, int, char* t) { return Fill(t, 31), 0; };
    L.stanGet_OutputFieldSizes = [](int, int, int* n) { return *n = 5, 0; };
    L.stanGet_OutputFormatType = [](int, short* t) { return *t = 3, 0; };
    L.stanPut_OutputFormatType = [](int, short) { return 0; };
    L.stanGet_SuggestedDivider = [](int, char* c) { return *c = ',', 0; };
    // The handle is written and the counter advances even when the name asks for failure, so a
    // failed open still leaves a number in *h.
    L.stanOpen = [](const char* name, int, int* h) { return *h = gNext++, Code(name); };
    // The output is filled whether or not the input text asks for code 1102.
    L.stanStan = [](int, const char* in, char* out, int size) { return Fill(out, size), Code(in); };
    L.stanStanW = [](int, const wchar_t*, wchar_t* out, int size) { return FillWide(out, size), 0; };
    L.stanDontKeepLoaded = [](const char* n) { return Code(n); };
    L.stanGet_DefaultDirectory = [](char* t, int size) { return Fill(t, size), 0; };
    L.stanGet_DefaultProcesses = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.stanGet_Properties = [](const char* n, char* t, int size) { return Fill(t, size), Code(n); };
    L.stanPut_Properties = [](const char* n, const char*) { return Code(n); };
    L.stanKeepLoaded = [](const char* n) { return Code(n); };
    L.stanPut_DefaultDirectory = [](const char* n) { return Code(n); };
    L.stanUpdate = [](const char* n) { return Code(n); };
    L.stanUpdateGrammars = [](const char*, int* a, int* b) { return *a = 1, *b = 2, 0; };
    L.stanGetErrorMessage = [](int, char* t) { return Fill(t, 256), 0; };
    // The fixed length that the UTF-8 replies read: the digits of the fuzz line.
    L.stanGetProperty = [](int, const char*, char* t, int size) {
        // The value follows the handle counter and ignores the property's name: 977 before any
        // open, 1954 after one, 2931 after two. snprintf cuts it to size, NUL included.
        std::snprintf(t, static_cast<size_t>(size), "%d", gNext * 977);
        return 0;
    };
    L.stanPutProperty = [](int, const char* n, const char*) { return Code(n); };
}

// Installed once at start-up; switching between real and fake libraries for an input leaves these
// bindings alone.
void InstallMatch(MatchWrapper& M) {
    M.qzmGetMatchId = [](int* id) { return *id = gNext++, 0; };
    M.qzmFreeMatchId = [](int) { return 0; };
    M.qzmReadMatchSpec = [](int, const char* t) { return Code(t); };
    M.qzmBeginMatch = [](int, int) { return 0; };
    M.qzmBeginBlock = [](int) { return 0; };
    M.qzmAddRecord = [](int, const char* t, int) { return Code(t); };
    M.qzmMatchBlock = [](int) { return 0; };
    // Both texts take 128 bytes with the NUL. The score 1e300 needs 301 digits before the point
    // when printed in fixed notation, which strains any reply buffer.
    M.qzmGetResults = [](int id, char* a, char* b, double* s, int* v1, int* v2) {
        Fill(a, 128);
        Fill(b, 128);
        *s = 1e300;
        *v1 = *v2 = -1;
        // The outputs are already filled when id 0 gets 5701. Ids handed out start at 1, so 0
        // stands for a match that was never opened.
        return id == 0 ? 5701 : 0;
    };
    M.qzmCompareRecords = [](int, const char*, const char*, double* s) { return *s = -1e-300, 0; };
    M.qzmFreeMatch = [](int) { return 0; };
    M.qzmGetLastErrorDescription = [](int, int, char* t, int size) { return Fill(t, size), 0; };
    M.qzmMatchOneRecord = [](int, const char* t) { return Code(t); };
    M.qzmGetOneResult = [](int, char* t, double* s, int* v1, int* v2) {
        Fill(t, 256);
        *s = 0.5;
        *v1 = *v2 = 7;
        return 0;
    };
    M.qzmCreateProbabilityFile = [](int, int, int, QzmProgressProc*, void*) { return 0; };
    M.qzmIndexFile = [](int, int, int, int, QzmProgressProc*, void*) { return 0; };
    M.qzmIndexByPrimaryKey = [](int, int, int, QzmProgressProc*, void*) { return 0; };
    M.qzmRunOnePass = [](int, int, QzmProgressProc*, void*) { return 0; };
    M.qzmRunFullMatch = [](int, QzmProgressProc*, void*) { return 0; };
    // Answers 5710 every time although the text is filled, so the caller meets a nonzero code
    // together with a full buffer.
    M.qzmGetMatchSpecItem = [](int, const char*, char* t, int size) { return Fill(t, size), 5710; };
    M.qzmSetMatchSpecItem = [](int, const char* n, const char*) { return Code(n); };
    M.qzmOpenConnection = [](int, int, int) { return 0; };
    M.qzmReadARecord = [](int, int, const char* t) { return Code(t); };
    M.qzmFieldsRead = [](int, int, int, char* t, int size) { return Fill(t, size), 0; };
    M.qzmCloseConnection = [](int, int) { return 0; };
    M.qzmMoBegin = [](int, const char* t) { return Code(t); };
    M.qzmMoBeginPass = [](int, int, char* t, int size) { return Fill(t, size), 0; };
    M.qzmMoAddRecord = [](int, const char* t) { return Code(t); };
    M.qzmMoGetResult = [](int, char* t, double* s, int* v1, int* v2) {
        Fill(t, 128);
        *s = 2;
        *v1 = *v2 = 3;
        return 0;
    };
}

// Functions with a length "len" fill len characters and the NUL; functions
// without a size fill 1024 bytes (250 for pafFormatAddress, 68 for a barcode).
void InstallPaf(PafLibWrapper& L) {
    L.pafOpenPafMemId = [](int* id, int) { return *id = gNext++, 0; };
    L.pafOpenPafId = [](int* id) { return *id = gNext++, 0; };
    L.pafOpenArfId = [](int* id, int, const char* arf) { return *id = gNext++, Code(arf); };
    L.pafClosePafId = [](int) { return 0; };
    L.pafGetDpidId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetDpidNonAmasId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafFixLastLineId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafValidatePartialAddressId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetAddressId = [](int, const char*, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetNextAddressId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetBorderPostcodesId = [](int, short, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetPopupHintId = [](int, const char*, const char*, int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetNextPopupHintId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafDpidToAddressId = [](int, long, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetAddressHintId = [](int, const char*, const char*, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetNextAddressHintId = [](int, char* t, int size) { return Fill(t, size), 0; };
    // Returns the id itself, so the status changes with the handle in the request instead of being
    // a constant.
    L.pafGetFindStatusId = [](int id) { return id; };
    L.pafGetParsedInputId = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetPropertiesId = [](int, const char*, char* t, int size) { return Fill(t, size), 0; };
    L.pafSetPropertiesId = [](int, const char* n, const char*) { return Code(n); };
    // Two buffers are filled before the code is chosen: the result up to its size, and the error
    // text to a fixed 256 bytes, also when the call succeeds.
    L.pafValidateFullAddressId = [](int, const char* in, char* t, int size, int, char* error) {
        Fill(t, size);
        Fill(error, 256);
        return Code(in);
    };
    L.pafFormatAddressId = [](int, const char*, char* t, long, int size) { return Fill(t, size), 0; };
    // len leaves out the NUL, hence len + 1: a len of 10 writes ten characters and a NUL at t[10],
    // so the caller's buffer must hold 11 bytes.
    L.pafFormatAddressS = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafFormatAddress = [](const char*, char* t, long) { return Fill(t, 250), 0; };
    L.pafReadLocalityRecord = [](long, char* t, long* a, long* b) { return Fill(t, 1024), *a = *b = -1L, 0; };
    // 1L << 40 is 1099511627776, which needs a 64-bit long and does not fit in an int.
    L.pafReadGroupRecord = [](long, char* t, long* a, long* b) { return Fill(t, 1024), *a = *b = 1L << 40, 0; };
    L.pafReadPointRecord = [](long, char* t) { return Fill(t, 1024), 0; };
    L.pafReadSynonymRecord = [](long, char* t, long* a) { return Fill(t, 1024), *a = 3, 0; };
    // *n goes in as the number of values to write and stays unchanged, so the caller is told that
    // all were filled: 4 gives 0, 1, 2, 3.
    L.pafReadBorderRecord = [](int, int* v, int* n) {
        for (int i = 0; i < *n; ++i) v[i] = i;
        return 0;
    };
    L.pafGetLocalityRecordCount = [] { return 1; };
    L.pafGetGroupRecordCount = [] { return 2; };
    L.pafGetPointRecordCount = [] { return 3; };
    L.pafGetSynonymRecordCount = [] { return 4; };
    // 67 characters and the NUL make the 68 bytes; *n reports the length without the NUL.
    L.pafBuildBarcode_ = [](const char*, const char*, const char*, int, char* t, int* n) {
        return Fill(t, 68), *n = 67, 0;
    };
    L.pafCustInfoBarcode = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafGenerateBarcode = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafDpidToBarcode = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafPostcodeToBsp = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafPostcodeToNpsp = [](char* t, int len) { return Fill(t, len + 1), 0; };
    L.pafGetErrorDescription = [](char* t, int, int size) { return Fill(t, size), 0; };
    L.pafForceCloseAll = [] { return 0; };
    L.pafUpdateArfs = [](int* a, int* b) { return *a = *b = 1, 0; };
    L.pafGetLocalityRecordCountId = [](int) { return 0; };
    L.pafGetGroupRecordCountId = [](int) { return 0; };
    L.pafGetPointRecordCountId = [](int) { return 0; };
    L.pafGetSynonymRecordCountId = [](int) { return 0; };
    L.pafReadLocalityRecordId = [](int, long, char* t, long* a, long* b) { return Fill(t, 1024), *a = *b = 1, 0; };
    L.pafReadGroupRecordId = [](int, long, char* t, long* a, long* b) { return Fill(t, 1024), *a = *b = 2, 0; };
    L.pafReadPointRecordId = [](int, long, char* t, int size) { return Fill(t, size), 0; };
    L.pafReadSynonymRecordId = [](int, long, char* t, long* a) { return Fill(t, 1024), *a = 4, 0; };
    L.pafReadBorderRecordId = [](int, int, int* v, int* n) {
        for (int i = 0; i < *n; ++i) v[i] = -i;
        return 0;
    };
    L.pafSetGeographicalCodesId = [](int, const char* t) { return Code(t); };
    // Code 1 is reserved for a point longer than 127 characters. Code() gives only 0 or 1102, so
    // the input loop can recognise this case by its reply alone.
    L.pafBeginPolygonSearch = [](int, const char* search, const char* point) {
        return std::strlen(point) > 127 ? 1 : Code(search);
    };
    L.pafGetNextAddressInPolygon = [](int, char* t, int size) { return Fill(t, size), 0; };
    L.pafGetSearchStatistics = [](int, const char*, const char*, const char*, const char*, char* t, int size) {
        return Fill(t, size), 0;
    };
}

// Binds a wrapper to its real library (loaded once); false when it cannot.
bool BindReal(LibraryWrapper& lib) {
    char error[256] = "";
    if (!lib.IsLoaded()) return lib.Load(error) == 0;
    // The library is loaded already, but an input on the fakes may have replaced its function
    // pointers since, so they are bound again.
    return lib.LoadFunctions(error);
}

// The real libraries in place of the fakes, local and over the sample
// grammar's folder; false when they cannot be loaded (the input is skipped).
bool UseRealLibraries() {
    // Runs once per process and remembers its result: if the file cannot be written, every later
    // input for the real libraries is skipped too.
    static const bool configured = [] {
        const std::string dir = FuzzScratchPath("request_line_fuzz");
        mkdir(dir.c_str(), 0777);
        const std::string config = dir + "/corvane.cfg";
        FILE* f = std::fopen(config.c_str(), "w");
        if (!f) return false;
        std::fprintf(f, "StanRt/GrammarPath=%s/grammars\nStanRt/LogFile=%s/marrel.log\nPafDir=%s/none\n",
                     CORVANE_SOURCE_DIR, dir.c_str(), dir.c_str());
        // Closed before its name goes into the environment, so that the whole text is on disk when
        // a library reads it.
        std::fclose(f);
        setenv("CORVANE_CONFIG_FILE", config.c_str(), 1);
        return true;
    }();
    // The order matters: the configuration must be in place before the first load. The binding is
    // repeated for each real input.
    if (!configured || !BindReal(gLibs.paf) || !BindReal(gLibs.stan)) return false;
    // Needs the real functions bound, as it calls through them. Once is enough, because the
    // settings live in the loaded libraries and outlast a change of the wrapper's pointers.
    static const bool local = [] {
        gLibs.paf.pafSetPropertiesId(0, "UseSockets", "False");
        gLibs.stan.stanPut_Properties("UseSockets", "False");
        // The grammar stays loaded between inputs: each open shares it.
        gLibs.stan.stanKeepLoaded("au_address.grm");
        return true;
    }();
    return local;
}

}  // namespace

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InstallPaf(gLibs.paf);
    gLibs.pafLoaded = true;
    InstallStan(gLibs.stan);
    gLibs.stanLoaded = true;
    InstallMatch(gLibs.match);
    gLibs.matchLoaded = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Restarting the numbers makes a run depend on its input alone, so a line that names handle 1
    // means the same when a failing input is replayed by itself.
    gNext = 1;
    // The first byte is dropped only when it is 1; otherwise it belongs to the first line.
    const bool real = size > 0 && data[0] == 1;
    if (real) {
        if (!UseRealLibraries()) return 0;
        ++data;
        --size;
    } else {
        // An earlier input may have left the real functions bound.
        InstallPaf(gLibs.paf);
        InstallStan(gLibs.stan);
    }
    // No socket stands behind -1; replies are read from Pending() instead.
    Connection c(-1);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <=, the text after the last newline counts as a line even when empty: "a\n" gives "a"
    // and then "", and an empty input gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // A line as the reader hands it out: at most 1023 bytes and a NUL.
        std::vector<char> line(text.begin() + static_cast<std::ptrdiff_t>(start),
                               text.begin() + static_cast<std::ptrdiff_t>(std::min(end, start + 1023)));
        // Of a 1500-byte line the first 1023 are dispatched; the other 477 are dropped, since
        // start moves past the newline and not past the cut.
        line.push_back(0);
        // The real libraries' grammar folder and reloads stay as configured.
        if (real && (std::strncmp(line.data(), "stanPutDefaultDirectory", 23) == 0 ||
                     std::strncmp(line.data(), "stanUpdate", 10) == 0 ||
                     std::strncmp(line.data(), "pafUpdateArfs", 13) == 0)) {
            // The skip must advance start itself, or the loop would meet the same line for ever.
            start = end + 1;
            continue;
        }
        if (!DispatchLine(c, line.data())) break;
        // The joined point of a polygon search never passes 127 characters.
        if (std::strncmp(line.data(), "pafBeginPolygonSearch", 21) == 0 && c.Pending() == "1\n") std::abort();
        // Emptied after each line, so that the comparison above sees the reply of one call only.
        c.Pending().clear();
        start = end + 1;
    }
    // Also reached when the dispatch ends the input early. It has to run before the next input
    // changes the bindings, so that handles are closed by the library that opened them.
    CloseLeftOpen(c);
    return 0;
}
