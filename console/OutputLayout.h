#pragma once
// Ties a project's names to the processes' output fields: the fields and
// conditions of its output files become positions among all processes' output
// fields, and the output fields of a keyword project get the names of the
// grammar fields at their indexes (from the standardiser library, or from the
// SOAP server when the project names one).

#include <string>

#include "console/ProjectSettings.h"

constexpr int ERR_LAYOUT_FIELD_NOT_FOUND = -31;
constexpr int ERR_LAYOUT_FIXED_WIDTH = -15;
constexpr int ERR_LAYOUT_RECORDS_PER_INPUT = -39;
constexpr int ERR_LAYOUT_SOAP_GRAMMAR_INFO = -26;

// Fills kind, sourceIndexes, autoNumStart and literal of every output file
// field, and recordsPerInput and conditionFieldIndex of every output file.
// 0, or -31, -39 or -15 with the reason on standard error; output files and
// fields before the failing one stay resolved.
int ResolveOutputFiles(ProjectSettings& project);

// For a keyword project: the originalName of every output field of the
// grammar processes. 0, or the first failing code with its text in errorText.
int FillGrammarFieldNames(ProjectSettings& project, std::string& errorText);

// The originalName of the process's output fields, from the grammar's output
// field names: through the standardiser library when server.url is empty
// (its code on failure), else from the server (-26 on failure).
int FillProcessFieldNames(ProcessSpec& process, std::string& errorText, const SoapServerSettings& server);
