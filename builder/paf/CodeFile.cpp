/*
 * Reduces the raw code lines of a release to six code-to-text lists and writes them back to back
 * into Code.cpr. WriteCodeCpr gathers the whole input in maps and opens the output only
 * afterwards, so a refused line leaves no half-made file. Nothing in the output names a list; its
 * position tells which it is, so empty lists are written too. CreateCodeFile then loads the
 * finished file into the caller's records.
 */
#include "builder/paf/CodeFile.h"

#include <strings.h>

#include <cstring>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ArfRecords.h"
#include "builder/paf/RawLineReader.h"
#include "builder/paf/RawPafRecords.h"
#include "common/Portability.h"
#include "common/files/QZFile.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The six lists in the order of Code.cpr, with the code type of each.
struct ListSpec {
    const char* type;
    const char* name;
};
// The index matters beyond the output order: WriteCodeCpr treats 0 (no V needed, longest text
// kept) and 3 (text left empty) specially.
const ListSpec kLists[6] = {{"STA", "states"},       {"STT", "street types"}, {"STS", "street suffixes"},
                            {"PDT", "postal types"}, {"FUT", "unit types"},   {"FLT", "level types"}};

// The first text of a code stays unless it merely repeats the code or, for states, a longer one
// arrives. AVE with "AVE" then "AVENUE" ends as "Avenue"; ST with "STREET" then "STRAAT" stays
// "Street".
void TakeCodeLine(CodeList& list, const RawCodeRec& rec, bool state) {
    std::string full = rec.FullText;
    auto it = list.find(rec.Code);
    if (it == list.end()) {
        it = list.emplace(rec.Code, full).first;
    } else {
        // Case is ignored because the stored text may already be capitalised: "Ave" must still
        // count as equal to AVE.
        bool replace = strcasecmp(it->second.c_str(), rec.Code) == 0 || (state && it->second.size() < full.size());
        if (!replace) return;
        it->second = full;
    }
    if (!state) CapitaliseWords(it->second);
}

}  // namespace

void CapitaliseWords(std::string& text) {
    bool wordStart = true;
    for (char& c : text) {
        if (IsAsciiLetter(c)) {
            if (wordStart) {
                if (c >= 'a') c = static_cast<char>(c - 'a' + 'A');
                wordStart = false;
            } else if (c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        } else if (c < '0' || c > '9') {
            // A digit leaves wordStart as it is, so "2ND" gives "2Nd" while "A1B" gives "A1b";
            // other characters, such as an apostrophe, open a new word.
            wordStart = true;
        }
    }
}

int WriteCodeList(FILE* file, const CodeList& list, const char* listName) {
    // The count has two bytes, high byte first: 258 entries are stored as 1, 2, and 65535 is the
    // most they can hold.
    if (list.size() > 65535) {
        WriteErrorLog(StringPrintf("Too many %s for Code.cpr: %zu", listName, list.size()));
        return 517;
    }
    unsigned char count[2] = {static_cast<unsigned char>(list.size() >> 8), static_cast<unsigned char>(list.size())};
    bool ok = fwrite(count, 1, 2, file) == 2;
    // Both loops walk the same map, so the nth text belongs to the nth code; size() + 1 takes in
    // the zero byte that ends each string.
    for (const auto& [code, full] : list) ok = ok && fwrite(code.c_str(), 1, code.size() + 1, file) == code.size() + 1;
    for (const auto& [code, full] : list) ok = ok && fwrite(full.c_str(), 1, full.size() + 1, file) == full.size() + 1;
    if (!ok) {
        WriteErrorLog("File write failed");
        return 517;
    }
    WriteLog(StringPrintf("%zd %s added to %s", static_cast<ssize_t>(list.size()), listName, "Code.cpr"));
    return 0;
}

int WriteCodeCpr(const PafFormatSettings& settings) {
    CodeList lists[6];
    {
        QZ_File in;
        if (!in.Open(settings.CodeFile.c_str(), "r", true)) return -1;
        RawLineReader lines(in.f(), settings.CodeFile);
        char* line;
        size_t length;
        while (lines.Next(line, length)) {
            RawCodeRec rec;
            if (int code = rec.ReadRaw(line)) {
                WriteErrorLog(StringPrintf("Line %ld of '%s' refused (%d): %s", lines.LineNumber(),
                                           settings.CodeFile.c_str(), code, line));
                return code;
            }
            int which = -1;
            for (int i = 0; i < 6; ++i)
                if (strcmp(rec.CodeType, kLists[i].type) == 0) which = i;
            if (which < 0) {
                WriteErrorLog(std::string("Invalid line in code file: ") + line);
                continue;
            }
            if (which != 0 && rec.VIndicator != 'V') continue;
            if (which == 3)
                lists[3][rec.Code] = std::string();
            else
                TakeCodeLine(lists[which], rec, which == 0);
        }
        if (int code = lines.Code()) return code;
    }
    FILE* out = nullptr;
    if (!OpenFile(out, "Code.cpr", "wb")) return -1;
    for (int i = 0; i < 6; ++i) {
        int code = WriteCodeList(out, lists[i], kLists[i].name);
        if (code) {
            fclose(out);
            return code;
        }
    }
    if (int code = CloseOutput(out)) return code;
    WriteLog(StringPrintf("Abbreviation file %s created", "Code.cpr"));
    return 0;
}

int CreateCodeFile(CodeRecs& codes, const PafFormatSettings& settings) {
    if (int code = WriteCodeCpr(settings)) return code;
    char error[256] = "";
    int code = codes.Load("Code.cpr", error, sizeof error);
    if (code) WriteErrorLog(StringPrintf("Error %d in loading Code.cpr: %s", code, error));
    return code;
}
