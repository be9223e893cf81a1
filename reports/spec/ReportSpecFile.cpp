// The report specification file (".isr"): an INI file of the sections File,
// Output, ManifestReport, MatchingReport, FileProcessing and LabelPlanFile.
// A present report section turns its report on; an absent key leaves its
// member as it was; text values are cut to their member's length.

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "common/Portability.h"
#include "reports/ini/ReportIni.h"
#include "reports/spec/RaziVarozuSpec.h"
#include "reports/spec/ReportStates.h"

using reportini::IniEntry;
using reportini::IniFile;
using reportini::IniSection;

namespace {

constexpr const char* kIgnoredHeading = "The following entries were ignored:";

// Other texts, "1" and "Yes" included, count as false.
bool IsTrue(const char* value) { return strcasecmp(value, "True") == 0; }

// The leading decimal number of a value (as strtol reads it), kept within int.
long LeadingNumber(const char* value, bool* found = nullptr) {
    char* end = nullptr;
    long n = std::strtol(value, &end, 10);
    // found tells a value of 0 from a text with no number in it, since strtol returns 0 for both.
    if (found) *found = end != value;
    // Callers cast the result to int; 99999999999 becomes INT_MAX instead of a wrapped number.
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    return n;
}

// A delimiter or qualifier: a character code 1..255, or one character itself
// (an empty value means none).
int ReadCharacter(const char* value, char& out, int invalidCode, int tooLongCode) {
    bool found = false;
    long n = LeadingNumber(value, &found);
    // "44" gives a comma by its code and "," gives it directly; "9" is the code 9, a tab, not the
    // digit. "300" and "-5" are refused as codes.
    if (found && n != 0) {
        if (n < 1 || n > 255) return invalidCode;
        out = (char)(unsigned char)n;
        return 0;
    }
    // An empty value passes this test, and its first character is the NUL that stands for none.
    if (std::strlen(value) > 1) return tooLongCode;
    out = value[0];
    return 0;
}

// A written value stays on its line: line breaks become blanks.
std::string OneLine(const char* text) {
    // A break inside a value would start a new line, which a later read could take for an entry of
    // its own. A CR and LF pair gives two blanks.
    std::string s(text);
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

int RaziVarozuSpec::ReturnError(int code, const IniEntry& entry) {
    // Read puts this text behind the code's name: a bad delimiter gives the detail Delimiter=300.
    // Handing the code back lets a caller store the detail and return in one statement.
    SetText(ErrorDetail, 255, (entry.key + "=" + entry.value).c_str());
    return code;
}

int RaziVarozuSpec::Read(const char* path, char* errorText) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // ErrorDetail is not involved here: the text is put together at once in the form ErrorText
        // gives it, the name, a line break and the path.
        if (errorText) SetText(errorText, 255, (std::string("ERR_RAZIVAROZUSPEC_SPECFILE_OPEN\n") + path).c_str());
        return ERR_RAZIVAROZUSPEC_SPECFILE_OPEN;
    }
    return Read(in, errorText, nullptr);
}

int RaziVarozuSpec::Read(std::istream& in, char* errorText, std::ostream* messages) {
    // Cleared first, because Validate_ returns codes without a detail and would otherwise be
    // reported with that of an earlier read. The other members are not reset: an object already in
    // use needs a Clear before it is read again, or a report turned on earlier stays on.
    ErrorDetail[0] = 0;
    if (errorText) errorText[0] = 0;
    int rc = Read_(in, messages);
    if (rc != 0) ErrorText(rc, ErrorDetail, errorText);
    return rc;
}

int RaziVarozuSpec::Read_(std::istream& in, std::ostream* messages) {
    IniFile ini;
    int rc = ini.Read(in, ErrorDetail);
    if (rc != 0) return rc;
    // The File section comes first because RemoveField in a later section is looked up in the
    // field list. Validate_ needs the roles and the report switches and so follows both.
    rc = ReadFileSection(ini);
    if (rc == 0) rc = ReadOtherSections(ini);
    if (rc == 0) rc = Validate_();
    // Listed at the end, once the sections have looked up their keys; earlier, entries still
    // waiting to be read would be shown as ignored.
    if (rc == 0 && messages) ini.ShowUnaccessedEntries(*messages, kIgnoredHeading);
    return rc;
}

