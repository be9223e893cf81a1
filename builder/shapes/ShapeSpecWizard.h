#pragma once

// The shape-file-to-GIF spec by questions on the console (standard error),
// answers read from the console input; the end of input cancels.

#include <string>
#include <vector>

#include "builder/shapes/ShapeFileToGifSpec.h"

// Extends the spec: the shape files with their fields and index options,
// the correlation files, then the output GIF, its fields' types, groupings,
// aggregates, indexes and an optional count field. False when cancelled.
bool ShapeFileToGifSpecWizard(ShapeFileToGifSpec& spec);
// Appends the attribute field names and widths of a shape file: 0 or the open code.
int ReadShapeFileFields(const std::string& path, std::vector<std::string>& names, std::vector<int>& sizes);
// The spec editor: asks for a spec file, reads it when it exists, runs the
// wizard and writes it. 0, -67 (no file name) or a code.
int EditShapeFileToGifSpec();
