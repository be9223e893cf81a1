// Standardising an uploaded file into Output.txt.

#include "service/varnel/VarnelStandardise.h"

#include <strings.h>

#include "common/files/TextFileReader.h"
#include "common/text/CharSets.h"
#include "service/batch/StanGrammar.h"
#include "service/varnel/VarnelFiles.h"

namespace {

const char* const kOutputNames[] = {"address1", "address2", "address3", "locality", "state",
                                    "postCode", "bsp",      "barcode37", "flagString"};
constexpr size_t kOutputCount = sizeof kOutputNames / sizeof kOutputNames[0];

// A field name of the input as text, by the input's own encoding.
// A byte-order mark that discovery left on the first name is dropped.
std::wstring NameText(const std::string& name, int encoding) {
    if (encoding == kTextUtf8 || encoding == kTextUtf8Bom)
        return Utf8ToWide(name.compare(0, 3, "\xEF\xBB\xBF") == 0 ? name.substr(3) : name);
    return AnsiToWide(name);
}

// Writes fields as one line in the input's delimiter, qualifier and encoding.
class LineWriter {
  public:
    LineWriter(FILE* file, const FileFormat& format) : file(file), encoding(format.Encoding()) {
        delimiter = CharAnsiToWide(static_cast<unsigned char>(format.Delimiter()));
        qualifier = format.Qualifier() ? CharAnsiToWide(static_cast<unsigned char>(format.Qualifier())) : 0;
        replacement = delimiter == L' ' ? L'_' : L' ';
    }
    void Add(const std::wstring& value) {
        if (!first) line += delimiter;
        first = false;
        if (qualifier) {
            line += QuoteField(value, qualifier, false);
            return;
        }
        for (wchar_t c : value)
            line += (c == delimiter || c == L'\n' || c == L'\r') ? replacement : c;
    }
    void End() {
        line += L'\n';
        WriteTextLine(file, line, encoding);
        line.clear();
        first = true;
    }

  private:
    FILE* file;
    int encoding;
    wchar_t delimiter, qualifier, replacement;
    std::wstring line;
    bool first = true;
};

}  // namespace

bool IsInListNoCase(const std::string& text, const std::vector<std::string>& list) {
    for (const std::string& item : list)
        if (strcasecmp(item.c_str(), text.c_str()) == 0) return true;
    return false;
}

std::wstring QuoteField(const std::wstring& value, wchar_t qualifier, bool always) {
    if (!qualifier) return value;
    if (value.empty() && !always) return value;
    std::wstring out(1, qualifier);
    for (wchar_t c : value) {
        out += c;
        if (c == qualifier) out += c;
    }
    out += qualifier;
    return out;
}

int StandardiseVarnelFile(const DiscoveredFileFormat& input, FileFormat& output, std::string& error, int& records,
                          StanLibWrapper* stanLib) {
    records = 0;
    TextFileReader reader;
    reader.encoding = input.Encoding();
    reader.delimiter = input.Delimiter();
    reader.qualifier = input.Qualifier();
    reader.fieldNamesOnFirstLine = input.HasHeader();

    std::vector<size_t> addressIndexes, keptIndexes;
    const std::vector<std::string>& names = input.FieldNames();
    for (size_t i = 0; i < names.size(); ++i)
        (IsInListNoCase(names[i], input.AddressFields()) ? addressIndexes : keptIndexes).push_back(i);

    const std::string& inputPath = input.Path();
    size_t cut = inputPath.find_last_of("/\\:");
    std::string directory = cut == std::string::npos ? "" : inputPath.substr(0, cut + 1);
    std::string inputName = cut == std::string::npos ? inputPath : inputPath.substr(cut + 1);
    std::string outputPath = directory + (inputName == "Output.txt" ? "Output_.txt" : "Output.txt");

    StanGrammar grammar(stanLib);
    if (int code = grammar.Open(kVarnelGrammar)) {
        error = StanErrorTextOf(code, stanLib);
        return code;
    }
    size_t grammarIndex[kOutputCount];
    int grammarSize[kOutputCount];
    for (size_t n = 0; n < kOutputCount; ++n) {
        const std::vector<std::string>& fields = grammar.FieldNames();
        size_t i = 0;
        while (i < fields.size() && strcasecmp(fields[i].c_str(), kOutputNames[n]) != 0) ++i;
        if (i == fields.size()) {
            error = std::string("Output field '") + kOutputNames[n] + "' not found in grammar '" + kVarnelGrammar + "'";
            return ERR_VARNEL_FIELD_NOT_IN_GRAMMAR;
        }
        grammarIndex[n] = i;
        grammarSize[n] = i < grammar.FieldSizes().size() ? grammar.FieldSizes()[i] : 0;
    }

    std::vector<std::wstring> headerFields, fields, standardised;
    if (int code = reader.Open(inputPath.c_str(), headerFields)) return code;
    FILE* file = CreateNewFile(outputPath, "w");
    if (!file) return ERR_VARNEL_CREATE_OUTPUT;
    WriteByteOrderMark(file, input.Encoding());
    LineWriter writer(file, input);
    for (size_t i : keptIndexes) writer.Add(NameText(names[i], input.Encoding()));
    for (const char* name : kOutputNames) writer.Add(L"QZ_" + AnsiToWide(name));
    writer.End();

    std::wstring address;
    while (reader.ReadRecord(fields)) {
        address.clear();
        for (size_t k = 0; k < addressIndexes.size(); ++k) {
            size_t i = addressIndexes[k];
            if (i >= fields.size()) continue;
            if (k > 0) address += L' ';
            address += fields[i];
        }
        if (int code = grammar.Standardise(address.c_str(), standardised)) {
            error = StanErrorTextOf(code, stanLib);
            fclose(file);
            return code;
        }
        for (size_t i : keptIndexes) writer.Add(i < fields.size() ? fields[i] : std::wstring());
        for (size_t n = 0; n < kOutputCount; ++n)
            writer.Add(grammarIndex[n] < standardised.size() ? standardised[grammarIndex[n]] : std::wstring());
        writer.End();
        ++records;
    }
    reader.Close();
    bool written = !ferror(file);
    if (fclose(file) != 0 || !written) return ERR_VARNEL_CREATE_OUTPUT;
    grammar.Close();

    output = FileFormat();
    output.path = outputPath;
    output.encoding = input.Encoding();
    output.delimiter = input.Delimiter();
    output.qualifier = input.Qualifier();
    output.hasHeader = 1;
    for (size_t i : keptIndexes) {
        const std::string& name = names[i];
        bool utf8 = input.Encoding() == kTextUtf8 || input.Encoding() == kTextUtf8Bom;
        output.fieldNames.push_back(utf8 && name.compare(0, 3, "\xEF\xBB\xBF") == 0 ? name.substr(3) : name);
        output.fieldSizes.push_back(i < input.FieldSizes().size() ? input.FieldSizes()[i] : 0);
    }
    for (size_t n = 0; n < kOutputCount; ++n) {
        output.fieldNames.push_back(std::string("QZ_") + kOutputNames[n]);
        output.fieldSizes.push_back(grammarSize[n]);
    }
    return 0;
}
