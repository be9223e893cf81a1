// The point-in-shape grammars of a shape-file-to-GIF spec, from a template
// whose "<...>" placeholders take the section's names and sizes; "#<eg>"
// cuts its line (a line left empty by the cut is dropped).

#include "builder/shapes/PointInShapeGrammar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifBuildDriver.h"
#include "common/config/CorvaneConfig.h"
#include "datafiles/geocode/GifFile.h"

namespace {

// The built-in template. The grammar takes only two numbers and one comma
// into the request it makes, so that no input adds keys of its own to it.
const char kTemplate[] = R"GRM(\DESCRIPTION
	Looks up <FieldsWithSpace> #<eg>: MB_CODE, MB_CAT, SA1_MAIN, SA2_NAME
	Expected input: Latitude,Longitude
	Based on <IniFile>.ini, built on <Date>

############################################################
\DEFINE SHAPEFILE <ShapeFile> #<eg>: MB_2011_ACT.shp
# if SHAPE_ATTRIBUTES not defined, then all attributes returned
\DEFINE SHAPE_ATTRIBUTES  <Fields> #<eg>: MB_CODE,MB_CAT,SA1_MAIN,SA2_NAME
#\DEFINE SHOW_ATTRIBUTE_NAMES
# to return distance to nearest boundary:
#\DEFINE DISTANCE
#\DEFINE OVERRIDE_INDEX_PRECISION 3
#\DEFINE HIGHER_INDEX_PRECISION
############################################################

\OUTPUT_FIELDS DELIMITED "\t"
<FieldSizesAndNames>
#<eg>11	MB_CODE
#<eg>20	MB_CAT
#<eg> 5	SA1_MAIN
#<eg>20	SA2_NAME
80	ErrorString

\SUGGESTED_DIVIDER  "\t"

\VARIABLES
sTemp
sCheck

\NUMERIC_VARIABLES
iShapeError
iComma
iLastComma

\DLL sarvo ONLOADERROR CONTINUE
	qzuPointInShape		NONZERO_ERROR TO iShapeError

\GLOBAL_VARIABLES
sOpenError

\INITIALIZE {
	sTemp = "OpenShapeFile=" + SHAPEFILE
\IFDEF OVERRIDE_INDEX_PRECISION
	sTemp = sTemp + ";IndexPrecision="
	sTemp = sTemp + OVERRIDE_INDEX_PRECISION
\ELSEIF DEF HIGHER_INDEX_PRECISION
	sTemp = sTemp + ";HigherIndexPrecision=True"
\ENDIF
	sTemp = sTemp + ";"
	sTemp = qzuPointInShape(sTemp)
	# open error?
	IF iShapeError <> 0
		IF sTemp <> ""
			sOpenError = sTemp
		ELSE
			sOpenError = STR(iShapeError)
			sOpenError = "Error " + sOpenError
		END IF
	END IF
}

\FINALIZE {
	sTemp = "CloseShapeFile=" + SHAPEFILE
	sTemp = sTemp + ";"
	qzuPointInShape(sTemp)
}

\PRE_PARSE {

	iShapeError = 0
	
	# only two numbers and one comma go into the request
	sCheck = STRIP(INPUT, "0123456789.+- ,")
	iComma = INSTR(INPUT, ",")
	iLastComma = INSTRREV(INPUT, ",")
	IF iComma = 0
		sCheck = ","
	END IF
	IF iComma <> iLastComma
		sCheck = ","
	END IF
	IF sCheck <> ""
		ErrorString = "Input is not Latitude,Longitude"
	ELSE
	sTemp = "ShapeFile=" + SHAPEFILE
	sTemp = sTemp + ";"
	sTemp = sTemp + "LatLong=" 
	sTemp = sTemp + INPUT
	sTemp = sTemp + ";"
	\IFDEF SHAPE_ATTRIBUTES
		sTemp = sTemp + "Fields="
		sTemp = sTemp + SHAPE_ATTRIBUTES
		sTemp = sTemp + ";"
	\ENDIF
	\IFDEF SHOW_ATTRIBUTE_NAMES
		sTemp = sTemp + "FieldNames=True;"
	\ENDIF
	\IFDEF DISTANCE
		sTemp = sTemp + "Distance=True;"
	\ENDIF

	sTemp = qzuPointInShape(sTemp)
	
	IF iShapeError = 0
		<FirstField> = SPLIT(sTemp, <FieldCount>, "|")
		#<eg>MB_CODE = SPLIT(sTemp, 4, "|")
	ELSE
		# open error
		IF sOpenError <> ""
			ErrorString = sOpenError
		# have an error message
		ELSEIF sTemp <> ""
			ErrorString = ErrorString + sTemp
		# no error message -> make one
		ELSE
			ErrorString = STR(iShapeError)
			ErrorString = "Error " + ErrorString
		END IF
	END IF		
	END IF
	
}
)GRM";

