/*
 * Holds the layout of a mail data file and the settings of its reports, checks them against the
 * file's first line, and cuts data lines into fixed places of one record buffer.
 * CalculateFieldOffsets turns the sizes in FieldList into Offset and RecordLength; ReadRecord
 * relies on both, so they must be computed anew whenever fields or sizes change. Validate runs the
 * steps in the order they need: names from the file, then offsets, then the role and report
 * checks. Failures travel as codes, which ErrorText turns into a name and a detail.
 */
#include "reports/spec/RaziVarozuSpec.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/Portability.h"
#include "common/strings/PathText.h"
#include "reports/ini/ReportIni.h"

namespace {

// Copies text into a 256-byte buffer cut to 255 characters.
// A detail fits the caller's 256 bytes; a long path in it keeps its file's name.
void SetDetail(char* detail, const std::string& text) {
    if (detail) CopyFittingPaths(detail, 256, text);
}

struct SpecError {
    int code;
    const char* name;
};

// LookupError searches this table by code, so a code without a row here gives an empty name. A
// name must stay under 48 characters, the size of the buffer in ErrorText; the longest now has 43.
const SpecError kSpecErrors[] = {
    {ERR_RAZIVAROZUSPEC_OUTOFMEMORY, "ERR_RAZIVAROZUSPEC_OUTOFMEMORY"},
    {ERR_RAZIVAROZUSPEC_MISSING_FILESECTION, "ERR_RAZIVAROZUSPEC_MISSING_FILESECTION"},
    {ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG, "ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG"},
    {ERR_RAZIVAROZUSPEC_INVALID_DELIMITER, "ERR_RAZIVAROZUSPEC_INVALID_DELIMITER"},
    {ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG, "ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG"},
    {ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER, "ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER"},
    {ERR_RAZIVAROZUSPEC_QUALIFIER_TOOLONG, "ERR_RAZIVAROZUSPEC_QUALIFIER_TOOLONG"},
    {ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS, "ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS"},
    {ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG, "ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG"},
    {ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE, "ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE"},
    {ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE, "ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE"},
    {ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME, "ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME"},
    {ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD, "ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD"},
    {ERR_RAZIVAROZUSPEC_MISSING_FLAGFIELD, "ERR_RAZIVAROZUSPEC_MISSING_FLAGFIELD"},
    {ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD, "ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD"},
    {ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD, "ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD"},
    {ERR_RAZIVAROZUSPEC_UNKNOWN_STATE, "ERR_RAZIVAROZUSPEC_UNKNOWN_STATE"},
    {ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN, "ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN"},
    {ERR_RAZIVAROZUSPEC_LINE_TOOLONG, "ERR_RAZIVAROZUSPEC_LINE_TOOLONG"},
    {ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT, "ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT"},
    {ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY, "ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY"},
    {ERR_READRECORD_NO_FIELDS, "ERR_READRECORD_NO_FIELDS"},
    {ERR_READRECORD_INVALID_RECORD, "ERR_READRECORD_INVALID_RECORD"},
    {ERR_RAZIVAROZUSPEC_SPECFILE_OPEN, "ERR_RAZIVAROZUSPEC_SPECFILE_OPEN"},
    {ERR_RAZIVAROZUSPEC_INVALID_FIELD_NUM, "ERR_RAZIVAROZUSPEC_INVALID_FIELD_NUM"},
    {ERR_RAZIVAROZUSPEC_READ, "ERR_RAZIVAROZUSPEC_READ"},
};

// The first line of the data file has room for this many characters; a line
// of exactly that many is taken as cut off.
constexpr size_t kFirstLineRoom = 2999;

void RemoveTrailingBlanks(char* field) { RTrim_(field); }

}  // namespace

void SetText(char* member, size_t limit, const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n > limit) n = limit;
    // memmove lets text point into member itself. With a limit of 50, a text of 51 characters
    // keeps 50, and the NUL goes to member[50], the last byte of a 51-byte member.
    std::memmove(member, text, n);
    member[n] = 0;
}

RaziVarozuSpec::RaziVarozuSpec() : RecordLength(0) {
    ErrorDetail[0] = 0;
    Clear();
}

