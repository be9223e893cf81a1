#pragma once

// The splitter of request lists of name, "=", value and ";" (for example
// "ShapeFile=a.shp;LatLong=-33.8,151.2;").

// Takes the pair at the cursor apart in place. When the text at the cursor
// holds an "=" with no TAB before it and a ";" after it, writes a NUL over the
// "=" and over that ";", points name at the start, value after the "=" and the
// cursor after the ";", and returns true. Otherwise leaves the cursor, points
// name and value at the end of the text and returns false.
bool NextNameValue(char*& cursor, char*& name, char*& value);