// The ranges are spelled out, so the locale has no say and accented letters are refused. An empty
// name fails; a leading digit passes.
bool IsGrammarName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// A shape file's name as the grammar names it: a grammar name with one
// extension.
bool IsShapeFileName(const std::string& name) {
    // Exactly one dot is allowed, with a grammar name on each side: "MB_2011_ACT.shp" passes,
    // while "roads", "a.b.shp" and ".shp" fail.
    const size_t dot = name.find('.');
    if (dot == std::string::npos || name.find('.', dot + 1) != std::string::npos) return false;
    return IsGrammarName(name.substr(0, dot)) && IsGrammarName(name.substr(dot + 1));
}

// Cuts after the last slash, backslash or colon, so both "maps/act.shp" and "C:act.shp" give
// "act.shp". A path ending in a separator gives an empty name.
std::string WithoutDirectory(const std::string& path) {
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Replaces one occurrence per call and tells whether there was one. A template line that repeats a
// placeholder keeps the later ones.
bool ReplaceFirst(std::string& line, const std::string& placeholder, const std::string& text) {
    const size_t at = line.find(placeholder);
    if (at == std::string::npos) return false;
    line.replace(at, placeholder.size(), text);
    return true;
}

}  // namespace

const char* PointInShapeGrammarTemplate() { return kTemplate; }