void RaziVarozuSpec::Clear() {
    ExpandedPath[0] = 0;
    Path[0] = 0;
    Delimiter = 0;
    Qualifier = 0;
    FieldNamesOnFirstLine = false;
    FieldList.clear();
    BspField = StateField = DpidField = AmendedField = -1;
    OutputDirectory[0] = 0;

    Manifest.ManifestReport = false;
    // Not 0, which Validate_ refuses, so a specification that never sets the count still passes
    // that check.
    Manifest.LettersPerTray = 300;
    Manifest.WeightOfLetter = 0.0;
    Manifest.State = -1;
    Manifest.CustomerName[0] = 0;
    Manifest.JobNumber[0] = 0;

    Matching.MatchingReport = false;
    for (char* text : {Matching.PafVersion, Matching.ProcessDate, Matching.CertifiedDate, Matching.SoftwareName,
                       Matching.SoftwareVersion, Matching.ListProcessor, Matching.ListName, Matching.ListOwner})
        text[0] = 0;

    FileProcessing.SortByBsp = FileProcessing.SortIntoStates = FileProcessing.SortIntoBdt = false;
    FileProcessing.RemoveField.reset();

    LabelPlan.LabelPlanFile = false;
    for (char* text : {LabelPlan.LabelPlanName, LabelPlan.CustomerName, LabelPlan.CustomerPhone, LabelPlan.JobNumber,
                       LabelPlan.Service, LabelPlan.MailSize})
        text[0] = 0;
    LabelPlan.State = -1;
    LabelPlan.Prefix = 0;
}

void RaziVarozuSpec::SetPath(const char* path) {
    if (path) SetText(Path, kReportPathMax, path);
    ExpandCorvanePath(ExpandedPath, Path);
}

int RaziVarozuSpec::FindField(const char* name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (strcasecmp(FieldList[i].Name, name) == 0) return i;
    return -1;
}

int RaziVarozuSpec::LookupField(const char* text) const {
    int found = FindField(text);
    if (found >= 0) return found;
    // strtol gives 0 for text without a number, which the range test turns into -1. With three
    // fields, "3" gives index 2.
    long n = std::strtol(text, nullptr, 10);
    return n >= 1 && n <= FieldCount() ? (int)n - 1 : -1;
}

