// Resolving a project's output files and a keyword project's grammar field names.

#include "console/OutputLayout.h"

#include <cstdio>
#include <vector>

#include "console/SoapClient.h"
#include "console/Tormic.h"

namespace {

// Resolves one source of a field: 0, or -31 when it names no output field.
int ResolveSource(const ProjectSettings& project, OutputFieldSpec& field, size_t i, int fileNumber, int fieldNumber) {
    const std::string& source = field.sources[i];
    if (field.sources.size() == 1) {
        if (source.compare(0, 8, "*AutoNum") == 0) {
            field.kind = 1;
            field.autoNumStart = ProjectDecimalInt(source.substr(8), 0);
            return 0;
        }
        if (source == "*UniqueId") {
            field.kind = 2;
            return 0;
        }
    }
    if (source.size() > 1 && source.front() == '"' && source.back() == '"') {
        field.kind = 3;
        field.literal = ProjectTextToWide(project, source.substr(1, source.size() - 2));
        return 0;
    }
    field.sourceIndexes[i] = OutputFieldIndex(project, source);
    if (field.sourceIndexes[i] == -1) {
        fprintf(stderr, "Field '%s' not found. Output file %d. Field %d\n", source.c_str(), fileNumber, fieldNumber);
        return ERR_LAYOUT_FIELD_NOT_FOUND;
    }
    return 0;
}

}  // namespace

int ResolveOutputFiles(ProjectSettings& project) {
    for (size_t k = 0; k < project.outputFiles.size(); ++k) {
        OutputFileSpec& file = project.outputFiles[k];
        const int fileNumber = static_cast<int>(k + 1);
        file.recordsPerInput = 0;
        for (size_t j = 0; j < file.fields.size(); ++j) {
            OutputFieldSpec& field = file.fields[j];
            field.kind = 0;
            field.sourceIndexes.assign(field.sources.size(), 0);
            for (size_t i = 0; i < field.sources.size(); ++i) {
                int code = ResolveSource(project, field, i, fileNumber, static_cast<int>(j + 1));
                if (code) return code;
            }
            const unsigned n = static_cast<unsigned>(field.sources.size());
            if (n > 1) {
                if (file.recordsPerInput == 0) {
                    file.recordsPerInput = n;
                } else if (file.recordsPerInput != n) {
                    fprintf(stderr,
                            "Output file %d has multiple output records per input record. Each output field must "
                            "have the same number of original fields, or have one original field. ",
                            fileNumber);
                    return ERR_LAYOUT_RECORDS_PER_INPUT;
                }
            }
        }
        if (project.OutputTextDelimiter == 0) {
            fprintf(stderr,
                    "Fixed-length output not yet implemented with multiple output files. Please define an output "
                    "delimiter\n");
            return ERR_LAYOUT_FIXED_WIDTH;
        }
        if (file.recordsPerInput == 0) file.recordsPerInput = 1;
        file.conditionFieldIndex = -1;
        if (!file.conditionField.empty()) {
            file.conditionFieldIndex = OutputFieldIndex(project, file.conditionField);
            if (file.conditionFieldIndex == -1) {
                fprintf(stderr, "Field '%s' not found. Output file %d\n", file.conditionField.c_str(), fileNumber);
                return ERR_LAYOUT_FIELD_NOT_FOUND;
            }
        }
    }
    return 0;
}

int FillProcessFieldNames(ProcessSpec& process, std::string& errorText, const SoapServerSettings& server) {
    std::vector<std::string> names;
    if (server.url.empty()) {
        int handle = 0;
        int code = gTormi_StanLib.stanOpen(process.name.c_str(), 1, &handle);
        if (code) {
            errorText = TormicErrorText(code);
            return code;
        }
        int count = 0;
        code = gTormi_StanLib.stanGet_OutputFieldCount(handle, &count);
        for (int i = 1; code == 0 && i <= count; ++i) {
            // Room beyond the longest name the library writes.
            char name[1024] = "";
            code = gTormi_StanLib.stanGet_OutputFieldNames(handle, i, name);
            name[sizeof name - 1] = '\0';
            if (code == 0) names.push_back(name);
        }
        gTormi_StanLib.stanClose(handle);
        if (code) {
            errorText = TormicErrorText(code);
            return code;
        }
    } else {
        std::vector<int> sizes;
        std::string delimiter;
        if (!SoapGetGrammarInfo(server, process.name, names, sizes, delimiter, errorText))
            return ERR_LAYOUT_SOAP_GRAMMAR_INFO;
    }
    for (ProcessOutputField& field : process.outputFields)
        field.originalName =
            field.index >= 0 && static_cast<size_t>(field.index) < names.size() ? names[field.index] : "";
    return 0;
}

int FillGrammarFieldNames(ProjectSettings& project, std::string& errorText) {
    if (project.processesFromProject) return 0;
    SoapServerSettings server = ProjectSoapServer(project, "");
    for (size_t i = 1; i < project.processes.size(); ++i) {
        int code = FillProcessFieldNames(project.processes[i], errorText, server);
        if (code) return code;
    }
    return 0;
}