int RaziVarozuSpec::ReadFileSection(IniFile& ini) {
    IniSection* file = ini.FindSection("File");
    if (!file) return ERR_RAZIVAROZUSPEC_MISSING_FILESECTION;
    if (IniEntry* e = file->FindEntry("Path")) {
        // Refused and not cut: a shortened path would name another file.
        if (e->value.size() > kReportPathMax) return ReturnError(ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG, *e);
        SetPath(e->value.c_str());
    }
    if (IniEntry* e = file->FindEntry("Delimiter")) {
        int rc = ReadCharacter(e->value.c_str(), Delimiter, ERR_RAZIVAROZUSPEC_INVALID_DELIMITER,
                               ERR_RAZIVAROZUSPEC_DELIMITER_TOOLONG);
        if (rc) return ReturnError(rc, *e);
    }
    if (IniEntry* e = file->FindEntry("Qualifier")) {
        int rc = ReadCharacter(e->value.c_str(), Qualifier, ERR_RAZIVAROZUSPEC_INVALID_QUALIFIER,
                               ERR_RAZIVAROZUSPEC_QUALIFIER_TOOLONG);
        if (rc) return ReturnError(rc, *e);
    }
    if (IniEntry* e = file->FindEntry("FieldNamesOnFirstLine")) FieldNamesOnFirstLine = IsTrue(e->value.c_str());
    if (IniEntry* e = file->FindEntry("Fields")) {
        long count = LeadingNumber(e->value.c_str());
        if (count < 1) return ReturnError(ERR_RAZIVAROZUSPEC_INVALID_NUM_FIELDS, *e);
        // The fields are taken one by one: a count larger than the file
        // describes ends at the first missing key, never in a huge allocation.
        FieldList.clear();
        for (long n = 1; n <= count; ++n) {
            std::string nameKey = "Field" + std::to_string(n) + "Name";
            std::string sizeKey = "Field" + std::to_string(n) + "Size";
            FieldSpec field;
            IniEntry* name = file->FindEntry(nameKey.c_str());
            if (!name) {
                // There is no entry to quote, so the detail is the key that was looked for, for
                // example Field3Name.
                SetText(ErrorDetail, 255, nameKey.c_str());
                return ERR_RAZIVAROZUSPEC_MISSING_FIELD_NAME;
            }
            if (name->value.size() > 50) return ReturnError(ERR_RAZIVAROZUSPEC_FIELDNAME_TOOLONG, *name);
            SetText(field.Name, 50, name->value.c_str());
            IniEntry* size = file->FindEntry(sizeKey.c_str());
            if (!size) {
                SetText(ErrorDetail, 255, sizeKey.c_str());
                return ERR_RAZIVAROZUSPEC_MISSING_FIELD_SIZE;
            }
            long width = LeadingNumber(size->value.c_str());
            if (width < 1) return ReturnError(ERR_RAZIVAROZUSPEC_INVALID_FIELD_SIZE, *size);
            field.Size = (int)width;
            try {
                FieldList.push_back(field);
            } catch (const std::bad_alloc&) {
                return ERR_RAZIVAROZUSPEC_OUTOFMEMORY;
            }
        }
    }
    // Path, delimiter, qualifier and fields must have been read by now. Without a Fields key the
    // list can still be empty and is then filled from the data file, which is why the offsets are
    // computed only afterwards.
    if (FieldNamesOnFirstLine) {
        int rc = GetAndCheckFieldNames(ErrorDetail);
        if (rc) return rc;
    }
    CalculateFieldOffsets();
    // The two arrays run in parallel, so a key and its member must keep the same position. The
    // lookup has to wait until the field list is complete, as a role is given by a field's name or
    // its number.
    int* roles[] = {&BspField, &StateField, &DpidField, &AmendedField};
    const char* keys[] = {"BspField", "StateField", "DpidField", "AmendedField"};
    for (int i = 0; i < 4; ++i)
        if (IniEntry* e = file->FindEntry(keys[i])) {
            int index = LookupField(e->value.c_str());
            if (index < 0) return ReturnError(ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD, *e);
            *roles[i] = index;
        }
    return 0;
}

