// The questions of the GIF spec wizard, step by step.

#include "builder/gif/GifSpecWizard.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/Huffman.h"

namespace {

void Heading(const char* text) { printf("%s\n", text); }

// Offers the current value for editing. PromptString works on a buffer of size bytes that starts
// with the value, cut to size - 1 characters, so size has to count the terminating zero. When the
// prompt is given up, value keeps its old text.
bool AskText(const char* prompt, std::string& value, int size) {
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    snprintf(buffer.data(), buffer.size(), "%s", value.c_str());
    if (!PromptString(prompt, buffer.data(), size)) return false;
    value = buffer.data();
    return true;
}

// 0-based input field of a name (any case); -1 for none.
int FieldIndexByName(const GifSpec& spec, const std::string& name) {
    // With duplicate names the first field wins.
    for (size_t i = 0; i < spec.FieldNames.size(); ++i)
        if (strcasecmp(spec.FieldNames[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

// Past the end of FieldNames the result is a static empty string, so the returned reference stays
// valid and callers may index by Fields, whose size can differ from that of FieldNames.
const std::string& InputName(const GifSpec& spec, size_t i) {
    static const std::string none;
    return i < spec.FieldNames.size() ? spec.FieldNames[i] : none;
}

// What DetectFieldTypes learns about one field from its sampled values. The flags start true and
// are cleared by the first value that breaks them; the maxima only grow. maxIntDigits is shared by
// the whole-number and the decimal test.
struct TypeStats {
    bool allDigits = true;
    bool negative = false;
    bool decimalNumeric = true;
    int maxIntDigits = 0;
    int maxDecimals = 0;
    int maxCode0Length = 0;
    int maxCode1Length = 0;
    int maxLength = 0;

    // Takes one value into the statistics. Example: "-12.50" clears allDigits because of the
    // point; in the decimal test the point is at offset 3, less 1 for the sign gives 2 integer
    // digits, and "50" gives 2 decimals.
    void Add(const char* v) {
        const int n = static_cast<int>(strlen(v));
        const bool minus = v[0] == '-';
        const char* body = minus ? v + 1 : v;
        // True when the text has no character outside the set, which includes the empty text: a
        // blank value passes both numeric tests with 0 digits and does not turn a numeric field
        // into Char.
        auto only = [](const char* p, const char* set) { return strspn(p, set) == strlen(p); };
        if (allDigits) {
            if (only(body, "0123456789")) {
                maxIntDigits = std::max(maxIntDigits, minus ? n - 1 : n);
                negative = negative || minus;
            } else {
                allDigits = false;
            }
        }
        // Whole numbers pass through here as well, so a field that starts with "12" and later has
        // "12.5" loses allDigits but is still a decimal candidate, with its digit counts intact.
        if (decimalNumeric) {
            const char* point = strchr(v, '.');
            if (point) maxDecimals = std::max(maxDecimals, static_cast<int>(strlen(point + 1)));
            if (only(body, "0123456789.")) {
                const int before = point ? static_cast<int>(point - v) : n;
                maxIntDigits = std::max(maxIntDigits, minus ? before - 1 : before);
                negative = negative || minus;
            } else {
                decimalNumeric = false;
            }
        }
        // Measures the value under the built-in codes 0 and 1. A result other than 0 leaves that
        // code's maximum alone. The + 2 keeps the buffer non-empty for an empty value.
        std::vector<unsigned char> out(static_cast<size_t>(2 * n + 2));
        for (int code = 0; code <= 1; ++code) {
            int used = 0;
            if (HuffmanCompress1(out.data(), v, n, static_cast<int>(out.size()), &used, code) == 0) {
                int& longest = code == 0 ? maxCode0Length : maxCode1Length;
                longest = std::max(longest, used);
            }
        }
        maxLength = std::max(maxLength, n);
    }
};

// Level 0 means no level was set and is shown as Point, in line with AskDeriveLevels, which treats
// 0 as Point too.
const char* LevelText(int level) { return ArfFileLevelName(level == 0 ? ArfFileLevel_Point : level); }

}  // namespace

// Asks how group and locality codes come from point codes. A file that is per group or per
// locality has nothing to derive from, so the option is switched off without a question and the
// result is true; false means that a prompt was given up.
bool AskDeriveLevels(GifSpec& spec) {
    if (spec.ArfFileLevel != ArfFileLevel_Point && spec.ArfFileLevel != 0) {
        spec.DeriveOtherLevels = false;
        return true;
    }
    if (!PromptYesNo("Do you want to derive Geographical Codes for Group & Locality from Point?", spec.DeriveOtherLevels))
        return false;
    if (!spec.DeriveOtherLevels) return true;
    std::string from = spec.DeriveLocalityFromPoint ? "Point" : "Group";
    if (!AskText("How do we derive Locality Geographical Codes? From Group or Point", from, 16)) return false;
    // The first letter decides: "p", "Point" and "point" give Point, anything else, an empty
    // answer included, gives Group. The choice is echoed below so that the user sees how the
    // answer was taken.
    spec.DeriveLocalityFromPoint = !from.empty() && (from[0] == 'P' || from[0] == 'p');
    printf("%s\n", spec.DeriveLocalityFromPoint ? "Point" : "Group");
    // MinimumDerivedValueField counts input fields from 1, with 0 for none, so the stored number
    // doubles as the default answer.
    bool minimum = spec.MinimumDerivedValueField != 0;
    if (!PromptYesNo("When deriving other levels, is there a field that needs a minimum value", minimum)) return false;
    if (!minimum) {
        spec.MinimumDerivedValueField = 0;
        return true;
    }
    // The stored number counts from 1 and InputName from 0: field 3 is offered under the name at
    // index 2.
    std::string name = spec.MinimumDerivedValueField ? InputName(spec, static_cast<size_t>(spec.MinimumDerivedValueField) - 1) : "";
    for (;;) {
        if (!AskText("Field to have minimum value", name, 65)) return false;
        const int index = FieldIndexByName(spec, name);
        if (index >= 0) {
            // Back to counting from 1, so that the first input field is not mistaken for "none".
            spec.MinimumDerivedValueField = index + 1;
            break;
        }
        printf("Invalid response. Please re-enter\n");
    }
    // The first prompt given up ends the chain, leaving the locality minimum as it was.
    return PromptInt("What is the minimum value for this field in the Group/Street file", spec.MinimumDerivedValueGroup, 0,
                     INT_MAX) &&
           PromptInt("What is the minimum value for this field in the Locality file", spec.MinimumDerivedValueLocality, 0,
                     INT_MAX);
}

// Shows the stored fields group by group and merges the named ones, round after round, until an
// empty answer. The listing runs over groupings 1 to FieldCount, so the groupings must be
// renumbered into that range before the call and after each merge.
bool AskFieldGroupings(GifSpec& spec) {
    Heading("\nField groupings\n---------------");
    const int count = spec.FieldCount;
    for (;;) {
        printf("Here is the list of fields to be written to the GIF:\n\t");
        for (int g = 1; g <= count; ++g) {
            bool any = false;
            for (size_t i = 0; i < spec.Fields.size(); ++i)
                if (spec.Fields[i].Grouping == g) {
                    printf("%s, ", InputName(spec, i).c_str());
                    any = true;
                }
            if (any) printf("\n\t");
        }
        printf("\n");
        // Declared anew in each round, so the default is empty and plain ENTER ends the loop.
        std::string answer;
        if (!AskText("To create a group of fields, enter the fields separated by a comma\n", answer, 256)) return false;
        if (answer.empty()) return true;
        for (const std::string& name : SplitWithTrimNoEmpties(answer, ',')) {
            const int index = FieldIndexByName(spec, name);
            // The fields named in one answer share a number above the range in use, which takes
            // them out of their former groups. With 5 fields, "A,C" gives both 6 until
            // RenumberGroupings runs below. A field that was not stored (Grouping 0) becomes
            // stored by being named here. Unknown names are reported and the rest of the answer
            // still counts.
            if (index >= 0)
                spec.Fields[static_cast<size_t>(index)].Grouping = count + 1;
            else
                printf("No field with name '%s'\n", name.c_str());
        }
        spec.RenumberGroupings();
    }
}

// Guesses type, width and precision of the stored fields and the primary key from a sample of the
// input file. Needs the groupings and PrimaryKeyField to be settled, since they choose the fields
// to measure. False when there is no path or the file cannot be opened; the types are then left as
// they were.
bool DetectFieldTypes(GifSpec& spec) {
    if (!spec.Path[0]) return false;
    FILE* file = fopen(spec.Path, "r");
    if (!file) return false;
    std::vector<TypeStats> stats(spec.Fields.size());
    LineReader reader(file);
    char* line = nullptr;
    size_t length = 0;
    int lines = 0;
    // SplitLine's fields are read from slot 1 on, hence one slot more than there are fields.
    std::vector<char*> fields(static_cast<size_t>(spec.FieldCount) + 1, nullptr);
    std::vector<char> copy;
    // The line with the field names is skipped without being counted; otherwise its text would
    // turn the numeric fields into Char.
    bool first = spec.FieldNamesOnFirstLine;
    // The sample ends after 10000 data lines, so a value further down that does not fit the guess
    // goes unnoticed here.
    while (lines < 10000 && reader.Next(line, length)) {
        if (first) {
            first = false;
            continue;
        }
        ++lines;
        // Of a longer line, the first 1023 characters are sampled.
        if (length > 1023) line[1023] = '\0';
        copy.assign(line, line + strlen(line) + 1);
        // The split is made in a copy, which has FieldCount + 1 spare zero bytes behind the text's
        // own terminator.
        copy.resize(copy.size() + static_cast<size_t>(spec.FieldCount) + 1, '\0');
        // A line that cannot be split adds nothing to the statistics but has already been counted
        // in lines.
        if (!spec.SplitLine(copy.data(), fields.data(), false, true)) continue;
        // PrimaryKeyField counts from 1, i from 0. The key has Grouping 0, as it is not stored as
        // a field, but its type is wanted too.
        for (size_t i = 0; i < spec.Fields.size(); ++i)
            if (spec.Fields[i].Grouping || static_cast<int>(i) + 1 == spec.PrimaryKeyField)
                stats[i].Add(fields[i + 1] ? fields[i + 1] : "");
    }
    fclose(file);
    // Fewer than 10 lines are too small a sample: the types in the spec stay untouched.
    if (lines < 10) return true;
    // From here on earlier types are discarded. Fields that are neither stored nor the primary key
    // end with type 0.
    for (GifSpecField& f : spec.Fields) f.Type = 0;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!f.Grouping && static_cast<int>(i) + 1 != spec.PrimaryKeyField) continue;
        const TypeStats& s = stats[i];
        // The two maxima may come from different values: "123.4" and "1.25" give 3 + 2 = 5 digits,
        // enough for both at the common precision of 2.
        const int w = s.maxIntDigits + s.maxDecimals;
        // At most 19 digits; longer numbers go on to the tests below. Example: "7" and "-120" give
        // SignedInt with width 3.
        if (s.allDigits && s.maxIntDigits < 20) {
            f.Type = s.negative ? GifFieldType_SignedInt : GifFieldType_Int;
            f.WidthParam = s.maxIntDigits;
            f.Precision = 0;
        } else if (s.decimalNumeric && w < 20 && w / 2 < s.maxCode1Length) {
            // Fixed point is taken when half the digit count, rounded down, is below the longest
            // length under built-in code 1. With 5 digits that is 2, so the coded length must be 3
            // or more; otherwise the field becomes Char.
            f.Type = s.negative ? GifFieldType_SignedFixedFloat : GifFieldType_FixedFloat;
            f.WidthParam = w;
            f.Precision = s.maxDecimals;
        } else {
            f.Type = GifFieldType_Char;
            // Char takes its width from no parameter, and the continue skips the null setting
            // below, which is meant for numeric types.
            f.WidthParam = 0;
            continue;
        }
        // One stored numeric field is enough to switch this on for the whole file. The primary key
        // alone does not, and nothing here switches it off again.
        if (f.Grouping) spec.DistinguishNullFromZero = true;
    }
    return true;
}

// Asks for aggregates, dump levels, output names, options and meta data, in that order. Answers go
// straight into the spec, so when a prompt is given up and the result is false, the earlier
// answers remain in it.
bool AskAggregatesAndOptions(GifSpec& spec) {
    Heading("\nAggreagate Functions\n---------------------");
    bool set = false;
    if (!PromptYesNo("Do you want to set Aggregate functions for fields?", set)) return false;
    if (set) {
        printf("Possible values for the aggregate function:\n");
        for (int code = 1; code <= 11; ++code) printf("%s%s", code == 1 ? " " : ", ", AggregateFunctionName(code));
        printf("\n");
        for (size_t i = 0; i < spec.Fields.size(); ++i) {
            GifSpecField& f = spec.Fields[i];
            if (!f.Grouping) continue;
            const std::string prompt = " Field '" + InputName(spec, i) + "' aggregate function ";
            for (;;) {
                // Taken from the stored code in each round, so after a wrong answer the prompt
                // offers the field's current function and not the mistyped text.
                std::string answer = AggregateFunctionName(f.Aggregate);
                if (!AskText(prompt.c_str(), answer, 32)) return false;
                // The names are matched exactly, with case; 0 stands for an unknown one and
                // repeats the question.
                const int code = AggregateFunctionCode(answer);
                if (code) {
                    f.Aggregate = code;
                    break;
                }
                printf("Unknown Aggregate function\n");
            }
            if (f.Aggregate == AggregateFunction_NearlyUnique) {
                printf("NearlyUnique tolerance is in whole number of records\n or in percent (greater than zero and less "
                       "than 0.5)\n");
                for (;;) {
                    std::string answer;
                    if (!AskText("Tolerance for NearlyUnique", answer, 32)) return false;
                    const double p = atof(answer.c_str());
                    // Two kinds of tolerance share one number: a whole number from 1 up counts
                    // records, a fraction between 0 and 0.5 is a share. "3" and "0.05" are taken,
                    // "2.5" and "0.5" refused, and "5" means five records, not 5 percent. Text
                    // that is no number reads as 0 and is refused.
                    if ((p >= 1 && p == static_cast<double>(static_cast<long long>(p))) || (p > 0 && p < 0.5)) {
                        f.AggregateParameter = p;
                        break;
                    }
                    printf("Invalid value\n");
                }
            } else if (f.Aggregate == AggregateFunction_Common) {
                printf("Percentage required (between 0 and 100 but not 100)");
                for (;;) {
                    std::string answer = "50";
                    if (!AskText("Percentage required (between 0 and 100 but not 100)", answer, 32)) return false;
                    const double p = atof(answer.c_str());
                    if (p >= 0 && p < 100) {
                        // Asked as a percentage but stored as a fraction: 50 becomes 0.5. 100 is
                        // refused, so the stored value stays below 1.
                        f.AggregateParameter = p / 100;
                        break;
                    }
                    printf("Invalid value\n");
                }
            }
        }
    }
    Heading("\nAllow Dumping\n--------------");
    bool dump = false;
    if (!PromptYesNo("Do you want to set the 'Allow Dump Level' for fields?", dump)) return false;
    if (dump) {
        printf("Possible values for the 'Allow Dump Level' are:\n");
        printf("\t%2d=%s\n", 0, "Not specified (does all dumping)");
        for (int code = 1; code <= 10; ++code) printf("\t%2d=%s\n", code, AllowDumpLevelName(code));
        printf("A value includes all values below it. So\n");
        printf("\t%d will do all point level dumping\n", 4);
        printf("\t%d will do point & corner level dumping\n", 5);
        printf("\t%d will do point & street level dumping\n", 7);
        for (size_t i = 0; i < spec.Fields.size(); ++i) {
            if (!spec.Fields[i].Grouping) continue;
            const std::string prompt = "Field '" + InputName(spec, i) + "' dump level";
            if (!PromptInt(prompt.c_str(), spec.Fields[i].DumpLevel, 0, 10)) return false;
        }
    }
    Heading("\nField renaming\n---------------");
    bool rename = false;
    for (size_t i = 0; i < spec.Fields.size(); ++i)
        if (spec.Fields[i].Grouping && spec.Fields[i].OutputName != InputName(spec, i)) rename = true;
    if (!rename && !PromptYesNo("Do you want to rename any fields?", rename)) return false;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        if (!rename || !f.Grouping) {
            // An empty OutputName means that the input name is used; AskIndexes falls back on it
            // in the same way.
            f.OutputName.clear();
            continue;
        }
        std::string name = f.OutputName.empty() ? InputName(spec, i) : f.OutputName;
        const std::string prompt = " Field '" + InputName(spec, i) + "' output name ";
        if (!AskText(prompt.c_str(), name, 256)) return false;
        f.OutputName = name;
    }
    spec.PutCrcInMetaData = true;
    if (!PromptYesNo("Put CRC in meta data?", spec.PutCrcInMetaData)) return false;
    spec.MergeWithCurrentGif = false;
    if (!PromptYesNo("Use current GIF value if no value in new GIF?", spec.MergeWithCurrentGif)) return false;
    Heading("\nMeta-data fields\n----------");
    for (const std::string& entry : spec.MetaData) printf("\t%s\n", entry.c_str());
    if (!spec.MetaData.empty()) {
        bool change = false;
        if (!PromptYesNo("Do you want to change the meta-data fields?", change)) return false;
        if (!change) return true;
    }
    printf("Enter meta-data fields, one per line, in the form Name=Value\n Enter a blank line when finished\n A Value of "
           "<today> is today's date in short date format\n");
    // This prompt is printed directly, so it is flushed before waiting for input; without that it
    // might not show in time.
    fflush(stdout);
    for (;;) {
        char line[256];
        if (!ReadAnswer(line, sizeof line)) return false;
        if (!line[0]) return true;
        // An equal sign anywhere is enough, so "Name=" with an empty value is taken. The line is
        // stored as typed; "<today>" is not replaced here. A line without the sign is dropped and
        // the input goes on.
        if (strchr(line, '='))
            spec.MetaData.emplace_back(line);
        else
            fprintf(stderr, "No equal sign. Ignored.\n");
    }
}

// Rebuilds the list of indexes from the answers. The old list is dropped first, so answering no
// leaves the spec without indexes. Uses the fields' output names, types and aggregates, so those
// have to be settled before.
bool AskIndexes(GifSpec& spec) {
    spec.Indexes.clear();
    Heading("\nCreate indexes\n---------------");
    bool create = false;
    if (!PromptYesNo("Do you want to create indexes on any of these fields?", create)) return false;
    if (!create) return true;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        const GifSpecField& f = spec.Fields[i];
        bool yes = true;
        const std::string prompt = "Create index on field '" + InputName(spec, i) + "'?";
        if (!PromptYesNo(prompt.c_str(), yes)) return false;
        if (!yes) continue;
        GifIndexSpec index;
        index.File = spec.OutputFile;
        // The index refers to the field by its name in the geocode file, which is the input name
        // unless the field was renamed.
        index.Field = f.OutputName.empty() ? InputName(spec, i) : f.OutputName;
        bool latLong = false;
        // Looks for the input names Latitude and Longitude in adjacent fields, in this order and
        // in any case. If the user agrees, one index covers both; if not, Latitude gets an
        // ordinary index and Longitude is asked about in its own turn.
        if (strcasecmp(InputName(spec, i).c_str(), "Latitude") == 0 && i + 1 < spec.Fields.size() &&
            strcasecmp(InputName(spec, i + 1).c_str(), "Longitude") == 0) {
            latLong = true;
            if (!PromptYesNo("Create an index on Latitude+Longitude?", latLong)) return false;
            if (latLong) {
                index.Field = "Latitude+Longitude";
                index.Precision = 3;
                if (!PromptInt("Precision", index.Precision, 0, 7)) return false;
            }
        } else if (IsVariableLengthType(f.Type)) {
            bool list = true;
            if (!PromptYesNo("Does the field contain a list of values?", list)) return false;
            if (list) {
                // A list cannot be taken apart without its delimiter, and the wizard does not ask
                // for one, so it stops here as if cancelled. Answering no to the list question
                // avoids this.
                if (!spec.ListDelimiter) {
                    fprintf(stderr, "Please define a ListDelimiter in the GIF\n");
                    return false;
                }
                index.ListOfValuesDelimiter = spec.ListDelimiter;
            }
        }
        index.GroupAndLocality = false;
        // Offered for the aggregates None and Unique, with yes as the default; for other
        // aggregates the setting stays off.
        if (f.Aggregate == AggregateFunction_None || f.Aggregate == AggregateFunction_Unique) {
            index.GroupAndLocality = true;
            if (!PromptYesNo("If Group GIF value exists, index it instead of Point GIF values?", index.GroupAndLocality))
                return false;
        }
        index.PPCheck = false;
        if (!PromptYesNo("If all secondary points for one primary point have same GIF values,\n only index primary point?",
                         index.PPCheck))
            return false;
        // Yes selects "TST", no "Hash". The combined Latitude+Longitude index is not asked about
        // and keeps the default, Hash.
        if (!latLong && !PromptYesNo("Allow searching with tolerance and by beginning?", index.IndexType)) return false;
        index.UniqueValues = false;
        // Uniqueness is asked about for Hash indexes alone; a TST index keeps false. For a list of
        // values the default answer is yes.
        if (!index.IndexType) {
            index.UniqueValues = index.ListOfValuesDelimiter != 0;
            if (!PromptYesNo("Is each value in this field unique?", index.UniqueValues)) return false;
        }
        if (!PromptYesNo("Exclude zeros from index?", index.ExcludeZeros)) return false;
        if (IsNumericFieldType(f.Type)) {
            // These options concern text. They must be cleared explicitly, because a new
            // GifIndexSpec starts with CaseInsensitive and IgnorePunctuation on.
            index.CaseInsensitive = index.IgnoreInBrackets = index.IgnorePunctuation = false;
        } else {
            index.CaseInsensitive = index.IgnoreInBrackets = index.IgnorePunctuation = false;
            if (!PromptYesNo("Case insensitive?", index.CaseInsensitive) ||
                !PromptYesNo("Ignore what's in brackets?", index.IgnoreInBrackets) ||
                !PromptYesNo("Ignore punctuation?", index.IgnorePunctuation))
                return false;
        }
        spec.Indexes.push_back(index);
        // Longitude is already covered by the combined index, so its turn is skipped.
        if (latLong) ++i;
        printf("\n");
    }
    return true;
}

