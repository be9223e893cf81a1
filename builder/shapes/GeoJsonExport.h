#pragma once

// A polygon shape file as tab-delimited text, one line per shape: its
// attribute values, then the shape as one GeoJSON Feature (a Polygon with
// every part as a ring, in file order; coordinates with six decimals) on the
// same line. The header line names the attribute fields and
// "geoJsonFeature".

#include <cstdio>
#include <string>

class ShapeFileReader;
class ShapeFileShape;

// The menu action: asks for the shape file and the output file. 0 (also when
// nothing is chosen), -1 or the shape reader's code.
int ExportShapeFileToGeoJson();
// The same for a given shape file and output file; the output is put in
// place only when whole.
int ExportShapeFileToGeoJson(const std::string& shapePath, const std::string& outputPath);

// Shape j (from 0) as a Feature: 0 or the read code (reported).
int WriteGeoJsonFeature(FILE* out, const ShapeFileReader& reader, int j, ShapeFileShape& shape);
void WriteGeoJsonCoordinates(FILE* out, const ShapeFileShape& shape);
int WriteGeoJsonProperties(FILE* out, const ShapeFileReader& reader, int j);
// The text as the contents of a JSON string.
std::string JsonStringContents(const std::string& text);
