// Reading a tormic project file into ProjectSettings.

#include "console/ProjectSettings.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/text/CharSets.h"

namespace {

// Loads a project's INI text into ProjectSettings and answers questions about the result.
// ReadProjectFile drives the work: it settles the layout, turns a flat file into a sectioned one,
// then copies the main section's keys through KeyReader before it walks the numbered report,
// output file and process sections. The order matters, because the text encoding must be known
// before condition values become wide text. A project without process sections takes its processes
// from the keyword file. The path and look-up helpers at the end work on the filled settings and
// change nothing in them.
const char kSection[] = "QZStandardiser";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
    // start and end bound a half-open range. For text made of blanks only, start runs up to end
    // and the result is empty.
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start])) ++start;
    while (end > start && IsBlank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

// The text cut at each separator, every item trimmed of blanks, empty items kept.
std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        items.push_back(Trimmed(text.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        // The last item is pushed before this test, so the result always has at least one item: ""
        // gives one empty item and "a,,b" gives three. Callers rely on this when they use items[0]
        // unchecked.
        if (at == std::string::npos) return items;
        start = at + 1;
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is not itself searched again.
    // from must not be empty, or the loop would find a match at every position and not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Readers of the key table's value kinds; a missing key gives the default.
class KeyReader {
  public:
    explicit KeyReader(const IniSection& section) : s(section) {}

    bool Has(const char* key) const { return s.HasEntry(std::string(key)); }
    void Text(const char* key, std::string& out, const char* def = "") const {
        out = s.GetString(std::string(key), std::string(def));
    }
    void Flag(const char* key, bool& out, bool def = false) const { out = s.GetBool(std::string(key), def); }
    void Integer(const char* key, int& out, int def = 0) const {
        // The default serves both a missing key and a value that does not start with a number;
        // "12abc" still gives 12.
        out = Has(key) ? ProjectDecimalInt(s.GetString(std::string(key)), def) : def;
    }
    void Number(const char* key, double& out) const { out = s.GetDouble(std::string(key), 0.0); }
    void List(const char* key, std::vector<std::string>& out) const {
        std::string value = s.GetString(std::string(key));
        // An empty value has to be caught here, since SplitTrimmed would turn it into a list of
        // one empty item.
        out = value.empty() ? std::vector<std::string>() : SplitTrimmed(value, ',');
    }
    void IntegerList(const char* key, std::vector<int>& out) const {
        std::vector<std::string> items;
        List(key, items);
        out.clear();
        // An item that is no number becomes 0 instead of being dropped, so positions stay in step
        // with the list of names: "10,,x" gives 10, 0, 0.
        for (const std::string& item : items) out.push_back(ProjectDecimalInt(item, 0));
    }
    void Encoding(const char* key, int& out) const {
        // The position in this table is the stored value, so the order must match ProjectEncoding.
        // Case is ignored: "ucs2le" gives 3. A missing or unknown name leaves 0, the ANSI value.
        static const char* const names[] = {"ANSI", "UTF8", "UTF8BOM", "UCS2LE", "UCS2BE"};
        std::string value = s.GetString(std::string(key));
        out = 0;
        for (int i = 0; i < 5; ++i)
            if (strcasecmp(value.c_str(), names[i]) == 0) out = i;
    }
    // A sealed key replaces the plain one only when it is present.
    void Sealed(const char* key, std::string& out, std::string (*unseal)(const std::string&)) const {
        // Call this after Text for the same member. Text assigns even when its key is missing, so
        // in the other order it would wipe out the unsealed value.
        if (Has(key)) out = unseal(s.GetString(std::string(key)));
    }

  private:
    // Held by reference: the section must outlive the reader.
    const IniSection& s;
};

// The flat layout's delimiter keys hold the character itself: its code as a
// signed byte, 0 for an empty value.
void CharacterToCode(IniSection& section, const char* key) {
    if (!section.HasEntry(std::string(key))) return;
    std::string value = section.GetString(std::string(key));
    // Only the first byte counts. A comma becomes "44" and a tab "9", while a byte above 127 turns
    // negative, 0xA7 giving "-89". The text is stored back so that the Integer reads of the key
    // table work for both layouts.
    int code = value.empty() ? 0 : static_cast<int>(static_cast<signed char>(value[0]));
    section.SetString(std::string(key), std::to_string(code));
}

// Turns a file read in the flat layout into the sectioned one.
void ConvertFlatLayout(IniFile& ini) {
    // Keys read before any section sit in a section with an empty name. Giving it the main
    // section's name lets the rest of the reader find them as in a sectioned file.
    if (IniSection* unnamed = ini.FindSection(std::string())) unnamed->SetName(std::string(kSection));
    IniSection* section = ini.AddSection(std::string(kSection));
    CharacterToCode(*section, "OutputTextDelimiter");
    CharacterToCode(*section, "OutputTextQualifier");
    if (section->HasEntry(std::string("ViewFilter"))) {
        // Repeated ViewFilter keys arrive here as one value with a line break between them. They
        // are spread over ViewFilter1, ViewFilter2 and so on, and the gathered key itself stays in
        // place.
        std::vector<std::string> pieces = SplitTrimmed(section->GetString(std::string("ViewFilter")), '\n');
        for (size_t i = 0; i < pieces.size(); ++i)
            section->SetString("ViewFilter" + std::to_string(i + 1), pieces[i]);
    }
}

void ReadKeyTable(ProjectSettings& p, const KeyReader& k) {
    k.Text("InputTextFile", p.InputTextFile);
    k.Flag("InputTextFileRelative", p.InputTextFileRelative);
    k.Integer("InputDelimiter", p.InputDelimiter);
    k.Integer("InputQualifier", p.InputQualifier);
    k.List("InputFields", p.InputFields);
    k.IntegerList("InputSizes", p.InputSizes);
    k.Flag("InputNamesFirst", p.InputNamesFirst);
    k.Encoding("InputEncoding", p.InputEncoding);
    k.Text("InputProvider", p.InputProvider);
    k.Text("InputProvString", p.InputProvString);
    k.Text("InputServer", p.InputServer);
    k.Text("InputDatabase", p.InputDatabase);
    k.Text("InputSource", p.InputSource);
    k.Text("InputCommand", p.InputCommand);
    k.Text("InputUser", p.InputUser);
    k.Text("InputPassword", p.InputPassword);
    // Overrides the plain password read just above, so the two lines must keep this order.
    k.Sealed("InputPwd", p.InputPassword, UnsealDatabaseText);
    k.Integer("InputOptions", p.InputOptions);
    k.Integer("InputCacheSize", p.InputCacheSize);
    k.Integer("InputCommandTimeout", p.InputCommandTimeout);
    k.Text("InputNameQuotes", p.InputNameQuotes);
    k.Text("InputServerType", p.InputServerType);
    k.Text("InputCharset", p.InputCharset);
    k.Flag("OutputToInput", p.OutputToInput);
    k.Text("OutputProvider", p.OutputProvider);
    k.Text("OutputProvString", p.OutputProvString);
    k.Text("OutputServer", p.OutputServer);
    k.Text("OutputDatabase", p.OutputDatabase);
    k.Text("OutputUser", p.OutputUser);
    k.Text("OutputPassword", p.OutputPassword);
    k.Sealed("OutputPwd", p.OutputPassword, UnsealDatabaseText);
    k.Text("OutputSource", p.OutputSource);
    k.Integer("OutputOptions", p.OutputOptions);
    k.Integer("OutputCommandTimeout", p.OutputCommandTimeout);
    k.Flag("OutUpdate", p.OutUpdate);
    k.Text("OutUpdateByFields", p.OutUpdateByFields);
    k.Text("OutputNameQuotes", p.OutputNameQuotes);
    // A single quote stands in only when the key is missing.
    k.Text("OutputValueQuotes", p.OutputValueQuotes, "'");
    k.Text("OutputServerType", p.OutputServerType);
    k.Text("OutputCharset", p.OutputCharset);
    // On by default here, although the member itself starts as false; a project without a main
    // section never gets to this line.
    k.Flag("OutputPrependN", p.OutputPrependN, true);
    k.Flag("OuputStoredProc", p.OuputStoredProc);
    k.List("OutputStoredProcParamNames", p.OutputStoredProcParamNames);
    k.IntegerList("OutputStoredProcParamTypes", p.OutputStoredProcParamTypes);
    k.IntegerList("OutputStoredProcParamSizes", p.OutputStoredProcParamSizes);
    k.List("OutputStoredProcParamValues", p.OutputStoredProcParamValues);
    k.Text("OutputTextFile", p.OutputTextFile);
    k.Flag("OutputTextFileRelative", p.OutputTextFileRelative);
    k.Integer("OutputTextDelimiter", p.OutputTextDelimiter);
    k.Integer("OutputTextQualifier", p.OutputTextQualifier);
    k.Flag("OutputNamesFirst", p.OutputNamesFirst);
    k.Flag("OutputAppend", p.OutputAppend);
    k.Encoding("OutputEncoding", p.OutputEncoding);
}

void ReadReportKeys(ProjectSettings& p, const KeyReader& k, const IniSection& section) {
    k.Flag("ReportAuManifest", p.ReportAuManifest);
    k.Integer("ReportAuLettersPerTray", p.ReportAuLettersPerTray);
    k.Number("ReportAuWeightOfLetter", p.ReportAuWeightOfLetter);
    k.Text("ReportAuState", p.ReportAuState);
    k.Text("ReportAuCustomerName", p.ReportAuCustomerName);
    k.Text("ReportAuJobNumber", p.ReportAuJobNumber);
    k.Flag("ReportAuSummary", p.ReportAuSummary);
    k.Text("ReportAuListProcessor", p.ReportAuListProcessor);
    k.Text("ReportAuListName", p.ReportAuListName);
    k.Text("ReportAuListOwner", p.ReportAuListOwner);
    k.Flag("ReportAuSortByBsp", p.ReportAuSortByBsp);
    k.Flag("ReportAuSortIntoBdt", p.ReportAuSortIntoBdt);
    k.Flag("ReportAuSortIntoStates", p.ReportAuSortIntoStates);
    k.Flag("ReportAuAutoCreate", p.ReportAuAutoCreate);
    k.Text("ReportAuPafVersion", p.ReportAuPafVersion);
    k.Text("ReportAuProcessDate", p.ReportAuProcessDate);
    k.Text("ReportAuCertifiedDate", p.ReportAuCertifiedDate);
    k.Text("ReportAuSoftwareVersion", p.ReportAuSoftwareVersion);
    k.Text("MervishCustomerName", p.MervishCustomerName);
    k.Text("MervishCustomerNZP", p.MervishCustomerNZP);
    k.Text("MervishOutputPath", p.MervishOutputPath);
    for (int n = 1;; ++n) {
        std::string line = section.GetString("MervishCustomerAddress" + std::to_string(n));
        if (line.empty()) break;
        p.MervishCustomerAddress.push_back(line);
    }
    std::vector<std::string> fields;
    k.List("SortByFields", fields);
    for (const std::string& f : fields)
        if (!f.empty()) p.SortByFields.push_back(f);
    p.SortByOptions = SplitTrimmed(section.GetString(std::string("SortByOptions")), ',');
    k.Flag("SortNullsLast", p.SortNullsLast);
    k.Flag("SortAuto", p.SortAuto);
    k.Integer("ViewFileNumber", p.ViewFileNumber);
}

// The SOAP rows: the default server, the time-out and batch size, the URL check.
int ReadSoapKeys(ProjectSettings& p, const KeyReader& k) {
    k.Text("SoapServerUrl", p.SoapServerUrl);
    k.Text("SoapServerUserId", p.SoapServerUserId);
    k.Text("SoapServerPassword", p.SoapServerPassword);
    k.Sealed("SoapServerPwd", p.SoapServerPassword, UnsealSoapText);
    bool useDefault = false;
    k.Flag("SoapServerUseDefault", useDefault);
    if (useDefault) {
        // Runs after the project's own server keys have been read. The test that follows looks at
        // the URL as it stands after the call, and one that is still empty fails the whole read.
        ReadDefaultSoapServer(p);
        if (p.SoapServerUrl.empty()) {
            fprintf(stderr, "Error. Default SOAP server not set.\n");
            return ERR_PROJECT_DEFAULT_SOAP;
        }
    }
    // Assigned whether or not the default server was used, so the time-out and batch size come
    // from the project file, or are 0 when it has no such key.
    k.Integer("SoapTimeout", p.SoapTimeout);
    k.Integer("SoapBatchSize", p.SoapBatchSize);
    // A plain-HTTP URL is kept as host, port and path; an https URL is kept
    // whole, and the client verifies the server over TLS.
    if (p.SoapServerUrl.compare(0, 7, "http://") == 0) p.SoapServerUrl.erase(0, 7);
    return 0;
}

// Fills spec from one section. n serves only the error message. After a failure spec may be partly
// filled, and ReadProjectFile returns without storing it.
int ReadOutputFile(const ProjectSettings& p, const IniSection& section, int n, OutputFileSpec& spec) {
    spec.name = section.GetString(std::string("Name"));
    for (int m = 1;; ++m) {
        std::string value = Trimmed(section.GetString("Field" + std::to_string(m)));
        if (value.empty()) break;
        std::vector<std::string> items = SplitTrimmed(value, ',');
        OutputFieldSpec field;
        // The first item names the column and the rest are its sources. "Full,First,Last" gives
        // column Full built from First and Last, while "Suburb" alone is both the column and its
        // own source.
        field.name = items[0];
        if (items.size() == 1)
            field.sources.push_back(items[0]);
        else
            field.sources.assign(items.begin() + 1, items.end());
        spec.fields.push_back(std::move(field));
    }
    std::string condition = section.GetString(std::string("Condition"));
    if (!condition.empty()) {
        // A Condition text takes precedence; the three separate condition keys are looked at only
        // when it is empty.
        int code = ParseOutputCondition(p, condition, spec);
        if (code) return code;
    } else {
        spec.conditionField = section.GetString(std::string("ConditionField"));
        spec.conditionValue = ProjectTextToWide(p, section.GetString(std::string("ConditionValue")));
        std::string op = section.GetString(std::string("ConditionOperator"));
        if (op == "=") {
            spec.conditionOperator = 0;
        } else if (op == "<>") {
            spec.conditionOperator = 1;
        } else if (op.empty()) {
            // A missing operator is accepted only when no field is named either, which means the
            // output file has no condition.
            if (!spec.conditionField.empty()) {
                fprintf(stderr, "Missing ConditionOperator for output file %d\n", n);
                return ERR_PROJECT_CONDITION;
            }
        } else {
            fprintf(stderr, "Invalid ConditionOperator: %s\n", op.c_str());
            return ERR_PROJECT_CONDITION;
        }
    }
    // The position cannot be looked up yet, because the processes are read after the output files.
    spec.conditionFieldIndex = -1;
    spec.recordsPerInput = 0;
    return 0;
}

ProcessSpec ReadProcess(const IniSection& section) {
    ProcessSpec process;
    process.name = section.GetString(std::string("Name"));
    // An empty name stays empty, which marks a process without grammar. Otherwise "au\Address"
    // ends up as "au/Address.grm".
    if (!process.name.empty()) process.name += ".grm";
    for (char& c : process.name)
        if (c == '\\') c = '/';
    KeyReader k(section);
    int delimiter = 0, replace = 0;
    k.Integer("InputDelimiter", delimiter);
    // Keeps the low byte, so a code written as signed and one written as unsigned give the same
    // character: -89 and 167 both become 0xA7.
    process.inputDelimiter = static_cast<char>(delimiter & 0xFF);
    for (int m = 1;; ++m) {
        std::string key = "InputField" + std::to_string(m);
        // Only a missing key ends the list. A key with an empty value still adds a field, so later
        // fields keep their positions.
        if (!section.HasEntry(key)) break;
        std::string value = section.GetString(key);
        ProcessInputField field;
        size_t comma = value.find(',');
        // Without a comma, substr takes the whole value and the size stays 0. The name is not
        // trimmed.
        field.name = value.substr(0, comma);
        if (comma != std::string::npos) field.size = ProjectDecimalInt(value.substr(comma + 1), 0);
        // A comma inside the name is written as {comma}, since a plain one starts the size. It
        // must be put back after the split: "a{comma}b,10" gives the name "a,b" and size 10.
        ReplaceAll(field.name, "{comma}", ",");
        process.inputFields.push_back(std::move(field));
    }
    for (int m = 1;; ++m) {
        std::string key = "OutputField" + std::to_string(m);
        if (!section.HasEntry(key)) break;
        std::vector<std::string> items = SplitTrimmed(section.GetString(key), ',');
        // An entry with fewer than three items is passed over without ending the numbering. Items
        // after the third are ignored.
        if (items.size() < 3) continue;
        ProcessOutputField field;
        field.name = items[0];
        field.size = ProjectDecimalInt(items[1], 0);
        field.originalName = items[2];
        ReplaceAll(field.originalName, "{comma}", ",");
        field.index = -1;
        process.outputFields.push_back(std::move(field));
    }
    k.Integer("ReplaceNewlineWith", replace);
    process.replaceNewlineWith = static_cast<char>(replace & 0xFF);
    process.pad = false;
    return process;
}

}  // namespace

int ProjectDecimalInt(const std::string& text, int def) {
    const char* start = text.c_str();
    char* end = nullptr;
    long value = strtol(start, &end, 10);
    // strtol leaves end at start when it finds no digits, which tells "no number" apart from a
    // real 0. Base 10 means "010" is ten, not eight.
    if (end == start) return def;
    // strtol holds an overflowing number to the range of long; these two tests narrow it to int
    // where long is wider, so a huge value does not wrap round in the cast.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int ParseOutputCondition(const ProjectSettings& project, const std::string& text, OutputFileSpec& spec) {
    std::string trimmed = Trimmed(text);
    // The condition is cleared before any check, so an empty or malformed text leaves the spec
    // without one and not with an earlier one.
    spec.conditionField.clear();
    spec.conditionValue.clear();
    spec.conditionOperator = 0;
    if (trimmed.empty()) return 0;
    // The field name runs to the first white space or punctuation character, and an underscore
    // counts as punctuation. The casts to unsigned char are needed because isspace and ispunct are
    // undefined for negative values.
    size_t at = 0;
    while (at < trimmed.size() && !isspace(static_cast<unsigned char>(trimmed[at])) &&
           !ispunct(static_cast<unsigned char>(trimmed[at])))
        ++at;
    if (at == 0) {
        fprintf(stderr, "Invalid condition: %s\n", trimmed.c_str());
        return ERR_PROJECT_CONDITION;
    }
    std::string field = trimmed.substr(0, at);
    while (at < trimmed.size() && IsBlank(trimmed[at])) ++at;
    int op;
    // at may equal the length here, when nothing follows the name. compare accepts that position
    // and matches neither operator, so the text is reported as invalid.
    if (trimmed.compare(at, 2, "<>") == 0) {
        op = 1;
        at += 2;
    } else if (trimmed.compare(at, 1, "=") == 0) {
        op = 0;
        at += 1;
    } else {
        fprintf(stderr, "Invalid condition operator: %s\n", trimmed.c_str() + at);
        return ERR_PROJECT_CONDITION;
    }
    while (at < trimmed.size() && IsBlank(trimmed[at])) ++at;
    // One pair of quotes around the whole value is removed, which lets a value keep blanks at its
    // ends. With a further quote inside, or a single quote character alone, the text stays as it
    // is. An empty rest is a valid value.
    std::string rest = trimmed.substr(at);
    if (rest.size() > 1 && rest[0] == '"' && rest.find('"', 1) == rest.size() - 1)
        rest = rest.substr(1, rest.size() - 2);
    spec.conditionField = field;
    spec.conditionOperator = op;
    spec.conditionValue = ProjectTextToWide(project, rest);
    return 0;
}

int ReadProjectFile(ProjectSettings& p, const std::string& path) {
    std::string file = path;
    size_t slash = file.rfind('/');
    size_t dot = file.rfind('.');
    // A dot before the last slash belongs to a directory: "jobs.v2/run" becomes "jobs.v2/run.ist",
    // while "run.txt" is left alone.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) file += ".ist";
    p.projectPath = file;

    std::string error;
    p.projectIni.Clear();
    int code = p.projectIni.Read(file.c_str(), &error);
    // The strict read comes first, and this one code is the sign of the flat layout. Any other
    // failure is reported without a second try.
    if (code == ERR_INIFILE_LINE_OUTOF_SECTION) {
        // The flat layout: keys before any section, values kept as written,
        // repeated keys gathered into one value.
        p.projectIni.Clear();
        p.projectIni.AllowLinesOutsideSections = true;
        // Blanks must survive the read, because a delimiter key may hold a tab or a space as its
        // value.
        p.projectIni.TrimBlanks = false;
        p.projectIni.AppendDuplicateKeys = true;
        error.clear();
        code = p.projectIni.Read(file.c_str(), &error);
        if (code == 0) ConvertFlatLayout(p.projectIni);
    }
    if (code) {
        fprintf(stderr, "%s\n", error.c_str());
        return code;
    }

    IniSection* section = p.projectIni.FindSection(std::string(kSection));
    // A file without the main section counts as read: the settings keep their defaults, and
    // neither the numbered sections nor the keyword file is looked at.
    if (!section) return 0;
    KeyReader k(*section);
    std::string charSet;
    k.Text("CharSet", charSet);
    // Must be set before the output files are read, since ProjectTextToWide uses it for their
    // condition values.
    p.projectUtf8 = p.projectIni.HasByteOrderMark() || strcasecmp(charSet.c_str(), "UTF8") == 0;

    ReadKeyTable(p, k);
    code = ReadSoapKeys(p, k);
    if (code) return code;
    ReadReportKeys(p, k, *section);

    // Numbered sections run from 1 without gaps: ReportSpec3 is not reached when ReportSpec2 is
    // missing. The output file and process loops below follow the same rule.
    for (int n = 1;; ++n) {
        IniSection* spec = p.projectIni.FindSection("ReportSpec" + std::to_string(n));
        if (!spec) break;
        CustomReportSpec report;
        report.name = spec->GetString(std::string("ReportName"));
        report.fieldNames = spec->GetString(std::string("FieldNames"));
        report.fieldOrder = spec->GetString(std::string("FieldOrder"));
        report.exportFile = spec->GetString(std::string("ExportFile"));
        p.customReports.push_back(std::move(report));
    }

    if (!p.SoapServerUrl.empty()) ReadSoapClientSettings(p);

    for (int n = 1;; ++n) {
        IniSection* out = p.projectIni.FindSection("OutputFile" + std::to_string(n));
        if (!out) break;
        OutputFileSpec spec;
        code = ReadOutputFile(p, *out, n, spec);
        if (code) return code;
        p.outputFiles.push_back(std::move(spec));
    }

    for (int n = 1;; ++n) {
        IniSection* process = p.projectIni.FindSection("Process" + std::to_string(n));
        if (!process) break;
        p.processes.push_back(ReadProcess(*process));
        // A single process section is enough to keep the keyword file out, even if it lists no
        // fields.
        p.processesFromProject = true;
    }

    // For "run.ist" this reads "run.sta", and a failure there becomes the result of the whole
    // read.
    if (!p.processesFromProject) return ReadKeywordFile(p.projectPath.RemoveExtension().String() + ".sta", p);
    return 0;
}

SoapServerSettings ProjectSoapServer(const ProjectSettings& p, const std::string& url) {
    SoapServerSettings s;
    s.url = url.empty() ? p.SoapServerUrl : url;
    // The project holds a plain-HTTP server as host, port and path.
    if (!s.url.empty() && s.url.find("://") == std::string::npos) s.url.insert(0, "http://");
    s.userId = p.SoapServerUserId;
    s.password = p.SoapServerPassword;
    s.proxyHost = p.SoapProxyHost;
    s.proxyPort = p.SoapProxyPort;
    s.proxyUser = p.SoapProxyUser;
    s.proxyPassword = p.SoapProxyPwd;
    s.timeout = p.SoapTimeout;
    s.ignoreCertificateErrors = p.IgnoreCertificateErrors;
    s.ignoreCertificateErrorsOption = false;
    return s;
}

namespace {

// Backslashes become "/"; a path declared relative gets the project file's
// directory in front.
std::string ProjectFilePath(const ProjectSettings& p, const std::string& path, bool relative) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    // An empty path stays empty, so a file that is not set does not turn into the project's
    // directory. With the project at "/jobs/run.ist", a relative "out\a.csv" gives
    // "/jobs/out/a.csv". If the project path has no slash, the path is left as it is.
    if (relative && !out.empty()) {
        const std::string& project = p.projectPath.String();
        size_t slash = project.rfind('/');
        if (slash != std::string::npos) out = project.substr(0, slash + 1) + out;
    }
    return out;
}

}  // namespace

std::string OutputFilePath(const ProjectSettings& p, const std::string& path) {
    // The one OutputTextFileRelative flag applies to whatever path is passed in, not only to
    // OutputTextFile.
    return ProjectFilePath(p, path, p.OutputTextFileRelative);
}

std::string InputTextFilePath(const ProjectSettings& p) {
    return ProjectFilePath(p, p.InputTextFile, p.InputTextFileRelative);
}

std::string OutputTextFilePath(const ProjectSettings& p) { return OutputFilePath(p, p.OutputTextFile); }

std::wstring ProjectTextToWide(const ProjectSettings& p, const std::string& text) {
    std::wstring out;
    if (p.projectUtf8 && ReadUtf8String(out, text.c_str())) return out;
    // Reached also when a UTF-8 project holds text that does not decode; whatever out received by
    // then is dropped.
    return AnsiToWide(text.data(), static_cast<unsigned long>(text.size()));
}

int OutputFieldIndex(const ProjectSettings& p, const std::string& name) {
    int position = 0;
    for (const ProcessSpec& process : p.processes)
        for (const ProcessOutputField& field : process.outputFields) {
            if (field.name == name) return position;
            // Counts on across process borders: with three output fields in process 0, the second
            // one of process 1 has position 4. When a name occurs twice, the earlier one wins.
            ++position;
        }
    return -1;
}

unsigned OutputFieldCount(const ProjectSettings& p) {
    unsigned count = 0;
    // Covers the same fields as OutputFieldIndex, so a position found there is always below this
    // count.
    for (const ProcessSpec& process : p.processes) count += static_cast<unsigned>(process.outputFields.size());
    return count;
}

std::string FindOutputColumn(const ProjectSettings& p, const std::string& originalName) {
    // Starts at 1 because process 0 only passes its input through and has no grammar fields to
    // match. With no process or just one, the result is "".
    for (size_t i = 1; i < p.processes.size(); ++i)
        for (const ProcessOutputField& field : p.processes[i].outputFields)
            if (strcasecmp(field.originalName.c_str(), originalName.c_str()) == 0) return field.name;
    return "";
}