// Runs the whole dialogue and changes the spec in place; false means it was given up, with the
// answers so far left in the spec. The order matters: the data source supplies the field names and
// count that later questions use, the key fields must be known before choosing what to export, the
// groupings before the types are detected, and names and types before the indexes.
bool GifSpecWizard(GifSpec& spec) {
    printf("\nNOTE: Current values are shown in square brackets: []\nIf you hit ENTER without a response, the current value "
           "will be used.\nTo cancel, enter the End-Of-File character (Ctrl-D).\n");
    Heading("\nOutput File Name\n-----------------");
    fflush(stdout);
    if (!AskText("Enter the name of the Geographical Information File to create\n", spec.OutputFile, kGifSpecMaxNameLength + 1))
        return false;
    bool exists = false;
    if (!PromptDataSourceSpec("Enter the name of the File containing the Geographical Codes\n", true, spec, exists))
        return false;
    // Sizes left at 0 for a delimited file: none (the build measures them);
    // the spec file reader refuses a size of 0.
    if (spec.Delimiter && std::all_of(spec.FieldSizes.begin(), spec.FieldSizes.end(), [](int s) { return s == 0; }))
        spec.FieldSizes.clear();
    // One entry per input field. Entries that exist already keep their settings by position, so a
    // spec that was read from a file can be edited. A negative count is taken as 0, as it would
    // turn into a huge size.
    spec.Fields.resize(static_cast<size_t>(std::max(spec.FieldCount, 0)));
    for (;;) {
        Heading("\nARF File Level\n---------------");
        fflush(stdout);
        std::string level = LevelText(spec.ArfFileLevel);
        if (!AskText("Are these Geographical Codes per Point (address), per Group (street) or per Locality?\n", level, 32))
            return false;
        // The level must be typed exactly, with its capital; anything else gives 0 and repeats the
        // question.
        const int code = level == "Point" ? ArfFileLevel_Point : level == "Group" ? ArfFileLevel_Group
                                                             : level == "Locality" ? ArfFileLevel_Locality : 0;
        if (code) {
            spec.ArfFileLevel = code;
            break;
        }
        printf("Invalid response. Please re-enter\n");
    }
    if (!AskText("ARF (name or path or nothing for current directory)", spec.Arf, 256)) return false;
    if (!AskDeriveLevels(spec)) return false;
    // A point file is tied to its records by the ID, so hasId stays true without a question. Group
    // and locality files may use name fields instead.
    bool hasId = true;
    if (spec.ArfFileLevel != ArfFileLevel_Point) {
        const std::string prompt = std::string("Does the Address Reference File contain a ") + LevelText(spec.ArfFileLevel) + " ID?";
        if (!PromptYesNo(prompt.c_str(), hasId)) return false;
    }
    if (hasId) {
        Heading("\nPrimary key\n------------");
        const std::string prompt = std::string("Which field in this file contains the ") + LevelText(spec.ArfFileLevel) +
                                   " ID in the Address Reference File?\n";
        if (!PromptField(spec, prompt.c_str(), spec.PrimaryKeyField, false)) return false;
    } else {
        Heading("\nKey fields\n------------");
        if (!PromptField(spec, "Which field in this file contains the Locality Name", spec.LocalityField, false) ||
            !PromptField(spec, "Which field in this file contains the State", spec.StateField, false) ||
            !PromptField(spec, "Which field in this file contains the Postcode", spec.PostcodeField, false))
            return false;
        // Street name, type and suffix identify a group; for a locality file the first condition
        // fails and they are not asked for.
        if (spec.ArfFileLevel == ArfFileLevel_Group &&
            (!PromptField(spec, "Which field in this file contains the Street Name", spec.StreetNameField, false) ||
             !PromptField(spec, "Which field in this file contains the Street Type", spec.StreetTypeField, false) ||
             !PromptField(spec, "Which field in this file contains the Street Suffix", spec.StreetSuffixField, false)))
            return false;
    }
    Heading("\nFields to be stored in the Geographical Information file\n---------------------------------------------------------");
    // Newly exported fields get separate numbers above FieldCount, clear of existing groupings in
    // the range 1 to FieldCount. With 5 fields the first new one gets 6, the next 7, until
    // RenumberGroupings runs after the loop.
    int next = spec.FieldCount + 1;
    for (size_t i = 0; i < spec.Fields.size(); ++i) {
        GifSpecField& f = spec.Fields[i];
        // Key fields tie a line to its record and are not stored, even if the spec had a grouping
        // for them.
        if (spec.IsKeyField(static_cast<int>(i))) {
            f.Grouping = 0;
            continue;
        }
        bool exported = f.Grouping != 0;
        const std::string prompt = "\tIs the field '" + InputName(spec, i) + "' to be exported to the GIF?";
        if (!PromptYesNo(prompt.c_str(), exported)) return false;
        // A field that was stored before and still is keeps its number, and with it its place in a
        // group.
        if (!exported)
            f.Grouping = 0;
        else if (!f.Grouping)
            f.Grouping = next++;
    }
    spec.RenumberGroupings();
    if (!AskFieldGroupings(spec)) return false;
    Heading("\nField Types\n------------");
    // Set by PromptDataSourceSpec. The result of the detection is not checked: if the file cannot
    // be opened the dialogue goes on with the types the spec already had, as it does when the file
    // does not exist.
    if (exists)
        DetectFieldTypes(spec);
    else
        printf("\nWARNING: The spec file could not be completed\n\tas the input file doesn't exist.\n");
    if (!AskAggregatesAndOptions(spec) || !AskIndexes(spec)) return false;
    printf("\nDone.\n");
    fflush(stdout);
    return true;
}
