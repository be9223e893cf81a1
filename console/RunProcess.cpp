// The process chain of a project run.

#include "console/RunProcess.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <thread>

#include "common/text/CharSets.h"
#include "common/text/DelimitedSplit.h"
#include "console/RunInput.h"
#include "console/SoapClient.h"
#include "console/Tormic.h"

QZMutex gErrorCountMutex(QZMUTEX_DEFER);
int gSoaProcessedCount = 0, gSoaValidUniqueCount = 0, gSoaValidBaseCount = 0;

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
    return LowerWide(Utf8ToWide(a)) == LowerWide(Utf8ToWide(b));
}

std::wstring FormattedNow(const std::string& format) {
    struct tm now = CurrentLocalTime();
    char text[128];
    size_t n = strftime(text, sizeof text, format.c_str(), &now);
    if (n == 0) return std::wstring();
    std::wstring out;
    for (size_t i = 0; i < n; ++i) out += CharAnsiToWide(static_cast<unsigned char>(text[i]));
    return out;
}


void CountValidFlag(const std::wstring& flag) {
    bool locked = gErrorCountMutex.IsInitialised();
    if (locked) gErrorCountMutex.Lock();
    if (flag == L"VALID_U") {
        ++gSoaValidUniqueCount;
        ++gSoaProcessedCount;
    } else if (flag == L"VALID_B") {
        ++gSoaValidBaseCount;
        ++gSoaProcessedCount;
    } else if (flag == L"INVALID") {
        ++gSoaProcessedCount;
    }
    if (locked) gErrorCountMutex.Unlock();
}

}  // namespace

struct tm CurrentLocalTime() {
    time_t now = time(nullptr);
    struct tm out {};
    localtime_r(&now, &out);
    return out;
}

std::string DateFormatToStrftime(const std::string& format) {
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        size_t run = 0;
        while (i + run < format.size() && format[i + run] == c) ++run;
        if (c == 'd' || c == 'm') {
            size_t take = run > 4 ? 4 : run;
            static const char* const kDay[] = {"", "%#d", "%d", "%a", "%A"};
            static const char* const kMonth[] = {"", "%#m", "%m", "%b", "%B"};
            out += (c == 'd' ? kDay : kMonth)[take];
            i += take;
        } else if (c == 'y' && run >= 4) {
            out += "%Y";
            i += 4;
        } else if (c == 'y' && run >= 2) {
            out += "%y";
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    // strftime of the C library knows no "#" flag: one digit prints as two.
    std::string result;
    for (size_t k = 0; k < out.size(); ++k) {
        if (out[k] == '%' && k + 1 < out.size() && out[k + 1] == '#') {
            result += '%';
            ++k;
            continue;
        }
        result += out[k];
    }
    return result;
}

void ReplaceNewlines(std::wstring& text, size_t start, wchar_t replacement) {
    std::wstring out = text.substr(0, start < text.size() ? start : text.size());
    for (size_t i = out.size(); i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
        out += (c == L'\n' || c == L'\r') ? replacement : c;
    }
    text.swap(out);
}

int MapInputFields(const ProjectSettings& project, const std::vector<std::string>& inputNames,
                   ProcessLayouts& layouts, std::string& error) {
    if (layouts.layouts.size() < project.processes.size()) layouts.layouts.resize(project.processes.size());
    std::vector<std::wstring> inputs, earlier;
    for (const std::string& name : inputNames) inputs.push_back(LowerWide(ProjectTextToWide(project, name)));
    for (size_t p = 0; p < project.processes.size(); ++p) {
        const ProcessSpec& process = project.processes[p];
        std::vector<FieldSpec>& specs = layouts.layouts[p].fieldSpecs;
        specs.assign(process.inputFields.size(), FieldSpec());
        for (size_t k = 0; k < process.inputFields.size(); ++k) {
            const std::string& name = process.inputFields[k].name;
            FieldSpec& spec = specs[k];
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                spec.type = 4;
                spec.value = name.substr(1, name.size() - 2);
            } else if (name.rfind("*AutoNum", 0) == 0) {
                spec.type = 3;
                spec.number = ProjectDecimalInt(name.substr(8), 0);
            } else if (name.rfind("*Date", 0) == 0) {
                spec.type = 5;
                spec.value = DateFormatToStrftime(name.size() >= 7 ? name.substr(6) : "dd/mm/yyyy");
            } else if (!name.empty() && name.back() == '*') {
                std::wstring wanted = LowerWide(ProjectTextToWide(project, name.substr(0, name.size() - 1)));
                for (size_t i = 0; i < earlier.size(); ++i)
                    if (earlier[i] == wanted) {
                        spec.type = 2;
                        spec.number = static_cast<int>(i) + 1;
                        break;
                    }
            } else {
                std::wstring wanted = LowerWide(ProjectTextToWide(project, name));
                for (size_t i = 0; i < inputs.size(); ++i)
                    if (inputs[i] == wanted) {
                        spec.type = 1;
                        spec.number = static_cast<int>(i) + 1;
                        break;
                    }
            }
            if (spec.type == 0) {
                error = "Field not in input file: '" + name + "'";
                return ERR_PROCESS_FIELD_NOT_IN_INPUT;
            }
        }
        for (const ProcessOutputField& field : process.outputFields)
            earlier.push_back(LowerWide(ProjectTextToWide(project, field.name)));
    }
    return 0;
}

