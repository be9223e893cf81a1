// The shape-file-to-GIF spec by questions on the console, and the spec
// editor of the shape file menu. End of input anywhere cancels the dialogue.

#include "builder/shapes/ShapeSpecWizard.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builder/frame/Console.h"
#include "builder/gif/GifSpecWizard.h"
#include "common/Portability.h"
#include "utilities/shapes/ShapeFile.h"

namespace {

// One plain answer line: false at the end of input.
bool Line(std::string& out) {
    // An empty answer is still a success and gives an empty string, which callers use as "default"
    // or "end of list". At the end of input the caller's string is left untouched.
    char answer[PATH_MAX];
    if (!ReadAnswer(answer, sizeof answer)) return false;
    out = answer;
    return true;
}

std::string Trim(const std::string& text) {
    // Blanks and tabs only. For "  12\t" the first kept position is 2 and the last is 3, so two
    // characters are returned. Once a first one is found, the search for the last can't fail.
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

// Numbers from 1, so callers subtract 1 from the answer before they index the names.
void ListFields(const std::vector<std::string>& names) {
    fprintf(stderr, "Fields in shape file :\n");
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "\t%d. %s\n", static_cast<int>(i + 1), names[i].c_str());
}

// Steps 1 to 11 for one shape-file entry: 1 done, 0 cancelled, -1 no entry (empty name).
int AskShapeFile(ShapeFileToGifSpec& spec, std::vector<int>& sizes) {
    // The entry is built apart and added to the spec only at the end, so a cancelled dialogue
    // leaves no half-filled shape file there. The sizes, however, may already have grown by then;
    // the wizard drops them when it gets 0.
    ShapeFileSpec entry;
    fprintf(stderr, "\n----- Shape File -----\nEnter name of shape file:\n");
    std::string path;
    if (!Line(path)) return 0;
    // An empty name ends the list of shape files; it doesn't cancel what was entered before.
    if (path.empty()) return -1;
    entry.Paths.push_back(path);
    std::vector<std::string> names;
    std::vector<int> widths;
    // The error has already been printed by the call; a file that can't be opened ends the
    // dialogue like a cancel.
    if (ReadShapeFileFields(path, names, widths) != 0) return 0;
    fprintf(stderr, "Fields in shape file :\n");
    for (size_t i = 0; i < names.size(); ++i)
        fprintf(stderr, "%s %d.%s", i ? "," : "", static_cast<int>(i + 1), names[i].c_str());
    fprintf(stderr, "\n");
    fprintf(stderr, "Which fields do you want to include in the GIF ?\n (Enter comma delimited list of numbers, or nothing for all):\n");
    std::string answer;
    if (!Line(answer)) return 0;
    if (Trim(answer).empty()) {
        // From here on sizes gets one entry for each name added to FieldNames, in the same order.
        // The position arithmetic further down depends on it.
        entry.FieldNames = names;
        sizes.insert(sizes.end(), widths.begin(), widths.end());
    } else {
        size_t start = 0;
        for (;;) {
            const size_t comma = answer.find(',', start);
            const std::string piece = Trim(answer.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // Pieces that are empty, not numeric or out of range count as no choice and are
            // skipped. With three fields, "2,x,9,1" selects field 2 and then field 1: the typed
            // order is kept, and a number given twice is taken twice.
            const int n = piece.empty() ? 0 : atoi(piece.c_str());
            if (n >= 1 && n <= static_cast<int>(names.size())) {
                entry.FieldNames.push_back(names[static_cast<size_t>(n) - 1]);
                sizes.push_back(widths[static_cast<size_t>(n) - 1]);
            }
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    int precision = 3;
    if (!PromptInt("Index creation precision", precision, 0, 4)) return 0;
    entry.IndexCreationPrecision = static_cast<unsigned>(precision);
    if (!PromptYesNo("More bytes per shape (Choose Yes if getting error 28103)", entry.MoreBytesPerShape) ||
        !PromptYesNo("Recreate index on shape files, even if already exist", entry.Reindex))
        return 0;
    bool yes = false;
    if (!PromptYesNo("Filter shapes by field/attribute value", yes)) return 0;
    // A file without attributes would give the range 1 to 0, so the question is skipped.
    if (yes && !names.empty()) {
        ListFields(names);
        int field = 0;
        if (!PromptInt("Enter field number to filter on", field, 1, static_cast<int>(names.size()))) return 0;
        fprintf(stderr, "Enter value for this field : ");
        std::string value;
        if (!Line(value)) return 0;
        // Guards the subtraction: a field still at 0 would index before the first name.
        if (field >= 1) {
            // This filter is always an equality, such as "LGA_CODE=100". It may name any attribute
            // of the file, not just those chosen for the GIF, and is held apart from the numbered
            // filters in FilterTexts.
            entry.GridFilter = names[static_cast<size_t>(field) - 1] + "=" + value;
            fprintf(stderr, "Filter: %s\n", entry.GridFilter.c_str());
        }
    }
    yes = false;
    if (!PromptYesNo("Define a method to resolve shape overlapping", yes)) return 0;
    if (yes && !names.empty()) {
        ListFields(names);
        int field = 0;
        if (!PromptInt("Enter field number used to resolve overlapping", field, 1, static_cast<int>(names.size())))
            return 0;
        if (field >= 1) {
            // Like the filter, the overlap field may be an attribute that wasn't selected for the
            // GIF.
            entry.OverlapField = names[static_cast<size_t>(field) - 1];
            fprintf(stderr, "OverlapResolution: %s(%s)\n", "Max", entry.OverlapField.c_str());
        }
    }
    // Where this entry's sizes begin. With five sizes in all and three fields in this entry it is
    // 2, so field f has its size at 2 + f. It must be taken after the fields are chosen and before
    // anything else is appended.
    const size_t first = sizes.size() - entry.FieldNames.size();
    fprintf(stderr, "If this shape file is one of a set of shape files with the same fields (eg. one per state), enter "
                    "the other shapes files now, one per line, with an empty line to end the list:\n");
    for (;;) {
        std::string more;
        if (!Line(more)) return 0;
        if (more.empty()) break;
        // ReadShapeFileFields appends, so the previous file's names and widths have to be emptied
        // first.
        names.clear();
        widths.clear();
        if (ReadShapeFileFields(more, names, widths) != 0) return 0;
        for (size_t f = 0; f < entry.FieldNames.size(); ++f) {
            size_t at = 0;
            while (at < names.size() && strcasecmp(names[at].c_str(), entry.FieldNames[f].c_str()) != 0) ++at;
            if (at == names.size()) {
                fprintf(stderr, "This shape file doesn't have a field '%s'\nEnter another shape file if you want:\n",
                        entry.FieldNames[f].c_str());
            } else if (widths[at] > sizes[first + f]) {
                // One size serves the whole set of files, so it grows to the widest: 8 in the
                // first file and 10 in this one give 10.
                sizes[first + f] = widths[at];
            }
        }
        entry.Paths.push_back(more);
    }
    // The dialogue has no question on the index type and always leaves the grid index.
    entry.HashIndex = false;
    spec.ShapeFiles.push_back(std::move(entry));
    return 1;
}

// Steps 13 to 18: false when cancelled.
bool AskCorrelationFiles(ShapeFileToGifSpec& spec, std::vector<int>& sizes) {
    // Changes the wording of the question after the first file accepted in this run; files the
    // spec held before don't count.
    bool added = false;
    for (;;) {
        bool yes = false;
        if (!PromptYesNo(added ? "Is there another correlation file to use?" : "Is there a correlation file to use?", yes))
            return false;
        if (!yes) return true;
        // Made anew on each round, so every "continue" below drops a half-described file and
        // returns to the first question. Only a false return cancels the whole dialogue.
        CorrelationFileSpec c;
        // Numbered by the files accepted so far, so a dropped attempt leaves no gap: with one file
        // in the spec the next is CorrelationFile2, however many tries it takes.
        c.SpecName = "CorrelationFile" + std::to_string(spec.CorrelationFiles.size() + 1);
        bool dbf = false;
        if (!PromptYesNo("Is this correlation file in DBF format?", dbf)) return false;
        if (dbf) {
            fprintf(stderr, "Enter the names of the DBF files, one per line, with an empty line to end\nDBF File :");
            std::string path;
            if (!Line(path) || path.empty()) continue;
            // The first dBASE file sets the field names and sizes; the further ones are compared
            // with them.
            if (ReadDbfFieldNames(c, path, "tmp") != 0) continue;
            c.DbfFiles.push_back(path);
            for (;;) {
                fprintf(stderr, "DBF File :");
                if (!Line(path) || path.empty()) break;
                c.DbfFiles.push_back(path);
                // A file with other fields is taken off the list again and the question goes on;
                // one that matches may enlarge the sizes in c.
                if (CheckDbfFileMatches(c, path) != 0) c.DbfFiles.pop_back();
            }
        } else {
            bool exists = false;
            if (!PromptDataSourceSpec("Enter the name of the Correlation text file", true, c, exists)) continue;
        }
        fprintf(stderr, "Fields in the correlation file :\n");
        for (const std::string& name : c.FieldNames) fprintf(stderr, "\t%s\n", name.c_str());
        int join = 0;
        if (!PromptField(c, "Which field in this correlation file is used to link (JOIN) to the shape file?", join, false))
            return false;
        if (join < 1 || join > static_cast<int>(c.FieldNames.size())) continue;
        c.JoinField = c.FieldNames[static_cast<size_t>(join) - 1];
        // The chosen fields of all shape files in one run of numbers: if the first file has three
        // fields and the second two, number 4 is the first field of the second. Attributes that
        // weren't chosen are left out, because reading the spec refuses a ShapeFileJoinField that
        // isn't among the FieldNames.
        std::vector<std::string> all;
        fprintf(stderr, "Fields in shape files :\n");
        for (const ShapeFileSpec& s : spec.ShapeFiles)
            for (const std::string& name : s.FieldNames) {
                all.push_back(name);
                fprintf(stderr, "\t%2d. %s\n", static_cast<int>(all.size()), name.c_str());
            }
        int shapeField = 0;
        if (!PromptInt("Which field in the shape file is used to link (JOIN) to the correlation file? (enter field number)",
                       shapeField, 1, static_cast<int>(all.size())))
            return false;
        if (shapeField < 1) {
            fprintf(stderr, "Invalid response. Ignoring this correlation file\n");
            continue;
        }
        // Only the name is stored. The number of the shape file and of the field are worked out by
        // Check when the spec is read.
        c.ShapeFileJoinField = all[static_cast<size_t>(shapeField) - 1];
        fprintf(stderr, "For each field, indicate whether you want to include it in the GIF:\n");
        for (size_t i = 0; i < c.FieldNames.size(); ++i) {
            // The join field is offered like the others, whereas a spec without FieldsToUse leaves
            // it out.
            bool use = true;
            if (!PromptYesNo(("\t" + c.FieldNames[i]).c_str(), use)) return false;
            if (!use) continue;
            c.FieldsToUse.push_back(c.FieldNames[i]);
            // Keeps sizes in step with FieldsToUse; 0 stands for a field whose size isn't known.
            sizes.push_back(i < c.FieldSizes.size() ? c.FieldSizes[i] : 0);
        }
        // The move empties c, so it has to be the last use of it in this round.
        spec.CorrelationFiles.push_back(std::move(c));
        added = true;
    }
}

// Step 22: the type of every field.
bool AskFieldTypes(GifSpec& gif) {
    fprintf(stderr, "\nField Types\n------------\n");
    fprintf(stderr, "Possible field types are: Char, Int & Float\n");
    for (size_t i = 0; i < gif.Fields.size(); ++i) {
        GifSpecField& f = gif.Fields[i];
        // Repeats until the answer is valid. Only the first letter counts, in either case, and an
        // empty answer means Char.
        for (;;) {
            fprintf(stderr, "Field type for '%s': ", gif.FieldNames[i].c_str());
            std::string answer;
            if (!Line(answer)) return false;
            const char c = answer.empty() ? 'C' : answer[0];
            if (c == 'I' || c == 'i') {
                bool negative = false;
                if (!PromptYesNo("Can the integer be negative?", negative)) return false;
                f.Type = negative ? GifFieldType_SignedInt : GifFieldType_Int;
            } else if (c == 'F' || c == 'f') {
                bool negative = true;
                if (!PromptYesNo("\tCan the number be negative?", negative)) return false;
                f.Type = negative ? GifFieldType_SignedFixedFloat : GifFieldType_FixedFloat;
                // Worked on as copies, so both values reach the field only after both questions
                // are answered.
                int digits = f.WidthParam, precision = f.Precision;
                if (!PromptInt("\tEnter the number of significant digits", digits, 0, 19) ||
                    !PromptInt("\tEnter the precision", precision, 0, 12))
                    return false;
                f.WidthParam = digits;
                f.Precision = precision;
            } else if (c == 'C' || c == 'c') {
                f.Type = GifFieldType_Char;
            } else {
                fprintf(stderr, "INVALID field type. Try again\n");
                // Asks again for the same field; the valid answers reach the break below and go on
                // to the next one.
                continue;
            }
            break;
        }
    }
    return true;
}

}  // namespace

// Appends to both lists, so name i and size i belong together only if the lists were of equal
// length before. When the file can't be opened, neither list is changed.
int ReadShapeFileFields(const std::string& path, std::vector<std::string>& names, std::vector<int>& sizes) {
    ShapeFileReader reader;
    std::string error;
    if (int rc = reader.Open(path, error, OpenPafType_Disk)) {
        fprintf(stderr, "Error %d in opening shape file %s.\n%s\n", rc, path.c_str(), error.c_str());
        return rc;
    }
    for (int i = 0; i < reader.FieldCount(); ++i) {
        names.push_back(reader.FieldName(i));
        sizes.push_back(reader.Dbf().FieldSize(i));
    }
    return 0;
}

// False means cancelled, and by then the spec may already hold new entries or a cleared GIF part,
// so the caller must not write it.
bool ShapeFileToGifSpecWizard(ShapeFileToGifSpec& spec) {
    // One size for each field of the GIF, in the order in which FieldNames is built below: all
    // shape fields, then all correlation fields.
    std::vector<int> sizes;
    // Sizes of the fields the spec held already, from their files.
    for (const ShapeFileSpec& s : spec.ShapeFiles) {
        std::vector<std::string> names;
        std::vector<int> widths;
        // The return code is passed over: if the file can't be read, names stays empty and its
        // fields get size 0.
        if (!s.Paths.empty()) ReadShapeFileFields(s.Paths[0], names, widths);
        for (const std::string& field : s.FieldNames) {
            int size = 0;
            for (size_t i = 0; i < names.size(); ++i)
                if (strcasecmp(names[i].c_str(), field.c_str()) == 0) size = widths[i];
            sizes.push_back(size);
        }
    }
    // FieldNumbersToUse is filled by Check, so these sizes are found only for a spec that came
    // from Read.
    for (const CorrelationFileSpec& c : spec.CorrelationFiles)
        for (int n : c.FieldNumbersToUse)
            sizes.push_back(static_cast<size_t>(n) < c.FieldSizes.size() ? c.FieldSizes[static_cast<size_t>(n)] : 0);
    const size_t correlationSizes = [&] {
        size_t n = 0;
        for (const CorrelationFileSpec& c : spec.CorrelationFiles) n += c.FieldNumbersToUse.size();
        return n;
    }();
    // New shape fields go before the correlation fields.
    std::vector<int> correlation(sizes.end() - static_cast<long>(correlationSizes), sizes.end());
    // The correlation sizes were copied off just before and are now cut from the end. With {8, 20}
    // for shapes and {20, 8} for correlation, a new shape field of width 5 gives {8, 20, 5}, and
    // putting the tail back gives {8, 20, 5, 20, 8}.
    sizes.resize(sizes.size() - correlationSizes);
    for (;;) {
        const int r = AskShapeFile(spec, sizes);
        if (r == 0) return false;
        if (r < 0) break;
        bool more = false;
        if (!PromptYesNo("Are there more shape files as input to this GIF?", more)) return false;
        if (!more) break;
    }
    // Reached when the first name is empty and the spec held no shape files: there is nothing to
    // build from.
    if (spec.ShapeFiles.empty()) return false;
    // Must come before the correlation questions, which append the sizes of newly added files at
    // the end.
    sizes.insert(sizes.end(), correlation.begin(), correlation.end());
    if (!AskCorrelationFiles(spec, sizes)) return false;

    GifSpec& gif = spec.Gif;
    // The GIF part is asked for afresh even for a spec read from a file, while shape and
    // correlation files are added to those it held. The settings below have to follow Clear to
    // last.
    gif.Clear();
    gif.FileAlreadySorted = true;
    fprintf(stderr, "\nOutput File Name\n-----------------\n");
    char name[65];
    snprintf(name, sizeof name, "%s", gif.OutputFile.c_str());
    if (!PromptString("Enter the name of the Geographical Information File to create\n", name, sizeof name)) return false;
    gif.OutputFile = name;
    // The lowest int is written as a subtraction because 2147483648 doesn't fit in an int and
    // would change the type of the expression.
    if (!PromptInt("GIF ID (optional):", gif.GifId, -2147483647 - 1, 2147483647)) return false;
    gif.FieldNames.clear();
    // Shape fields before correlation fields is the order that the check on reading expects. Long
    // names are cut here only; the shape and correlation entries keep them in full.
    for (const ShapeFileSpec& s : spec.ShapeFiles)
        for (const std::string& n : s.FieldNames) gif.FieldNames.push_back(n.substr(0, kGifSpecMaxNameLength));
    for (const CorrelationFileSpec& c : spec.CorrelationFiles)
        for (const std::string& n : c.FieldsToUse) gif.FieldNames.push_back(n.substr(0, kGifSpecMaxNameLength));
    gif.FieldCount = static_cast<int>(gif.FieldNames.size());
    sizes.resize(gif.FieldNames.size(), 0);
    gif.FieldSizes = sizes;
    // Reading the spec refuses any other level.
    gif.ArfFileLevel = ArfFileLevel_Point;
    gif.Arf.clear();
    if (!AskDeriveLevels(gif)) return false;
    // Fields runs parallel to FieldNames, and AskFieldTypes indexes both with the same number.
    gif.Fields.assign(gif.FieldNames.size(), GifSpecField());
    for (size_t i = 0; i < gif.Fields.size(); ++i) {
        // Each field begins in a group of its own, so three fields get 1, 2 and 3;
        // AskFieldGroupings starts from that.
        gif.Fields[i].Grouping = static_cast<int>(i) + 1;
        gif.Fields[i].OutputName = gif.FieldNames[i];
    }
    gif.GroupedFieldCount = static_cast<int>(gif.Fields.size());
    if (!AskFieldGroupings(gif) || !AskFieldTypes(gif) || !AskAggregatesAndOptions(gif) || !AskIndexes(gif))
        return false;
    bool count = false;
    if (!PromptYesNo("Do you want to append a 'Count' field?", count)) return false;
    if (count) {
        fprintf(stderr, "Here are the fields");
        for (size_t i = 0; i < gif.Fields.size(); ++i) fprintf(stderr, "%c %s", i ? ',' : ':', gif.Fields[i].OutputName.c_str());
        fprintf(stderr, "\n");
        char field[256] = "";
        if (!PromptString("Enter the name of the field to count", field, sizeof field)) return false;
        // Stored as typed. The name is looked up among the output names when the spec is next
        // read, and an unknown one is refused then.
        spec.CountField = field;
    }
    return true;
}

int EditShapeFileToGifSpec() {
    printf("Enter the name of the spec file to create/modify:");
    // The prompt has no line end, so it might stay in the buffer while the program waits for the
    // answer.
    fflush(stdout);
    std::string path;
    if (!Line(path)) return -67;
    ShapeFileToGifSpec spec;
    if (FileExists_(path.c_str())) {
        // An existing spec is loaded so that the dialogue adds to it. One that can't be read ends
        // the edit here, which keeps the file from being overwritten.
        if (int rc = spec.Read(path.c_str())) {
            printf("Error %d in spec file\nDelete spec file and try again\n", rc);
            return rc;
        }
    }
    // A cancelled dialogue counts as success and writes nothing, so the file on disk stays as it
    // was.
    if (!ShapeFileToGifSpecWizard(spec)) return 0;
    if (int rc = spec.Write(path.c_str())) return rc;
    printf("---------------------\nChanges saved to file: %s\n---------------------\n\n", path.c_str());
    return 0;
}
