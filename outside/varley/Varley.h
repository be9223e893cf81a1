#pragma once
// The geocode-file search library libvarley, as the system calls it: ten flat
// functions over geocode files. A file argument is a full path without the
// ".qzg" extension, which the library adds. Every function returns 0 or an
// error code whose text qzgGetLastError gives. Record lists are int arrays
// ended by 0.

extern "C" {

// The values of the requested fields (one field group, fields joined by "+",
// or a percent request F "+" F "%") over the listed records, one value per
// field separated by TAB; a percent request ends with the share, in percent,
// of the records that have the value. Writes at most the "Group:<F>/MaxSize"
// that the file announces, NUL included.
using QzgSearchGeocodeFileProc = int(const char* file, const char* field, const int* records, char* output);
// A property of the file: "FileExists", "RecordCount", "GroupCount",
// "Group<n>/Name", "Group:<F>/MaxSize", "Group:<F>/FieldCount", and the
// properties the file itself gives ("MetaData:...", "Group:<F>/AllowDumpLevel",
// "Field:<F>/AggregateFunction", "ListDelimiter", ...).
using QzgGetGeocodeFilePropertiesProc = int(const char* file, const char* name, char* output, int size);
// The text of the calling thread's last error of that code.
using QzgGetLastErrorProc = int(int code, char* output, int size);
// Starts a search for records near a position ("Latitude+Longitude" and a query
// of latitude, longitude and radius in metres joined by ",", nearest first) or
// whose field equals a value; gives a handle. A field-value search of a point
// file also yields the streets and localities of "<file>_G" and "<file>_L"
// that hold the value when those files name the records below each of theirs
// (fields "FirstPoint" and "EndPoint" of a street, "FirstGroup" and "EndGroup"
// of a locality): localities first, then the streets outside them, then the
// points outside both.
using QzgReverseLookupBeginProc = int(const char* file, const char* field, const char* query, int* handle);
// The next record (0 at the end); the low 4 bits of result give the record's
// kind (1 locality, 2 street, 3 point), the bits above it the distance in metres.
// For tests, a file whose meta data hold "ReverseLookupFailAfter=<n>" fails every
// fetch after n records, and the property "Library:OpenLookups" (of any file)
// counts the look-ups not yet ended; "Library:PositionRadii" gives the radii of
// the position look-ups begun since it was last asked, joined by ",".
using QzgReverseLookupGetNextProc = int(int handle, int* record, int* result);
using QzgReverseLookupEndProc = int(int handle);
// Where two streets meet: "0", TAB, latitude, TAB, longitude; or a code, TAB and a reason.
using QzgCalculateStreetIntersectionProc = int(const char* file, const int* odd1, const int* even1,
                                               const int* odd2, const int* even2, char* output, int size);
// Records inside a polygon of "latitude,longitude" points separated by ";"
// (the R form reads each point as longitude,latitude); read with
// qzgReverseLookupGetNext, ended with qzgReverseLookupEnd.
using QzgPolygonLookupBeginProc = int(const char* file, const char* polygon, const char* second, int* handle);
using QzgPolygonLookupBeginRProc = int(const char* file, const char* polygon, const char* second, int* handle);
// Closes every geocode file the library holds open.
using QzgUnloadGeocodeFilesProc = int(int flags);

QzgSearchGeocodeFileProc qzgSearchGeocodeFile;
QzgGetGeocodeFilePropertiesProc qzgGetGeocodeFileProperties;
QzgGetLastErrorProc qzgGetLastError;
QzgReverseLookupBeginProc qzgReverseLookupBegin;
QzgReverseLookupGetNextProc qzgReverseLookupGetNext;
QzgReverseLookupEndProc qzgReverseLookupEnd;
QzgCalculateStreetIntersectionProc qzgCalculateStreetIntersection;
QzgPolygonLookupBeginProc qzgPolygonLookupBegin;
QzgPolygonLookupBeginRProc qzgPolygonLookupBeginR;
QzgUnloadGeocodeFilesProc qzgUnloadGeocodeFiles;

}  // extern "C"