int OpenProcessGrammars(const ProjectSettings& project, std::vector<int>& handles, ProcessLayouts& layouts,
                        std::string& error) {
    StanLibWrapper& lib = gTormi_StanLib;
    handles.assign(project.processes.size(), 0);
    layouts = ProcessLayouts();
    layouts.layouts.resize(project.processes.size());
    for (size_t i = 1; i < project.processes.size(); ++i) {
        const std::string& grammar = project.processes[i].name;
        fprintf(stderr, "Opening grammar: %s\n", grammar.c_str());
        int code = lib.stanOpen(grammar.c_str(), 0, &handles[i]);
        if (code) {
            handles[i] = 0;
            error = TormicErrorText(code);
            return code;
        }
        ProcessLayout& layout = layouts.layouts[i];
        int count = 0;
        code = lib.stanGet_OutputFieldCount(handles[i], &count);
        if (code) return code;
        for (int n = 1; n <= count; ++n) {
            char name[1024] = "";
            int size = 0;
            code = lib.stanGet_OutputFieldSizes(handles[i], n, &size);
            if (code == 0) code = lib.stanGet_OutputFieldNames(handles[i], n, name);
            if (code) return code;
            name[sizeof name - 1] = '\0';
            layout.outputNames.push_back(name);
            layout.outputSizes.push_back(size);
            layout.recordLength += static_cast<unsigned>(size > 0 ? size : 0) + 1;
        }
        char host[64] = "";
        lib.stanGet_Properties("TcpHost", host, sizeof host - 1);
        host[sizeof host - 1] = '\0';
        if (host[0]) {
            short format = 0;
            lib.stanGet_OutputFormatType(handles[i], &format);
            if (format == StanLibWrapper::OutputFormatType_Delimiter) {
                char d = 0;
                lib.stanGet_OutputDelimiter(handles[i], &d);
                layout.outputDelimiter = d;
            } else if (format != StanLibWrapper::OutputFormatType_Fixed) {
                lib.stanPut_OutputFormatType(handles[i], StanLibWrapper::OutputFormatType_Delimiter);
                lib.stanPut_OutputDelimiter(handles[i], '\t');
                layout.outputDelimiter = '\t';
            }
            layout.nulFixed = false;
        } else {
            lib.stanPut_OutputFormatType(handles[i], StanLibWrapper::OutputFormatType_NullDelimFixed);
            layout.outputDelimiter = 0;
            layout.nulFixed = true;
        }
    }
    return 0;
}

void CloseProcessGrammars(std::vector<int>& handles) {
    for (int& handle : handles)
        if (handle) {
            gTormi_StanLib.stanClose(handle);
            handle = 0;
        }
}

