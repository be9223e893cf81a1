#pragma once

// Shapes of a shape-file-to-GIF spec that hold no point of the set, and the
// fictitious points that make the set cover them
// ("ambrec --add-fictitious-points Spec").

#include <string>

#include "builder/shapes/ShapeFileToGifSpec.h"

class ShapeFileReader;

// A point inside shape s (from 0): the middle of the longest inside stretch
// of the meridian through the middle of its box (or of its first outer
// ring's box), confirmed by the polygon test; found false when the shape has
// no such point (then latitude and longitude are 0). diagonal: the box's
// diagonal in kilometres. 0 or the shape's read code.
int FindPointInsideShape(const ShapeFileReader& reader, int s, double& lat, double& lon, double& diagonal, bool& found);

// Lists the shapes whose value of the field (the first of the first section,
// or the one chosen when interactive) is not in the geocode file's index on
// it: "value\tlat\tlon\tdiagonal" lines in listPath, the values of shapes
// without a point inside them in "<listPath without extension>EmptyShapes.txt".
// 0, or a code with the reason in error.
int ListShapesNotInArf(const std::string& specPath, const std::string& listPath, bool interactive, std::string& error);

// Deletes the set's kept coordinate file of the spec: 0 or a code.
int DeleteExtractedLatLongFile(const std::string& specPath);

// Appends one fictitious point per line of the list ("name\tlat\tlon") to the
// set in arfDirectory (empty: the current one), skipping names that already
// have one, and rebuilds its "LatLong" geocode file, that file's index and
// "PAF.ver"; the set changes only when every step succeeded. 0, or a code
// with the reason in error.
int AppendFictitiousPoints(const std::string& arfDirectory, const std::string& listPath, std::string& error);
// The listing, the points and the shapes-to-GIF run again: 0 or a code.
// Interactive: a menu of the steps, and the field of the listing asked for.
int AddFictitiousPointsFromShapes(const std::string& specPath, bool interactive);
// The command-line job "--add-fictitious-points".
int AddFictitiousPointsJob(int count, char** arguments);
