#pragma once

// The export of a reference-file set (ARF) to delimited text by an
// ExportArfSpec, its menus, and the listing of the street intersections of
// the set in the working directory.

#include <string>

#include "builder/arfexport/ExportArfSpec.h"

// 0, or the first failure: -1 (a file that cannot be opened or created),
// -90, -91 (the version file), -93 (a bad border file) or a reader's code.
int ExportArf(const ExportArfSpec& spec);
int ExportArfFromSpec(const char* specPath);
// The synonym file of the set in directory (with its "/").
int ExportSynonyms(const std::string& directory, const ExportArfSpec& spec, int localityWidth, bool nzLayout);

// The "Export ARF menu" (main-menu item 4) and its items.
int ExportArfMenu(const char* rawDirectory);
bool ExportArfInteractive(ExportArfSpec& spec);
bool CreateExportSpec();
// Offers the fields of one file (nothing when its name is empty).
void ChooseExportFields(const std::string& fileName, int* list, int capacity, const std::vector<int>& offered);
// "StreetIntersections" of the working directory to standard output: 0 or a code.
int ExportStreetIntersections();