int RaziVarozuSpec::ReadOtherSections(IniFile& ini) {
    auto text = [](IniSection* s, const char* key, char* member, size_t limit) {
        if (IniEntry* e = s->FindEntry(key)) SetText(member, limit, e->value.c_str());
    };
    auto state = [this](IniSection* s, int& member) {
        if (IniEntry* e = s->FindEntry("State")) {
            int n = StateToNumber(e->value.c_str());
            if (n < 0) return ReturnError(ERR_RAZIVAROZUSPEC_UNKNOWN_STATE, *e);
            member = n;
        }
        return 0;
    };

    if (IniSection* s = ini.FindSection("Output")) {
        // A folder cut short would put the reports elsewhere.
        IniEntry* e = s->FindEntry("OutputDirectory");
        // The text helper would cut the value silently, so the length is tested before it runs.
        if (e && e->value.size() > kReportPathMax) return ReturnError(ERR_RAZIVAROZUSPEC_FILENAME_TOOLONG, *e);
        text(s, "OutputDirectory", OutputDirectory, kReportPathMax);
    }

    if (IniSection* s = ini.FindSection("ManifestReport")) {
        Manifest.ManifestReport = true;
        if (IniEntry* e = s->FindEntry("LettersPerTray")) {
            long n = LeadingNumber(e->value.c_str());
            // Tested before the cast to unsigned, which would turn -1 into a huge count.
            if (n < 1) return ReturnError(ERR_RAZIVAROZUSPEC_INVALID_LETTERS_PER_TRAY, *e);
            Manifest.LettersPerTray = (unsigned int)n;
        }
        // A value without a number gives 0, which leaves weights out.
        if (IniEntry* e = s->FindEntry("WeightOfLetter")) Manifest.WeightOfLetter = std::strtod(e->value.c_str(), nullptr);
        if (int rc = state(s, Manifest.State)) return rc;
        text(s, "CustomerName", Manifest.CustomerName, 50);
        text(s, "JobNumber", Manifest.JobNumber, 30);
    }

    if (IniSection* s = ini.FindSection("MatchingReport")) {
        Matching.MatchingReport = true;
        text(s, "PafVersion", Matching.PafVersion, 40);
        text(s, "ProcessDate", Matching.ProcessDate, 30);
        text(s, "CertifiedDate", Matching.CertifiedDate, 30);
        text(s, "SoftwareName", Matching.SoftwareName, 50);
        text(s, "SoftwareVersion", Matching.SoftwareVersion, 10);
        text(s, "ListProcessor", Matching.ListProcessor, 50);
        text(s, "ListName", Matching.ListName, 50);
        text(s, "ListOwner", Matching.ListOwner, 50);
    }

    if (IniSection* s = ini.FindSection("FileProcessing")) {
        if (IniEntry* e = s->FindEntry("SortByBsp")) FileProcessing.SortByBsp = IsTrue(e->value.c_str());
        if (IniEntry* e = s->FindEntry("SortIntoBdt")) FileProcessing.SortIntoBdt = IsTrue(e->value.c_str());
        if (IniEntry* e = s->FindEntry("SortIntoStates")) FileProcessing.SortIntoStates = IsTrue(e->value.c_str());
        if (IniEntry* e = s->FindEntry("RemoveField")) {
            // The list is built aside and moved into place only when complete, so an unknown field
            // leaves the former list untouched. With the fields Name, DPID and BSP, "Name,3"
            // becomes 0, 2, -1; Write stops at the closing -1.
            std::vector<int> list;
            char** pieces = Split_(e->value.c_str(), ',');
            int rc = 0;
            for (char** p = pieces; *p && rc == 0; ++p) {
                int index = LookupField(*p);
                if (index < 0)
                    rc = ReturnError(ERR_RAZIVAROZUSPEC_UNKNOWN_FIELD, *e);
                else
                    list.push_back(index);
            }
            // The loop ends on the first error instead of returning, so that the array is freed in
            // that case as well.
            FreeArray_(pieces);
            if (rc) return rc;
            list.push_back(-1);
            FileProcessing.RemoveField = std::move(list);
        }
    }

    if (IniSection* s = ini.FindSection("LabelPlanFile")) {
        LabelPlan.LabelPlanFile = true;
        text(s, "LabelPlanName", LabelPlan.LabelPlanName, 50);
        text(s, "CustomerName", LabelPlan.CustomerName, 50);
        text(s, "CustomerPhone", LabelPlan.CustomerPhone, 50);
        text(s, "JobNumber", LabelPlan.JobNumber, 50);
        text(s, "Service", LabelPlan.Service, 50);
        text(s, "MailSize", LabelPlan.MailSize, 50);
        // Only the first character counts; an empty value switches the prefix off.
        if (IniEntry* e = s->FindEntry("Prefix")) LabelPlan.Prefix = e->value.empty() ? 0 : e->value[0];
        if (int rc = state(s, LabelPlan.State)) return rc;
    }
    return 0;
}