int CheckProcessOutputs(ProjectSettings& project, ProcessLayouts& layouts, int soaMode, bool& hasDeliveryPoint,
                        std::string& error) {
    layouts.nzProcessIndex = 0;
    layouts.validFlagColumn = 0;
    hasDeliveryPoint = false;
    for (size_t j = 1; j < project.processes.size(); ++j) {
        if (layouts.layouts.size() < j + 1) return ERR_PROCESS_LAYOUT_COUNT;
        ProcessSpec& process = project.processes[j];
        const ProcessLayout& layout = layouts.layouts[j];
        for (ProcessOutputField& field : process.outputFields) {
            const std::string& grammarName = field.originalName.empty() ? field.name : field.originalName;
            int found = -1;
            for (size_t n = 0; n < layout.outputNames.size() && found < 0; ++n)
                if (SameNoCase(layout.outputNames[n], grammarName)) found = static_cast<int>(n);
            if (found < 0) {
                error = "Output field '" + grammarName + "' not found in process '" + process.name + "'";
                return ERR_PROCESS_OUTPUT_FIELD;
            }
            field.index = found;
        }
        if (soaMode && layouts.nzProcessIndex == 0) {
            std::string base = std::filesystem::path(process.name).filename().string();
            if (base.size() >= 2 && (base[0] == 'N' || base[0] == 'n') && (base[1] == 'Z' || base[1] == 'z')) {
                layouts.nzProcessIndex = static_cast<int>(j);
                const char* flagName = (soaMode & 4) ? "validFlagCorrected" : "validFlag";
                for (size_t n = 0; n < layout.outputNames.size(); ++n)
                    if (SameNoCase(layout.outputNames[n], flagName)) layouts.validFlagColumn = static_cast<int>(n) + 1;
            }
        }
        for (size_t n = 0; n < layout.outputNames.size() && !hasDeliveryPoint; ++n)
            if (SameNoCase(layout.outputNames[n], "Dpid") || SameNoCase(layout.outputNames[n], "BSP"))
                hasDeliveryPoint = true;
    }
    if (soaMode && layouts.nzProcessIndex == 0) {
        error = "No NZ grammar in project. Cannot produce SOA";
        return ERR_PROCESS_NO_SOA_GRAMMAR;
    }
    if (soaMode && layouts.validFlagColumn == 0) {
        error = "No ValidField in grammar. Cannot produce SOA";
        return ERR_PROCESS_NO_SOA_GRAMMAR;
    }
    return 0;
}

int BuildPassThroughFields(const ProjectSettings& project, const ProcessLayouts& layouts,
                           const std::vector<std::wstring>& input, std::vector<std::wstring>& output,
                           int recordNumber, std::string& error) {
    if (project.processes.empty() || layouts.layouts.empty()) {
        error = "No NoProcess";
        return ERR_PROCESS_NO_NOPROCESS;
    }
    const ProcessSpec& process = project.processes[0];
    const std::vector<FieldSpec>& specs = layouts.layouts[0].fieldSpecs;
    if (output.size() < process.inputFields.size()) output.resize(process.inputFields.size());
    for (size_t j = 0; j < process.inputFields.size(); ++j) {
        if (j >= specs.size()) {
            error = "NoProcess Input field count";
            return ERR_PROCESS_NOPROCESS_FIELDS;
        }
        const FieldSpec& spec = specs[j];
        // Assigned in place: the output's strings keep their room for the next record.
        std::wstring& value = output[j];
        value.clear();
        switch (spec.type) {
            case 1:
                if (spec.number >= 1 && static_cast<size_t>(spec.number) <= input.size()) value = input[spec.number - 1];
                if (process.replaceNewlineWith)
                    ReplaceNewlines(value, 0, CharAnsiToWide(static_cast<unsigned char>(process.replaceNewlineWith)));
                break;
            case 3: value = std::to_wstring(static_cast<long long>(spec.number) + recordNumber); break;
            case 4: value = ProjectTextToWide(project, spec.value); break;
            case 5: value = FormattedNow(spec.value); break;
            default: break;
        }
    }
    return 0;
}

void AppendProcessInput(const ProjectSettings& project, const ProcessSpec& process,
                        const std::vector<FieldSpec>& specs, const std::vector<std::wstring>& input,
                        const std::vector<std::wstring>& output, size_t filled, int recordNumber, std::wstring& line) {
    for (size_t k = 0; k < specs.size(); ++k) {
        if (k > 0 && process.inputDelimiter)
            line += CharAnsiToWide(static_cast<unsigned char>(process.inputDelimiter));
        const FieldSpec& spec = specs[k];
        // The value goes straight onto the line; start is where it begins.
        const size_t start = line.size();
        switch (spec.type) {
            case 1:
                if (spec.number >= 1 && static_cast<size_t>(spec.number) <= input.size()) line += input[spec.number - 1];
                break;
            case 2:
                if (spec.number >= 1 && static_cast<size_t>(spec.number - 1) < filled &&
                    static_cast<size_t>(spec.number) <= output.size())
                    line += output[spec.number - 1];
                break;
            case 3: line += std::to_wstring(static_cast<long long>(spec.number) + recordNumber); break;
            case 4: line += ProjectTextToWide(project, spec.value); break;
            case 5: line += FormattedNow(spec.value); break;
            default: break;
        }
        if (process.replaceNewlineWith)
            ReplaceNewlines(line, start, CharAnsiToWide(static_cast<unsigned char>(process.replaceNewlineWith)));
        if (process.pad && k < process.inputFields.size() &&
            line.size() - start < static_cast<size_t>(process.inputFields[k].size > 0 ? process.inputFields[k].size : 0))
            line.resize(start + static_cast<size_t>(process.inputFields[k].size), L' ');
    }
}