int RaziVarozuSpec::GetAndCheckFieldNames(char* detail) {
    FILE* file = std::fopen(ExpandedPath, "rb");
    if (!file) {
        SetDetail(detail, std::string(ExpandedPath) + ". " + std::strerror(errno));
        return ERR_RAZIVAROZUSPEC_TEXTFILE_OPEN;
    }
    // The first line, up to one character past its room (enough to know it is too long).
    std::string line;
    int c = EOF;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() <= kFirstLineRoom) line += (char)c;
    }
    std::fclose(file);
    // An empty file and a line of 3000 or more characters give the read error, exactly 2999 give
    // the too-long error, and 2998 pass. A carriage return still counts here, since it is removed
    // afterwards.
    if (!any || line.size() > kFirstLineRoom) return ERR_RAZIVAROZUSPEC_READ;
    if (line.size() == kFirstLineRoom) return ERR_RAZIVAROZUSPEC_LINE_TOOLONG;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A UTF-8 file's byte-order mark is no part of the first name.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    line = line.c_str();  // the line ends at a NUL byte

    if (Delimiter == 0) {
        if (FieldList.empty()) return ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE;
        size_t pos = 0;
        for (const FieldSpec& field : FieldList) {
            // substr throws when it starts past the end of the string, hence the test of pos; a
            // line that ends early gives empty names. With sizes 4 and 6, "ID  NAM" gives "ID" and
            // "NAM".
            std::string slice = pos < line.size() ? line.substr(pos, (size_t)field.Size) : std::string();
            while (!slice.empty() && slice.back() == ' ') slice.pop_back();
            if (strcasecmp(slice.c_str(), field.Name) != 0) {
                SetDetail(detail, std::string(field.Name) + ", " + slice);
                return ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT;
            }
            pos += (size_t)field.Size;
        }
        return 0;
    }

    std::vector<std::string> pieces;
    char** split = nullptr;
    try {
        split = Split_(line.c_str(), Delimiter);
        for (char** p = split; *p; ++p) pieces.emplace_back(*p);
    } catch (const std::bad_alloc&) {
        FreeArray_(split);
        return ERR_RAZIVAROZUSPEC_OUTOFMEMORY;
    }
    FreeArray_(split);
    // A name loses its qualifiers only when it both starts and ends with one: 'Name' becomes Name.
    // A piece that is one lone qualifier passes the test with the same character twice and becomes
    // empty.
    if (Qualifier)
        for (std::string& piece : pieces)
            if (!piece.empty() && piece.front() == Qualifier && piece.back() == Qualifier)
                piece = piece.size() == 1 ? std::string() : piece.substr(1, piece.size() - 2);

    if (FieldList.empty()) {
        // All lengths are checked before the list is touched, so a name over 50 characters leaves
        // the field list empty.
        for (const std::string& piece : pieces)
            if (piece.size() > 50) {
                SetDetail(detail, piece);
                return ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG;
            }
        try {
            FieldList.resize(pieces.size());
        } catch (const std::bad_alloc&) {
            return ERR_RAZIVAROZUSPEC_OUTOFMEMORY;
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            SetText(FieldList[i].Name, 50, pieces[i].c_str());
            // The line gives names but no sizes, so a field taken from it keeps at most 30
            // characters. Its Offset stays 0 until CalculateFieldOffsets runs.
            FieldList[i].Size = 30;
        }
        return 0;
    }

    size_t both = pieces.size() < FieldList.size() ? pieces.size() : FieldList.size();
    for (size_t i = 0; i < both; ++i)
        if (strcasecmp(pieces[i].c_str(), FieldList[i].Name) != 0) {
            SetDetail(detail, std::string(FieldList[i].Name) + ", " + pieces[i]);
            return ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT;
        }
    // Returning here when the line has more names also keeps the unsigned subtraction below from
    // wrapping.
    if (pieces.size() > FieldList.size()) {
        SetDetail(detail, pieces[FieldList.size()]);
        return ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT;
    }
    // A line that names every field but the last is accepted.
    if (FieldList.size() - pieces.size() >= 2) {
        // For the fields A, B, C and the line "A", 3 - 1 = 2 and the detail is B, the first field
        // without a name.
        SetDetail(detail, FieldList[pieces.size()].Name);
        return ERR_RAZIVAROZUSPEC_FIELDNAMES_OUT;
    }
    return 0;
}

// A field takes Size bytes and one for its NUL: sizes 10, 8 and 3 give offsets 0, 11 and 20 and a
// RecordLength of 24. The sum runs in long long because sizes near INT_MAX would overflow an int.
void RaziVarozuSpec::CalculateFieldOffsets() {
    long long offset = 0;
    for (FieldSpec& field : FieldList) {
        // An offset past the limit is stored as 0; ReadRecord does not use it, since RecordLength
        // then becomes 0 and the call is refused.
        field.Offset = offset <= kMaxRecordLength ? (int)offset : 0;
        offset += (long long)(field.Size > 0 ? field.Size : 0) + 1;
    }
    // A field list too large for a record buffer gives none.
    RecordLength = offset <= kMaxRecordLength ? (int)offset : 0;
}