// The names are checked before any file is opened, so a refused name leaves nothing behind. Then
// the template is copied line by line, first cut at the example marker and then filled in. From
// the open file on, errors go into rc, so that closing and discarding happen in one place at the
// end.
int GeneratePointInShapeGrammar(const ShapeFileSpec& entry, const std::map<std::string, int>& sizes,
                                const std::string& specName, const std::string& grammarPath,
                                const std::string& templ) {
    // The spec's name only describes the grammar: other characters become "_".
    std::string iniFile = WithoutDirectory(specName);
    // Each byte is replaced by itself, so the length stays the same: "act-2011.v2" becomes
    // "act_2011_v2".
    for (char& c : iniFile)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '_';
    // Only the first path gives the name. Without paths the name is empty, passes the check below
    // and leaves its placeholder blank.
    const std::string shapeFile = entry.Paths.empty() ? std::string() : WithoutDirectory(entry.Paths[0]);
    // These names become variables and list entries in the grammar, where a comma, quote or line
    // break would change its structure.
    for (const std::string& name : entry.FieldNames)
        if (!IsGrammarName(name)) {
            WriteErrorLog("Field name not usable in a grammar (letters, digits and _ only): " + name);
            return ERR_SHAPEGRAMMAR_NAME;
        }
    if (!shapeFile.empty() && !IsShapeFileName(shapeFile)) {
        WriteErrorLog("Shape file name not usable in a grammar (letters, digits and _, one extension): " + shapeFile);
        return ERR_SHAPEGRAMMAR_NAME;
    }
    // Three forms of the same list. With MB_CODE of size 11 and MB_CAT of unknown size they are
    // "MB_CODE,MB_CAT", "MB_CODE, MB_CAT" and the two rows "11<tab>MB_CODE" and "50<tab>MB_CAT".
    std::string fields, spaced, sizeLines;
    for (size_t k = 0; k < entry.FieldNames.size(); ++k) {
        const std::string& name = entry.FieldNames[k];
        const auto it = sizes.find(name);
        fields += (k ? "," : "") + name;
        spaced += (k ? ", " : "") + name;
        sizeLines += std::to_string(it == sizes.end() ? 50 : it->second) + "\t" + name + "\n";
    }
    // Written under a work name, in place when whole (with the build that holds it).
    const std::string work = OutputStage::WritePath(grammarPath);
    FILE* out = fopen(work.c_str(), "w");
    if (!out) {
        fprintf(stderr, "%s: %s\n", work.c_str(), strerror(errno));
        fprintf(stderr, "Cannot create %s.\n", grammarPath.c_str());
        return -1;
    }
    int rc = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = templ.find('\n', start);
        // The last piece runs to the end of the template. After a final newline that piece is
        // empty and is written as a blank line.
        std::string line = templ.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A template file is read in binary mode, so its CRLF line ends still carry the CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool write = true;
        // "\DEFINE SHAPEFILE <ShapeFile> #<eg>: MB_2011_ACT.shp" keeps only the part before the
        // marker, without the trailing blank, and a line that starts with the marker disappears.
        // Lines that are blank in the template have no marker and stay. Cutting comes first so
        // that nothing in an example is filled in.
        const size_t eg = line.find("#<eg>");
        if (eg != std::string::npos) {
            line.resize(eg);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            write = !line.empty();
        }
        if (write) {
            // The closing bracket is part of the placeholder, so "<Fields>" does not match inside
            // "<FieldsWithSpace>". Field and file names have no "<" after the checks above, so an
            // inserted name is not taken for a placeholder by the later calls.
            ReplaceFirst(line, "<Fields>", fields);
            ReplaceFirst(line, "<FieldsWithSpace>", spaced);
            ReplaceFirst(line, "<IniFile>", iniFile);
            ReplaceFirst(line, "<Date>", DateText());
            // The rows go to the end of the line, whatever else it holds. Each brings its own
            // newline, so the one printed below leaves a blank line after them.
            if (ReplaceFirst(line, "<FieldSizesAndNames>", "")) line += sizeLines;
            ReplaceFirst(line, "<ShapeFile>", shapeFile);
            // Tested only on a line that uses the placeholder, so a template without it also works
            // for an entry with no fields.
            if (line.find("<FirstField>") != std::string::npos && entry.FieldNames.empty()) {
                fprintf(stderr, "No shape fields\n");
                rc = ERR_SHAPEGRAMMAR_NO_FIELDS;
                break;
            }
            if (!entry.FieldNames.empty()) ReplaceFirst(line, "<FirstField>", entry.FieldNames[0]);
            // For four fields starting with MB_CODE, the split line of the built-in template
            // becomes: MB_CODE = SPLIT(sTemp, 4, "|").
            ReplaceFirst(line, "<FieldCount>", std::to_string(entry.FieldNames.size()));
            fprintf(out, "%s\n", line.c_str());
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // CloseOutput stands first in the condition so that the file is closed after an earlier error
    // too; that error's code is kept.
    if (CloseOutput(out) != 0 && rc == 0) {
        fprintf(stderr, "Cannot create %s.\n", grammarPath.c_str());
        rc = -1;
    }
    // Finish must follow the close, when all text has left the buffer. If it fails, the work file
    // is discarded as after any other error.
    if (rc == 0 && OutputStage::Finish(grammarPath) != 0) rc = -1;
    if (rc) OutputStage::Discard(grammarPath);
    return rc;
}

// Field sizes and template are fetched once and shared by all grammars. The first failure ends the
// run; grammars already finished are not undone here.
int GeneratePointInShapeGrammars(const ShapeFileToGifSpec& spec, const std::string& specName,
                                 const char* templatePath) {
    std::map<std::string, int> sizes;
    {
        GifFile gif;
        // A GIF that does not open is no error: the map stays empty and every field gets the
        // default size of 50. Fields are numbered from 1.
        if (gif.Open(OutputStage::ReadBase(spec.Gif.OutputFile, ".qzg").c_str(), nullptr, 0, OpenPafType_Disk, false) == 0)
            for (unsigned f = 1; f <= gif.FieldCount(); ++f) {
                const GifField& field = gif.GetField(f);
                sizes[field.Name] = static_cast<int>(field.Size);
            }
    }
    // The caller's path comes first, then the configured one, then the built-in text. A named
    // template that cannot be opened or read ends the run with -68 instead of falling back.
    std::string named = templatePath ? templatePath : "";
    if (named.empty()) {
        CorvaneConfig config;
        std::string value;
        if (config.OpenKey("Ambrec") && config.ReadValue("PointInShapeGrammarTemplate", value)) named = value;
    }
    std::string templ = kTemplate;
    if (!named.empty()) {
        FILE* f = fopen(named.c_str(), "rb");
        if (!f) {
            fprintf(stderr, "%s: %s\n", named.c_str(), strerror(errno));
            return -68;
        }
        // templ still holds the built-in text, which the file replaces rather than extends.
        templ.clear();
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) templ.append(buffer, n);
        // fread returns 0 both at the end and on an error, so the flag has to tell them apart, and
        // it must be read before the stream is closed.
        const bool bad = ferror(f) != 0;
        fclose(f);
        if (bad) {
            fprintf(stderr, "Cannot read the template %s\n", named.c_str());
            return -68;
        }
        WriteLog("Grammar template: " + named);
    }
    if (!MakeDirectory("Grammars")) return -31;
    for (size_t j = 0; j < spec.ShapeFiles.size(); ++j) {
        std::string path = "Grammars/PointInShape_" + specName;
        // A single shape file gives "Grammars/PointInShape_act.grm" for the spec "act"; two give
        // "PointInShape_act_A.grm" and "PointInShape_act_B.grm", in the order of the spec.
        if (spec.ShapeFiles.size() > 1) path += std::string("_") + static_cast<char>('A' + j % 26);
        path += ".grm";
        if (int rc = GeneratePointInShapeGrammar(spec.ShapeFiles[j], sizes, specName, path, templ)) return rc;
    }
    return 0;
}