std::wstring BuildProcessInput(const ProjectSettings& project, const ProcessSpec& process,
                               const std::vector<FieldSpec>& specs, const std::vector<std::wstring>& input,
                               const std::vector<std::wstring>& output, size_t filled, int recordNumber) {
    std::wstring line;
    AppendProcessInput(project, process, specs, input, output, filled, recordNumber, line);
    return line;
}

void SplitNulDelimitedFixed(const wchar_t* buffer, size_t bufferSize, const std::vector<int>& sizes,
                            std::vector<std::wstring>& fields) {
    fields.resize(sizes.size());
    size_t p = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        size_t s = sizes[i] > 0 ? static_cast<size_t>(sizes[i]) : 0;
        fields[i].clear();
        if (p < bufferSize) {
            size_t n = s < bufferSize - p ? s : bufferSize - p;
            size_t len = 0;
            while (len < n && buffer[p + len] != L'\0') ++len;
            fields[i].assign(buffer + p, len);
        }
        p += s + 1;
    }
}

int StandardiseRecord(const ProjectSettings& project, const ProcessLayouts& layouts, const std::vector<int>& handles,
                      const std::vector<std::wstring>& input, std::vector<std::wstring>& output, int recordNumber,
                      std::string& error) {
    int code = BuildPassThroughFields(project, layouts, input, output, recordNumber, error);
    if (code) return code;
    size_t filled = project.processes[0].inputFields.size();
    thread_local std::vector<wchar_t> buffer;
    thread_local std::vector<std::wstring> grammarFields;
    thread_local std::wstring line;
    if (buffer.size() < 4096) buffer.assign(4096, L'\0');
    int result = 0;
    for (size_t i = 1; i < project.processes.size() && i < layouts.layouts.size(); ++i) {
        const ProcessSpec& process = project.processes[i];
        const ProcessLayout& layout = layouts.layouts[i];
        if (layout.recordLength >= buffer.size()) buffer.assign(layout.recordLength + 1, L'\0');
        line.clear();
        AppendProcessInput(project, process, layout.fieldSpecs, input, output, filled, recordNumber, line);
        const int handle = i < handles.size() ? handles[i] : 0;
        const int size = static_cast<int>(buffer.size()) - 1;
        buffer[0] = L'\0';
        int rc = StanRetryingWhileBusy(
            [&] { return gTormi_StanLib.stanStanW(handle, line.c_str(), buffer.data(), size); });
        if (rc) {
            grammarFields.assign(layout.outputNames.size(), std::wstring());
            if (!result) {
                result = rc;
                error = TormicErrorText(rc);
            }
        } else if (layout.nulFixed) {
            SplitNulDelimitedFixed(buffer.data(), static_cast<size_t>(size), layout.outputSizes, grammarFields);
        } else if (layout.outputDelimiter) {
            bool open = false;
            buffer[size] = L'\0';
            SplitDelimitedW(buffer.data(), CharAnsiToWide(static_cast<unsigned char>(layout.outputDelimiter)), 0,
                            grammarFields, open);
        } else {
            buffer[size] = L'\0';
            SplitFixedWidthWide(std::wstring(buffer.data()), layout.outputSizes, grammarFields);
        }
        if (static_cast<int>(i) == layouts.nzProcessIndex && layouts.validFlagColumn >= 1 &&
            static_cast<size_t>(layouts.validFlagColumn - 1) < grammarFields.size())
            CountValidFlag(grammarFields[layouts.validFlagColumn - 1]);
        for (const ProcessOutputField& field : process.outputFields) {
            if (filled >= output.size()) output.emplace_back();
            std::wstring& value = output[filled];
            if (field.index >= 0 && static_cast<size_t>(field.index) < grammarFields.size())
                value = grammarFields[field.index];
            else
                value.clear();
            ++filled;
        }
    }
    if (output.size() > filled) output.resize(filled);
    return result;
}