int RaziVarozuSpec::Write(const char* path) const {
    // Opening cuts an existing file to nothing, so a failure later on does not leave the former
    // contents in place.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return ERR_RAZIVAROZUSPEC_SPECFILE_OPEN;
    auto line = [&out](const char* key, const std::string& value) { out << key << '=' << value << '\n'; };
    auto boolText = [](bool b) { return std::string(b ? "True" : "False"); };

    out << "[File]\n";
    line("Path", OneLine(Path));
    // Written as a character code, so that a tab or a blank survives on the line: a tab becomes 9.
    // The cast through unsigned char keeps codes above 127 positive. A 0 is left out, and reading
    // then keeps the starting value, none.
    if (Delimiter) line("Delimiter", std::to_string((unsigned)(unsigned char)Delimiter));
    if (Qualifier) line("Qualifier", std::to_string((unsigned)(unsigned char)Qualifier));
    line("FieldNamesOnFirstLine", boolText(FieldNamesOnFirstLine));
    line("Fields", std::to_string(FieldCount()));
    for (int n = 1; n <= FieldCount(); ++n) {
        out << "Field" << n << "Name=" << OneLine(FieldList[n - 1].Name) << '\n';
        out << "Field" << n << "Size=" << FieldList[n - 1].Size << '\n';
    }
    // A role is written by its field's name, not its index. An index outside the list leaves the
    // key out, since an unknown field would be refused on reading.
    const int roles[] = {BspField, StateField, DpidField, AmendedField};
    const char* keys[] = {"BspField", "StateField", "DpidField", "AmendedField"};
    for (int i = 0; i < 4; ++i)
        if (FieldOrNone(roles[i]) >= 0) line(keys[i], OneLine(FieldList[roles[i]].Name));

    out << "[Output]\n";
    line("OutputDirectory", OneLine(OutputDirectory));

    // Reading takes the mere presence of this section as the switch, so it is written only when
    // the report is on.
    if (Manifest.ManifestReport) {
        out << "[ManifestReport]\n";
        line("LettersPerTray", std::to_string(Manifest.LettersPerTray));
        out << "WeightOfLetter=" << Manifest.WeightOfLetter << '\n';
        // State -1 has no name, and an empty State would be refused on reading as unknown, so the
        // key is left out.
        if (NumberToState(Manifest.State)[0]) line("State", NumberToState(Manifest.State));
        line("CustomerName", OneLine(Manifest.CustomerName));
        line("JobNumber", OneLine(Manifest.JobNumber));
    }
    if (Matching.MatchingReport) {
        out << "[MatchingReport]\n";
        line("PafVersion", OneLine(Matching.PafVersion));
        line("ProcessDate", OneLine(Matching.ProcessDate));
        line("CertifiedDate", OneLine(Matching.CertifiedDate));
        line("SoftwareName", OneLine(Matching.SoftwareName));
        line("SoftwareVersion", OneLine(Matching.SoftwareVersion));
        line("ListProcessor", OneLine(Matching.ListProcessor));
        line("ListName", OneLine(Matching.ListName));
        line("ListOwner", OneLine(Matching.ListOwner));
    }
    // This section carries its switches as values, so it is written in every case.
    out << "[FileProcessing]\n";
    line("SortByBsp", boolText(FileProcessing.SortByBsp));
    line("SortIntoBdt", boolText(FileProcessing.SortIntoBdt));
    line("SortIntoStates", boolText(FileProcessing.SortIntoStates));
    if (FileProcessing.RemoveField) {
        std::string names;
        bool first = true;
        for (int index : *FileProcessing.RemoveField) {
            if (index == -1) break;
            if (!first) names += ',';
            first = false;
            if (FieldOrNone(index) >= 0) names += FieldList[index].Name;
        }
        line("RemoveField", OneLine(names.c_str()));
    }
    if (LabelPlan.LabelPlanFile) {
        out << "[LabelPlanFile]\n";
        line("LabelPlanName", OneLine(LabelPlan.LabelPlanName));
        line("CustomerName", OneLine(LabelPlan.CustomerName));
        line("CustomerPhone", OneLine(LabelPlan.CustomerPhone));
        line("JobNumber", OneLine(LabelPlan.JobNumber));
        line("Service", OneLine(LabelPlan.Service));
        line("MailSize", OneLine(LabelPlan.MailSize));
        if (LabelPlan.Prefix) line("Prefix", OneLine(std::string(1, LabelPlan.Prefix).c_str()));
        if (NumberToState(LabelPlan.State)[0]) line("State", NumberToState(LabelPlan.State));
    }
    // Closing flushes the buffered text, so a full disk shows up in fail() before the result is
    // returned.
    out.close();
    // A file that could not be written whole is reported like one that could not be opened.
    return out.fail() ? ERR_RAZIVAROZUSPEC_SPECFILE_OPEN : 0;
}