int RaziVarozuSpec::ReadRecord(char* record, const char* line) const {
    if (FieldList.empty()) return ERR_READRECORD_NO_FIELDS;
    if (RecordLength < 1) return ERR_READRECORD_NO_FIELDS;
    // Clearing the buffer makes the fields a short line does not reach read as empty strings
    // instead of the previous record's values.
    std::memset(record, 0, (size_t)RecordLength);
    size_t lineLength = std::strlen(line);
    // A field whose place lies outside the record buffer (offsets not computed
    // since the sizes changed) is never written.
    auto fits = [this](const FieldSpec& f) {
        // The byte at Offset + Size takes the NUL, so it too must lie inside the buffer, hence <
        // and not <=.
        return f.Size >= 0 && f.Offset >= 0 && (long long)f.Offset + f.Size < (long long)RecordLength;
    };

    if (Delimiter == 0) {
        size_t pos = 0;
        for (const FieldSpec& field : FieldList) {
            if (pos > lineLength) break;
            if (!fits(field)) return ERR_READRECORD_NO_FIELDS;
            size_t n = lineLength - pos < (size_t)field.Size ? lineLength - pos : (size_t)field.Size;
            char* out = record + field.Offset;
            std::memcpy(out, line + pos, n);
            out[n] = 0;
            RemoveTrailingBlanks(out);
            pos += (size_t)field.Size;
        }
        return 0;
    }

    const char* p = line;
    // Text after the last field is ignored, and a line that ends early leaves the remaining fields
    // empty: "x," fills one of three.
    for (const FieldSpec& field : FieldList) {
        if (!*p) break;
        if (!fits(field)) return ERR_READRECORD_NO_FIELDS;
        char* out = record + field.Offset;
        size_t kept = 0;
        while (*p == ' ') ++p;
        if (Qualifier && *p == Qualifier) {
            ++p;
            for (;;) {
                if (!*p) return ERR_READRECORD_INVALID_RECORD;
                if (*p == Qualifier) {
                    // A qualifier followed by another is part of the text; a single one closes the
                    // field. 'a ''b''' gives a 'b'.
                    if (p[1] != Qualifier) {
                        ++p;
                        break;
                    }
                    ++p;  // two qualifiers stand for one
                }
                // Characters beyond Size are dropped, yet the scan goes on to find the closing
                // qualifier: '0123456789' with Size 6 keeps 012345.
                if (kept < (size_t)field.Size) out[kept++] = *p;
                ++p;
            }
            out[kept] = 0;
            while (*p == ' ') ++p;
            if (*p == Delimiter)
                ++p;
            else if (*p)
                return ERR_READRECORD_INVALID_RECORD;
        } else {
            const char* end = std::strchr(p, Delimiter);
            size_t length = end ? (size_t)(end - p) : std::strlen(p);
            kept = length < (size_t)field.Size ? length : (size_t)field.Size;
            std::memcpy(out, p, kept);
            out[kept] = 0;
            if (Qualifier && std::memchr(out, Qualifier, kept)) return ERR_READRECORD_INVALID_RECORD;
            // The step is the full length, not the kept part; otherwise the rest of a cut field
            // would land in the next one.
            p += length;
            if (*p == Delimiter) ++p;
        }
        RemoveTrailingBlanks(out);
    }
    return 0;
}

int RaziVarozuSpec::Validate_() {
    if (DpidField < 0) return ERR_RAZIVAROZUSPEC_MISSING_DPIDFIELD;
    if (Manifest.ManifestReport && BspField < 0) return ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD;
    if (Matching.MatchingReport && AmendedField < 0) return ERR_RAZIVAROZUSPEC_MISSING_FLAGFIELD;
    if (LabelPlan.LabelPlanFile && BspField < 0) return ERR_RAZIVAROZUSPEC_MISSING_BSPFIELD;
    if (Manifest.LettersPerTray == 0) return ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY;
    // Reached only when the checks pass, so a failed validation leaves the state unset.
    if (Manifest.State < 0) Manifest.State = 0;
    return 0;
}

int RaziVarozuSpec::Validate(char* errorText) {
    char detail[256] = "";
    int rc = 0;
    // The names come first because they may fill FieldList, and offsets computed earlier would not
    // cover those fields.
    if (FieldNamesOnFirstLine) rc = GetAndCheckFieldNames(detail);
    if (rc == 0) {
        CalculateFieldOffsets();
        rc = Validate_();
    }
    // errorText is written only on failure; after a success it holds whatever the caller left in
    // it.
    if (rc != 0) ErrorText(rc, detail, errorText);
    return rc;
}

void RaziVarozuSpec::ErrorText(int code, const char* detail, char* errorText) {
    if (!errorText) return;
    char name[48];
    LookupError(code, name);
    std::string text = name;
    // A code without a name leaves the detail standing alone, with no line break before it.
    if (detail[0] && name[0]) text += "\n";
    text += detail;
    SetText(errorText, 255, text.c_str());
}

void RaziVarozuSpec::LookupError(int code, char* buffer) {
    buffer[0] = 0;
    for (const SpecError& e : kSpecErrors)
        if (e.code == code) {
            std::strcpy(buffer, e.name);
            return;
        }
}