int GetSoapProcessLayouts(const ProjectSettings& project, ProcessLayouts& layouts, std::string& error) {
    layouts = ProcessLayouts();
    layouts.layouts.resize(project.processes.size());
    const SoapServerSettings server = ProjectSoapServer(project, "");
    for (size_t i = 1; i < project.processes.size(); ++i) {
        fprintf(stderr, "Using grammar: %s\n", project.processes[i].name.c_str());
        ProcessLayout& layout = layouts.layouts[i];
        std::string delimiter;
        if (!SoapGetGrammarInfo(server, project.processes[i].name, layout.outputNames, layout.outputSizes, delimiter,
                                error))
            return ERR_PROCESS_SOAP_GRAMMAR_INFO;
        layout.outputDelimiter = delimiter.empty() ? 0 : delimiter[0];
        layout.nulFixed = false;
        for (int size : layout.outputSizes) layout.recordLength += static_cast<unsigned>(size > 0 ? size : 0) + 1;
    }
    return 0;
}

int StandardiseGroupViaSoap(const ProjectSettings& project, const ProcessLayouts& layouts,
                            const std::vector<std::vector<std::wstring>>& inputs,
                            std::vector<std::vector<std::wstring>>& outputs, int first, size_t count,
                            std::string& error, const std::string& url, bool* commError) {
    count = std::min({count, inputs.size(), outputs.size()});
    if (commError) *commError = false;
    const SoapServerSettings server = ProjectSoapServer(project, url);
    if (layouts.layouts.size() != project.processes.size()) {
        error = "Stan process count";
        return ERR_PROCESS_SOAP_COUNT;
    }
    for (size_t i = 0; i < count; ++i) {
        int code = BuildPassThroughFields(project, layouts, inputs[i], outputs[i], first + static_cast<int>(i), error);
        if (code) return code;
    }
    size_t filled = project.processes[0].inputFields.size();
    std::vector<std::wstring> lines(count), results;
    std::vector<std::wstring> fields;
    for (size_t j = 1; j < project.processes.size(); ++j) {
        const ProcessSpec& process = project.processes[j];
        const ProcessLayout& layout = layouts.layouts[j];
        for (size_t i = 0; i < count; ++i)
            lines[i] = BuildProcessInput(project, process, layout.fieldSpecs, inputs[i], outputs[i], filled,
                                         first + static_cast<int>(i));
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            bool comm = false;
            results.clear();
            if (SoapBatchStan(server, process.name, lines, results, error, comm)) break;
            if (!comm) return ERR_PROCESS_SOAP_BATCH;
            if (commError) {
                *commError = true;
                return ERR_PROCESS_SOAP_BATCH;
            }
            if (std::chrono::steady_clock::now() - started > std::chrono::seconds(300)) return ERR_PROCESS_SOAP_BATCH;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        for (size_t i = 0; i < count; ++i) {
            const std::wstring result = i < results.size() ? results[i] : std::wstring();
            if (layout.outputDelimiter) {
                bool open = false;
                SplitDelimitedW(result.c_str(), CharAnsiToWide(static_cast<unsigned char>(layout.outputDelimiter)), 0,
                                fields, open);
            } else {
                SplitFixedWidthWide(result, layout.outputSizes, fields);
            }
            if (static_cast<int>(j) == layouts.nzProcessIndex && layouts.validFlagColumn >= 1 &&
                static_cast<size_t>(layouts.validFlagColumn - 1) < fields.size())
                CountValidFlag(fields[layouts.validFlagColumn - 1]);
            std::vector<std::wstring>& out = outputs[i];
            size_t k = filled;
            for (const ProcessOutputField& field : process.outputFields) {
                std::wstring value;
                if (field.index >= 0 && static_cast<size_t>(field.index) < fields.size()) value = fields[field.index];
                if (k < out.size())
                    out[k] = value;
                else
                    out.push_back(value);
                ++k;
            }
            if (out.size() > k) out.resize(k);
        }
        filled += process.outputFields.size();
    }
    return 0;
}
