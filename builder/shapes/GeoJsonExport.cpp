// The GeoJSON export of a polygon shape file.

#include "builder/shapes/GeoJsonExport.h"

#include "builder/frame/Console.h"
#include "builder/frame/OutputStage.h"
#include "utilities/shapes/ShapeFile.h"

namespace {

// Reports a failed attribute read: the code.
int AttributeError(int rc, int j, int field) {
    // Record and field come in counted from 0 and are reported from 1, so j 0 and field 2 print as
    // Recno=1, Field=3. The code is handed back so that a caller can report and return in one
    // statement.
    fprintf(stderr, "Error %d in reading attribute. Recno=%d. Field=%d\n", rc, j + 1, field + 1);
    return rc;
}

// Opens a polygon shape file: 0, the open code or -1 (reported).
int OpenPolygonFile(ShapeFileReader& reader, const std::string& path) {
    std::string error;
    if (int rc = reader.Open(path, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening shape file %s.\n%s\n", rc, path.c_str(), error.c_str());
        return rc;
    }
    // The type can be asked for only once the file is open. Open's own code is passed on above,
    // while a readable file of another type gives -1.
    if (!IsPolygonShapeType(reader.ShapeType())) {
        fprintf(stderr, "\nUnsupported shape type: %d\n", reader.ShapeType());
        return -1;
    }
    return 0;
}

}  // namespace

// The caller writes the surrounding quotes. Bytes from 0x20 up, other than the quote and the
// backslash, are copied unchanged, so text beyond ASCII keeps the encoding it came in.
std::string JsonStringContents(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Writes one member with no comma on either side; the caller supplies them. A shape without parts
// gets null instead of an array.
void WriteGeoJsonCoordinates(FILE* out, const ShapeFileShape& shape) {
    fputs("\"coordinates\":", out);
    if (shape.PartCount() == 0) {
        fputs("null", out);
        return;
    }
    fputc('[', out);
    for (unsigned part = 0; part < shape.PartCount(); ++part) {
        size_t begin = 0, end = 0;
        // All parts share vPoints; begin and end bound this part's points, end excluded.
        shape.PartRange(part, begin, end);
        fputs(part ? ",[" : "[", out);
        // The comma test is against begin, not 0: a second ring starting at point 5 must also open
        // without a comma.
        for (size_t p = begin; p < end; ++p)
            fprintf(out, "%s[%f,%f]", p > begin ? "," : "", shape.vPoints[p].x, shape.vPoints[p].y);
        fputc(']', out);
    }
    fputc(']', out);
}

// Each value is written as a JSON string, numeric fields included. A failed read returns with the
// object still open, so the caller has to give up the output.
int WriteGeoJsonProperties(FILE* out, const ShapeFileReader& reader, int j) {
    fputs("\"properties\":{", out);
    std::string value;
    for (int f = 0; f < reader.FieldCount(); ++f) {
        if (int rc = reader.ReadStringAttribute(j, f, value)) return AttributeError(rc, j, f);
        fprintf(out, "%s\"%s\":\"%s\"", f ? "," : "", JsonStringContents(reader.FieldName(f)).c_str(),
                JsonStringContents(value).c_str());
    }
    fputc('}', out);
    return 0;
}

int WriteGeoJsonFeature(FILE* out, const ShapeFileReader& reader, int j, ShapeFileShape& shape) {
    // The shape is read before anything is printed, so a failure here leaves no part of the
    // feature in the output. The caller's shape object is refilled for each record.
    if (int rc = reader.ReadShape(j, shape, false)) {
        fprintf(stderr, "Error %d in reading shape %d\n", rc, j);
        return rc;
    }
    // GeoJSON wants the box as both minimums, x first, and then both maximums.
    fprintf(out, "{\"type\":\"Feature\",\"bbox\":[%f,%f,%f,%f],\"geometry\":{\"type\":\"Polygon\",", shape.dXmin,
            shape.dYmin, shape.dXmax, shape.dYmax);
    WriteGeoJsonCoordinates(out, shape);
    fputs("},", out);
    if (int rc = WriteGeoJsonProperties(out, reader, j)) return rc;
    fputc('}', out);
    return 0;
}

int ExportShapeFileToGeoJson(const std::string& shapePath, const std::string& outputPath) {
    ShapeFileReader reader;
    if (int rc = OpenPolygonFile(reader, shapePath)) return rc;
    // Staged only after the source has been accepted. Each early return below skips Finish, the
    // step that puts the output in place.
    StagedOutput staged(outputPath);
    FILE* out = staged.Open("w");
    if (!out) {
        fprintf(stderr, "Error in opening output file '%s'\n", outputPath.c_str());
        return -1;
    }
    // Every name is followed by a tab, so the feature column needs no separator of its own, and a
    // file without fields has "geoJsonFeature" as its whole header.
    for (int f = 0; f < reader.FieldCount(); ++f) fprintf(out, "%s\t", reader.FieldName(f).c_str());
    fputs("geoJsonFeature\n", out);
    fprintf(stderr, "Progress:     ");
    const int count = reader.RecordCount();
    ShapeFileShape shape;
    std::string value;
    for (int j = 0; j < count; ++j) {
        for (int f = 0; f < reader.FieldCount(); ++f) {
            // Read here for the columns and again in WriteGeoJsonProperties, where the value is
            // escaped.
            if (int rc = reader.ReadStringAttribute(j, f, value)) return AttributeError(rc, j, f);
            fprintf(out, "%s\t", value.c_str());
        }
        if (int rc = WriteGeoJsonFeature(out, reader, j, shape)) return rc;
        fputc('\n', out);
        // Four backspaces take back the four characters of "%3d%%". Record 200 of 250 shows 80%.
        // The division is reached only when count is above 0.
        if (j % 100 == 0) fprintf(stderr, "\b\b\b\b%3d%%", static_cast<int>(static_cast<long>(j) * 100 / count));
    }
    fprintf(stderr, "\b\b\b\b%3d%%\n", 100);
    return staged.Finish();
}

int ExportShapeFileToGeoJson() {
    const std::string shapePath = ChooseFile("Shape File", "*.shp");
    if (shapePath.empty()) return 0;
    {
        // The shape type is checked before the output file is asked for.
        ShapeFileReader reader;
        // This reader is gone at the end of the block; the export below opens the file anew.
        if (int rc = OpenPolygonFile(reader, shapePath)) return rc;
    }
    fprintf(stderr, "Enter the name of the output text file:");
    char answer[PATH_MAX];
    // A failed read and an empty answer both count as a cancelled action, not as an error.
    if (!ReadAnswer(answer, sizeof answer) || !answer[0]) return 0;
    return ExportShapeFileToGeoJson(shapePath, answer);
}
