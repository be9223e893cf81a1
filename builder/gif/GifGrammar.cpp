// The lookup grammar of a geocode file: a grammar file through which the
// standardiser looks up the file's fields for an address.

#include <cstring>
#include <ctime>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifBuildDriver.h"
#include "common/config/CorvaneConfig.h"

namespace {

// The built-in template; "<...>" are placeholders, "#<eg>" cuts its line.
const char kTemplate[] = R"(\DESCRIPTION

	Looks up <Fields> #<eg>: LGA_NAME, SE_NAME, CE_NAME
	based on <GifFile> process built on <Date>

#	[Best view with tab spacing 4]

# Specifying the name of the ARF here will improve performace
#	The input can:
#		1. specify no ARF (in which case, this one is used)
#		2. specify the same ARF
#		3. specify a different ARF, overriding this one

# Note: Max of 50 characters DEFINE below
\DEFINE  sARF_NAME  GNAF

\DEFINE USENONPAFARF
\DEFINE NO_SORTPLANS

# The ARF is the one named here, whatever the input says
\DEFINE STOP_INPUT_ARF_CHANGE

# Tells DpidGrammar to use ARF as defined here (sDatabase & sARF_NAME)
\DEFINE ARFCHOICE

\IFNDEF DONT_USE_SITE_DEFINITION_FILE
	\INCLUDE Site_Definitions.txt
\ENDIF

\OUTPUT_FIELDS DELIMITED "\t"
<FieldSizesAndNames>
#<eg>40	LGA_NAME
#<eg>50	SE_NAME
#<eg>20	CE_NAME
20	gifFlags

\SUGGESTED_DIVIDER  "\t"

\CONSTANTS
	# characters that divides line of the input address
	# the next line is a requirement for DpidGrammar.txt
	expectedDivider = "\t\n\r\f\v"

\VARIABLES
temp
sTemp1
sTemp2

sPartAddress
sPartAddress1
sPartAddress2
sGIFields
sDatabase

\NUMERIC_VARIABLES
iLen
iLenient

\PRE_PARSE {

	# @@@ set iLenient to 0 or 1 (False or True) - required for DpidGrammar.txt
	iLenient = 1

	# extract name of ARF and name of GIF
	iLen = INSTR(INPUT, ";")
	IF iLen > 0
		iLen = iLen - 1
		sTemp1 = LEFT(INPUT, iLen)
		iLen = iLen + 2				
		INPUT = MID(INPUT, iLen)
		
		sTemp1 = TRIM(sTemp1)
		sTemp2 = LEFT(sTemp1, 4)

		IF sTemp2= "ARF="
			sDatabase = MID(sTemp1, 5)
		ELSE 
			sTemp2 = LEFT(sTemp1, 6)
			IF sTemp2 = "INPUT="
				sTemp1 = MID(sTemp1, 7)
			END IF
			
			IF sPartAddress = ""
				sPartAddress = sTemp1
			ELSE
				IF sPartAddress1 = ""
					sPartAddress1 = sTemp1
				ELSE
					sPartAddress2 = sTemp1
				END IF
			END IF
		END IF

		iLen = INSTR(INPUT, ";")
		IF iLen > 0
			iLen = iLen - 1
			sTemp1 = LEFT(INPUT, iLen)
			iLen = iLen + 2				
			INPUT = MID(INPUT, iLen)

			sTemp1 = TRIM(sTemp1)
			sTemp2 = LEFT(sTemp1, 4)
			
			IF sTemp2= "ARF="
				sDatabase = MID(sTemp1, 5)
			ELSE 
				sTemp2 = LEFT(sTemp1, 6)
				IF sTemp2 = "INPUT="
					sTemp1 = MID(sTemp1, 7)
				END IF

				IF sPartAddress = ""
					sPartAddress = sTemp1
				ELSE
					IF sPartAddress1 = ""
						sPartAddress1 = sTemp1
					ELSE
						sPartAddress2 = sTemp1
					END IF
				END IF
			END IF
		END IF
	END IF

				
	sTemp1 = TRIM(INPUT)
	INPUT = ""
	sTemp2 = LEFT(sTemp1, 4)

	IF sTemp2= "ARF="
		sDatabase = MID(sTemp1, 5)
	ELSE 
		sTemp2 = LEFT(sTemp1, 6)
		IF sTemp2 = "INPUT="
			sTemp1 = MID(sTemp1, 7)
		END IF
		INPUT = sTemp1
	END IF

	INPUT = sPartAddress2 + INPUT
	INPUT = sPartAddress1 + INPUT
	INPUT = sPartAddress + INPUT

	\IFNDEF STOP_INPUT_ARF_CHANGE
		IF sDatabase = ""
			sDatabase = sARF_NAME
		END IF
	\ELSE
		sDatabase = sARF_NAME
	\ENDIF

	sGIFields = "<FullFields>"
	#<eg> sGIFields = "AdminNameGif.LGA_NAME,AdminNameGif.SE_NAME,AdminNameGif.CE_NAME"

	# the next line is a requirement for DpidGrammar.txt
	INPUT = UCASE(INPUT)	
}

# heart of the grammar:
\INCLUDE DpidGrammar.txt

#continuing post parse section:

	<AssignFields>
	#<eg> LGA_NAME		= GIField1
	#<eg> SE_NAME		= GIField2
	#<eg> CE_NAME		= GIField3
	gifFlags = GIFlags_
	
}
)";

// Accepts ASCII letters, digits and underscore by explicit ranges, so the locale has no say. An
// empty name fails, as does one with a dot, space or hyphen.
bool IsGrammarName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// Cuts after the last slash, backslash or colon, so C:\data\AdminNameGif and data/AdminNameGif
// both give AdminNameGif. A path with none of these comes back whole.
std::string WithoutDirectory(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The last dot starts an extension only when no separator follows it: out/admin.v2 gives
// out/admin, while out.v2/admin stays as it is because its dot belongs to the directory.
std::string WithoutExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("/\\:", dot) != std::string::npos) return path;
    return path.substr(0, dot);
}

// Replaces one occurrence per call and tells whether the placeholder was there. Inserted text is
// not searched again, so a value that contains the placeholder cannot cause a loop.
bool ReplaceFirst(std::string& line, const std::string& placeholder, const std::string& text) {
    size_t at = line.find(placeholder);
    if (at == std::string::npos) return false;
    line.replace(at, placeholder.size(), text);
    return true;
}

}  // namespace

// Gives a two-digit day, a month name and a four-digit year joined by hyphens. The month names are
// a fixed table, so the text stays English under any locale; an empty string means the local time
// could not be had.
std::string DateText() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    struct tm local {};
    if (!localtime_r(&now, &local)) return "";
    char text[32];
    // tm_mon runs from 0 and so indexes the table directly, while tm_year counts from 1900.
    snprintf(text, sizeof text, "%.2d-%s-%.4d", local.tm_mday, months[local.tm_mon], local.tm_year + 1900);
    return text;
}

