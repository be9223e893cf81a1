#pragma once

// What the operator is told as selvane starts: what it will serve, and the
// settings it will not read.

#include <string>
#include <vector>

// The lines of the report, each without the program's name or a line end:
// the grammar folder (StanRt/GrammarPath) and whether it is there, the
// reference sets the configuration names (and the default set, PafDir), and
// a warning for each line of section Selvane that names no setting of the
// service, and for each line outside the section that names one of its
// settings. The reference sets are those the loaded address library lists.
std::vector<std::string> StartupReport();

// Of the names given, those that are no setting of section Selvane (any
// case): keys directly under the section, then its sub-sections.
std::vector<std::string> UnknownSelvaneKeys(const std::vector<std::string>& keys);
std::vector<std::string> UnknownSelvaneSections(const std::vector<std::string>& sections);
