#pragma once

// The point-in-shape grammars of a shape-file-to-GIF spec: one grammar per
// shape-file section that takes "Latitude,Longitude", asks the utilities
// library which shape of the section's first shape file holds the point, and
// returns the shape's attributes as tab-delimited fields and an error text.
// Written into "Grammars/" from a built-in template, or from the template
// file named by the caller or by the setting Ambrec/PointInShapeGrammarTemplate.

#include <map>
#include <string>

#include "builder/shapes/ShapeFileToGifSpec.h"

inline constexpr int ERR_SHAPEGRAMMAR_NO_FIELDS = -6;
inline constexpr int ERR_SHAPEGRAMMAR_NAME = -88;  // a name that a grammar cannot hold

// One grammar per section: "Grammars/PointInShape_<specName>[_A, _B ...].grm".
// 0, -31 (no "Grammars" directory), -68 (a named template cannot be read) or
// the first code of GeneratePointInShapeGrammar.
int GeneratePointInShapeGrammars(const ShapeFileToGifSpec& spec, const std::string& specName,
                                 const char* templatePath = nullptr);
// The grammar of one section; sizes by GIF field name (50 when absent). 0,
// -1 (cannot create), ERR_SHAPEGRAMMAR_NO_FIELDS or ERR_SHAPEGRAMMAR_NAME.
int GeneratePointInShapeGrammar(const ShapeFileSpec& entry, const std::map<std::string, int>& sizes,
                                const std::string& specName, const std::string& grammarPath,
                                const std::string& templ);
// The built-in template.
const char* PointInShapeGrammarTemplate();