// Names are checked first, then the template is loaded, the texts are built and the file is
// written, so a bad name or template leaves no output behind. Returns 0, ERR_GIFGRAMMAR_NAME for a
// bad name, -68 for an unreadable template or -65 when the grammar cannot be created.
int WriteLookupGrammar(const GifSpec& spec, const char* specPath, const char* templatePath) {
    std::vector<std::pair<std::string, int>> fields;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        // Fields without a group number are left out of the grammar. The numbering of GIField
        // below therefore counts the kept fields, not the positions in the spec.
        if (!spec.Fields[i].Grouping) continue;
        const std::string& name = spec.Fields[i].OutputName;
        if (!IsGrammarName(name)) {
            WriteErrorLog("Field name not usable in a grammar (letters, digits and _ only): " + name);
            return ERR_GIFGRAMMAR_NAME;
        }
        // FieldSizes runs parallel to spec.Fields, so it is indexed by i and not by the count of
        // kept fields. A size missing at the end of the list becomes 0.
        fields.emplace_back(name, i < spec.FieldSizes.size() ? spec.FieldSizes[i] : 0);
    }
    // The extension is not cut here, so an output name that contains a dot fails the check below.
    const std::string gifName = WithoutDirectory(spec.OutputFile);
    if (!IsGrammarName(gifName)) {
        WriteErrorLog("GIF name not usable in a grammar (letters, digits and _ only): " + gifName);
        return ERR_GIFGRAMMAR_NAME;
    }
    std::string templ = kTemplate;
    // A template named by the caller wins, then the configured one, then the built-in text. A null
    // and an empty argument both count as not named.
    std::string named = templatePath ? templatePath : "";
    if (named.empty()) {
        CorvaneConfig config;
        std::string value;
        if (config.OpenKey("Ambrec") && config.ReadValue("GifGrammarTemplate", value)) named = value;
    }
    if (!named.empty()) {
        FILE* f = fopen(named.c_str(), "rb");
        if (!f) {
            perror(named.c_str());
            return -68;
        }
        templ.clear();
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) templ.append(buffer, n);
        fclose(f);
        WriteLog("Grammar template: " + named);
    }
    // For LGA_NAME of size 40 and SE_NAME of size 50, sizes holds the lines "40, tab, LGA_NAME"
    // and "50, tab, SE_NAME", and assigns sets LGA_NAME from GIField1 and SE_NAME from GIField2.
    // The order in full must match that numbering, so one loop builds all four texts.
    std::string names, full, sizes, assigns;
    for (size_t k = 0; k < fields.size(); ++k) {
        names += (k ? ", " : "") + fields[k].first;
        full += (k ? "," : "") + gifName + "." + fields[k].first;
        sizes += std::to_string(fields[k].second) + "\t" + fields[k].first + "\n";
        assigns += "\t" + fields[k].first + " = GIField" + std::to_string(k + 1) + "\n";
    }
    const std::string output = WithoutExtension(spec.OutputFile) + ".grm";
    std::string text;
    size_t start = 0;
    for (;;) {
        size_t end = templ.find('\n', start);
        std::string line = templ.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The template is read in binary mode, so a carriage return before the newline is still
        // there and is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool write = true;
        size_t eg = line.find("#<eg>");
        // The example mark and all after it go, with the blanks before it. A line that held
        // nothing else is dropped whole, whereas a line that was blank from the start has no mark
        // and is kept.
        if (eg != std::string::npos) {
            line.resize(eg);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            write = !line.empty();
        }
        if (write) {
            ReplaceFirst(line, "<Fields>", names);
            ReplaceFirst(line, "<IniFile>", WithoutDirectory(specPath ? specPath : ""));
            ReplaceFirst(line, "<GifFile>", gifName);
            ReplaceFirst(line, "<Date>", DateText());
            // The sizes are appended after the placeholder is taken out. They already end in a
            // newline, so the one added below leaves a blank line after the list.
            if (ReplaceFirst(line, "<FieldSizesAndNames>", "")) line += sizes;
            ReplaceFirst(line, "<FullFields>", full);
            // The whole line is replaced, not just the placeholder, because each assignment brings
            // its own leading tab.
            if (line.find("<AssignFields>") != std::string::npos) line = assigns;
            text += line + "\n";
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Written under a work name, in place when whole (with the build that holds it).
    const std::string work = OutputStage::WritePath(output);
    FILE* f = fopen(work.c_str(), "w");
    if (!f) {
        perror(work.c_str());
        fprintf(stderr, "Cannot create %s.\n", output.c_str());
        return -65;
    }
    // The write result is kept rather than acted on at once, so that the file gets closed in
    // either case.
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first because buffered bytes may fail only then. Finish runs just when both
    // the write and the close succeeded; otherwise the work file is discarded.
    if (fclose(f) != 0 || !ok || OutputStage::Finish(output) != 0) {
        OutputStage::Discard(output);
        fprintf(stderr, "Cannot create %s.\n", output.c_str());
        return -65;
    }
    return 0;
}
