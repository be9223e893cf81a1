// The field-index tools of geocode files: building the indexes of a spec or
// one defined by questions, re-creating one, and searching through them.

#include "builder/gif/GifIndexTools.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "builder/frame/Console.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifIndexer.h"
#include "builder/gif/GifSpec.h"
#include "builder/gif/GifSpecWizard.h"
#include "builder/gif/GifTools.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "common/files/MTFile.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/HashIndex.h"
#include "datafiles/TstIndexFile.h"

namespace {

// The options of an index's flag word as an index definition.
GifIndexSpec SpecOfFlags(const std::string& gif, const std::string& field, uint64_t flags) {
    GifIndexSpec spec;
    spec.File = gif;
    spec.Field = field;
    // For a .tin both numbers come out as 0, because GifIndexer::Flags leaves them out of the flag
    // word of a name index.
    spec.IgnoreDigits = static_cast<int>(ExtractMultibitFlag<uint64_t>(flags, kGifIndexIgnoreDigits));
    spec.Precision = static_cast<int>(ExtractMultibitFlag<uint64_t>(flags, kGifIndexPrecision));
    // The multibit field holds the bit position of the group flag, counted from 1, so a value
    // other than 0 says that group or locality values were indexed. Just that fact is kept here;
    // the indexer works the position out again from the current record counts.
    spec.GroupAndLocality = ExtractMultibitFlag<uint64_t>(flags, kGifIndexGroupFlagPosition) != 0;
    spec.CaseInsensitive = (flags & kGifIndexCaseInsensitive) != 0;
    spec.IgnoreInBrackets = (flags & kGifIndexIgnoreInBrackets) != 0;
    spec.IgnorePunctuation = (flags & kGifIndexIgnorePunctuation) != 0;
    spec.PPCheck = spec.UniqueValues = spec.ExcludeZeros = false;
    spec.ListOfValuesDelimiter = 0;
    // False selects the hash index in GifIndexer::CreateIndex, so a rebuild writes a .hin even
    // when the options were read from a .tin.
    spec.IndexType = false;
    return spec;
}

// The kind letter and record number of an index value.
char KindOf(uint64_t value, uint64_t groupFlag, uint64_t& record) {
    // With a group flag of 64 the locality bit is 32: 69 (64 + 5) is group 5, 99 (64 + 32 + 3) is
    // locality 3, and 17 is point 17. A group flag of 0 means an index without levels, where every
    // value is a point record.
    if (groupFlag && (value & groupFlag)) {
        const bool locality = (value & (groupFlag / 2)) != 0;
        record = value & ~(groupFlag | groupFlag / 2);
        return locality ? 'L' : 'G';
    }
    record = value;
    return 'P';
}

// False means that no answer could be read, and then answer keeps its earlier content. An empty
// string counts as an answer here; callers for which it means "stop" or "use the default" test for
// it themselves.
bool Ask(const char* prompt, std::string& answer) {
    fprintf(stderr, "%s", prompt);
    char buffer[PATH_MAX];
    if (!ReadAnswer(buffer, sizeof buffer)) return false;
    answer = buffer;
    return true;
}

// The default letter shown in the prompt is plain text and has no link to def, so both must be
// changed together.
bool AskYesNo(const char* prompt, bool def) {
    fprintf(stderr, "%s", prompt);
    return GetYesNo(def);
}

bool IsVariable(const GifField& field) { return IsVariableLengthType(field.Type); }

// A whole item of the delimited list.
bool HoldsItem(const std::string& list, const std::string& item, char delimiter) {
    // An occurrence counts if it is bounded on both sides by a delimiter or an end of the list.
    // For "AB;B" and the item "B", the hit at 1 fails because "A" precedes it, the search goes on
    // from 2, and the hit at 3 succeeds.
    for (size_t at = list.find(item); at != std::string::npos; at = list.find(item, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == delimiter;
        const size_t end = at + item.size();
        if (starts && (end == list.size() || list[end] == delimiter)) return true;
    }
    return false;
}

}  // namespace

// The steps and their order mirror GifIndexer::Normalise. A change to one needs the same change in
// the other, or a search value would no longer equal the key stored for it. Precision is not
// handled here: callers skip this function for indexes that have one.
void NormaliseIndexValue(std::string& value, uint64_t flags, char delimiter) {
    if (flags & kGifIndexCaseInsensitive) StrUpperMe(value);
    if (flags & kGifIndexIgnoreInBrackets) RemoveInBrackets(value);
    if (flags & kGifIndexIgnorePunctuation) RemovePunctuationForIndex(value, delimiter);
}

// A single value is returned uncut; precision applies to pairs. With precision 3, "51.50735" and
// "-0.12776" give "51.507,-0.127". After an error out may hold the first value alone, so its
// content counts only when 0 is returned.
int ReadGifValuePair(GifFile& gif, unsigned record, const GifField& a, const GifField& b, int precision,
                     std::string& out) {
    out.clear();
    auto read = [&](const GifField& field, std::string& value) {
        int rc = 0;
        value = gif.Value(record, field, &rc);
        if (rc)
            fprintf(stderr, "Error %d in reading GIF. File: %s. Record: %u. Field: %s.\n", rc, gif.Name().c_str(), record,
                    field.Name.c_str());
        return rc;
    };
    if (int rc = read(a, out)) return rc;
    if (b.Name.empty()) return 0;
    std::string second;
    if (int rc = read(b, second)) return rc;
    TruncateDecimals(out, precision);
    TruncateDecimals(second, precision);
    out += "," + second;
    return 0;
}

int IndexGifFromSpec(const char* specPath, int indexNumber) {
    GifSpec spec;
    if (int rc = spec.Read(specPath)) return rc;
    const int count = static_cast<int>(spec.Indexes.size());
    if (indexNumber < 0) {
        // Every index of the spec, put in place together.
        OutputStage::Hold hold;
        // The first index that fails ends the loop. Its code goes through the hold, so the later
        // indexes of the spec are not built and the caller gets that code.
        for (const GifIndexSpec& index : spec.Indexes)
            if (int rc = CreateGifFieldIndex(index, spec.Arf)) return hold.End(rc);
        return hold.End(0) == 0 ? 0 : -72;
    }
    // Numbers count from 1, as in the spec's order, so 0 is refused as well and the vector is read
    // at indexNumber - 1 below.
    if (indexNumber < 1 || indexNumber > count) {
        fprintf(stderr, "Invalid index spec number: %d\n", indexNumber);
        return ERR_GIFINDEX_NUMBER;
    }
    return CreateGifFieldIndex(spec.Indexes[static_cast<size_t>(indexNumber) - 1], spec.Arf);
}

// The spec path must be present, as arguments[0] is read whatever count says. Without a second
// argument -1 asks for every index; a second argument that is not a number becomes 0 through atoi,
// which IndexGifFromSpec refuses.
int IndexGifJob(int count, char** arguments) {
    return IndexGifFromSpec(arguments[0], count >= 2 ? atoi(arguments[1]) : -1);
}

int RecreateGifIndex(const std::string& gif, const std::string& field) {
    const std::string base = gif + "_" + field, hin = base + ".hin", tin = base + ".tin";
    uint64_t flags = 0;
    // When both kinds exist, the options of the .hin win. The open file and the index object end
    // with this block, before CreateGifFieldIndex writes a new .hin of the same name.
    if (FileExists_(hin.c_str())) {
        MTFile file;
        if (int rc = file.Open(hin.c_str(), OpenPafType_Disk)) return rc;
        HashIndex index;
        if (int rc = index.BeginRead(file, 2)) return rc;
        flags = index.GetFlags();
    } else if (FileExists_(tin.c_str())) {
        TstIndexFile index;
        char error[256] = "";
        if (int rc = index.Read(tin.c_str(), error, sizeof error)) {
            fprintf(stderr, "Error %d. %s\n", rc, error);
            return rc;
        }
        flags = index.GetFlags();
    } else {
        return 0;
    }
    // The empty directory makes the indexer look for the reference files in the current one, which
    // it needs when the flags say that groups and localities were indexed.
    return CreateGifFieldIndex(SpecOfFlags(gif, field, flags), "");
}

// The answers are collected into a GifIndexSpec, the same definition that a spec file yields, and
// handed to CreateGifFieldIndex. Cancelling or giving an invalid field number or precision returns
// 0, so a caller can't tell it from a finished index.
int CreateGifIndexInteractive() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, false, false)) return rc;
    GifIndexSpec spec;
    spec.File = gif.Name();
    std::string answer = "1";
    // A file with one field skips the question and keeps the "1" set above.
    if (gif.FieldCount() != 1 && !Ask("Enter Field number to index (or two numbers separated by a comma):", answer)) {
        fprintf(stderr, "\nCancelled.\n\n");
        return 0;
    }
    char* rest = nullptr;
    // strtol stops at the first character that is not part of the number, and the second number is
    // read from one character further. "3,5" gives 3 and 5; "3" leaves nothing behind it and gives
    // a single field. Text without a leading number yields 0 and is refused by the range check.
    const long first = strtol(answer.c_str(), &rest, 10);
    if (first < 1 || static_cast<unsigned long>(first) > gif.FieldCount()) {
        fprintf(stderr, "\nInvalid field number.\nAborting.\n\n");
        return 0;
    }
    const GifField a = gif.GetField(static_cast<unsigned>(first));
    spec.Field = a.Name;
    const long second = *rest ? atol(rest + 1) : 0;
    bool pair = false;
    if (second != 0) {
        if (second < 1 || static_cast<unsigned long>(second) > gif.FieldCount()) {
            fprintf(stderr, "\nInvalid second field number.\nAborting.\n\n");
            return 0;
        }
        const GifField& b = gif.GetField(static_cast<unsigned>(second));
        spec.Field = a.Name + "+" + b.Name;
        pair = true;
        // Case is ignored, as in the indexer's own test for this pair. It is the one pair whose
        // key widths depend on a precision, so the others are not asked for it.
        if (strcasecmp(spec.Field.c_str(), "Latitude+Longitude") != 0) {
            fprintf(stderr, "Indexing double field: %s\n", spec.Field.c_str());
            if (IsVariable(a) || IsVariable(b))
                fprintf(stderr, "NOTE: One cannot index a double field if one of them is a list");
        } else {
            fprintf(stderr, "Special Latitude+Longitude index.\n");
            if (!Ask("Precision [default=3]:", answer)) {
                fprintf(stderr, "\nCancelled.\n\n");
                return 0;
            }
            // An empty answer means 3. The range check lets 0 through, but GifIndexKeyWidth
            // accepts that for integer coordinates only and refuses it for fixed-point fields.
            spec.Precision = answer.empty() ? 3 : atoi(answer.c_str());
            if (spec.Precision < 0 || spec.Precision > 7) {
                fprintf(stderr, "Precision must be between 0 and 7\n");
                return 0;
            }
        }
    }
    if (!pair && IsVariable(a) && AskYesNo("Does the field contain a list of values(y/n)[y]?", true)) {
        const char delimiter = gif.ListDelimiter();
        if (!delimiter) {
            fprintf(stderr, "Please define a ListDelimiter in the GIF: %s\n", gif.Name().c_str());
            return ERR_GIFINDEX_NO_LIST;
        }
        fprintf(stderr, "The list delimiter is: %c (ASCII:%d)\n", delimiter, static_cast<unsigned char>(delimiter));
        // Setting the delimiter makes the indexer split each value into items. It does so only for
        // unique-value indexes, which is why the question about unique values further down
        // defaults to yes for a list.
        spec.ListOfValuesDelimiter = delimiter;
    }
    // Yes gives a name index (.tin), which SearchTinIndex can also search for near matches; no
    // gives a hash index (.hin).
    if (!pair) spec.IndexType = AskYesNo("Allow searching with tolerance or by beginning (y/n)[n]?", false);
    // For a pair the type of the first field alone decides whether the text options are asked for.
    if (!IsNumericFieldType(a.Type)) {
        spec.CaseInsensitive = AskYesNo("Case Insensitive index (y/n)[y]?", true);
        spec.IgnoreInBrackets = AskYesNo("Ignore values in brackets (y/n)[n]?", false);
        spec.IgnorePunctuation = AskYesNo("Ignore punctuation (y/n)[y]?", true);
    } else {
        spec.CaseInsensitive = spec.IgnoreInBrackets = spec.IgnorePunctuation = false;
    }
    const bool levels = FileExists_((spec.File + "_G.qzg").c_str()) || FileExists_((spec.File + "_L.qzg").c_str());
    const bool plainAggregate = a.Aggregate == AggregateFunction_None || a.Aggregate == AggregateFunction_Unique;
    const bool aboveCorner = a.DumpLevel == AllowDumpLevel_NotSpecified || a.DumpLevel > AllowDumpLevel_Corner;
    // The question comes last in the chain, so it is put only when a level file exists and the
    // field's aggregate and dump level pass both tests. In every other case the option is false
    // without asking.
    spec.GroupAndLocality = levels && plainAggregate && aboveCorner &&
                            AskYesNo("If Group GIF value exists, index it instead of Point GIF values (y/n)? [y]", true);
    // The indexer opens the file by name for itself, and all that was needed from this handle has
    // been read by now.
    gif.Close();
    spec.PPCheck = AskYesNo(
        "If all secondary points for one primary point have same GIF values,\n only index primary point (y/n)? [n]", false);
    // The indexer refuses a name index with unique values, so the question is left out for one.
    if (!spec.IndexType) {
        char prompt[64];
        snprintf(prompt, sizeof prompt, "Is each value in this field unique (y/n)? [%c]",
                 spec.ListOfValuesDelimiter ? 'y' : 'n');
        spec.UniqueValues = AskYesNo(prompt, spec.ListOfValuesDelimiter != 0);
    }
    spec.ExcludeZeros = AskYesNo("Exclude zeros from the index (y/n)? [n]", false);
    if (AskYesNo("Display now the lines that would go in the spec file (y/n)?", false)) {
        spec.WriteFile(stdout);
        fflush(stdout);
    }
    if (!AskYesNo("Create index now (y/n)? [y]", true)) return 0;
    return CreateGifFieldIndex(spec, "");
}

int ShowHinIndexInfo() {
    const std::vector<std::string> names = SortedFileNames("./*.hin");
    for (size_t i = 0; i < names.size(); ++i) fprintf(stderr, "\t%zu. %s\n", i + 1, names[i].c_str());
    std::string answer;
    if (!Ask("Enter the number or name of the Index File:", answer) || answer.empty()) return -66;
    const int n = atoi(answer.c_str());
    // A number within the list picks that entry; everything else is taken as a file name. With
    // four files listed, "2" opens the second, while "7" is tried as a file called 7.
    const std::string path = n >= 1 && static_cast<size_t>(n) <= names.size() ? names[static_cast<size_t>(n) - 1] : answer;
    MTFile file;
    if (int rc = file.Open(path.c_str(), OpenPafType_Disk)) return rc;
    HashIndex index;
    if (int rc = index.BeginRead(file, 2)) return rc;
    const uint64_t flags = index.GetFlags();
    auto yes = [](bool v) { return v ? "true" : "false"; };
    printf("Field name: %s\n", index.GetFieldName());
    if (const uint64_t digits = ExtractMultibitFlag<uint64_t>(flags, kGifIndexIgnoreDigits))
        printf("Ignore digits: %d\n", static_cast<int>(digits));
    printf("Precision: %d\n", static_cast<int>(ExtractMultibitFlag<uint64_t>(flags, kGifIndexPrecision)));
    printf("List: %s\n", yes(flags & kGifIndexList));
    // The stored number is a bit position and not a yes or no, so it is compared with 0.
    printf("Group & locality also indexed: %s\n", yes(ExtractMultibitFlag<uint64_t>(flags, kGifIndexGroupFlagPosition) != 0));
    printf("Case insensitive: %s\n", yes(flags & kGifIndexCaseInsensitive));
    printf("Ignore in brackets: %s\n", yes(flags & kGifIndexIgnoreInBrackets));
    printf("Ignore punctuation: %s\n", yes(flags & kGifIndexIgnorePunctuation));
    index.DebugOutput();
    fflush(stdout);
    return 0;
}

int SearchTinIndex(const std::string& given) {
    const std::string path = given.empty() ? ChooseFile("index file", "*.tin") : given;
    if (path.empty()) return 0;
    TstIndexFile index;
    // This has to precede Read, which does the loading that it governs.
    index.SetLoadIntoMemory(false);
    char error[256] = "";
    const clock_t start = clock();
    if (int rc = index.Read(path.c_str(), error, sizeof error)) {
        fprintf(stderr, "Error %d. %s\n", rc, error);
        return rc;
    }
    const clock_t ticks = clock() - start;
    fprintf(stderr, "Time taken to load index file: ");
    // clock() counts processor time, and with the POSIX CLOCKS_PER_SEC of one million the limit is
    // one second: 250000 ticks print as 250ms, 1500000 as 1.5s.
    if (ticks > 999999)
        fprintf(stderr, "%gs\n", static_cast<double>(ticks) / CLOCKS_PER_SEC);
    else
        fprintf(stderr, "%ldms\n", static_cast<long>(ticks * 1000 / CLOCKS_PER_SEC));
    const uint64_t groupFlag = GifIndexGroupFlag(index.GetFlags());
    std::string value;
    int records[100];
    auto print = [&](int count) {
        for (int i = 0; i < count; ++i) {
            uint64_t record = 0;
            // The cast through uint32_t keeps a value with bit 31 set positive. Widened straight
            // from int, it would gain 32 set bits above, and KindOf would return them as part of
            // the record number.
            const char kind = KindOf(static_cast<uint64_t>(static_cast<uint32_t>(records[i])), groupFlag, record);
            printf("\t%c: %llu\n", kind, static_cast<unsigned long long>(record));
        }
    };
    for (;;) {
        if (!Ask("\nValue to search for: ", value) || value.empty()) return 0;
        // The typed value gets the same treatment as the stored keys. The delimiter is 0 because a
        // name index is not built from lists.
        NormaliseIndexValue(value, index.GetFlags(), 0);
        int count = index.Search(value.c_str(), records, 100);
        if (count > 0) {
            printf("\nRecord numbers with this value:\n");
            // Near matches are looked for only when the exact search found nothing. Both searches
            // fill the same array, which bounds either result at 100 records.
            print(count);
        } else if ((count = index.NearSearch(value.c_str(), records, 100, false, 1, false, nullptr)) <= 0) {
            printf("\nNo matches found.\n");
        } else {
            printf("\nNear matches found:\n");
            print(count);
        }
        fflush(stdout);
    }
}

int SearchGifField() {
    GifFile gif, groups, localities;
    if (int rc = ShowGifDetails(gif, false, true)) return rc;
    char error[256] = "";
    const std::string name = gif.Name();
    // A hit in the index may be a group or locality record, and its value has to be read from the
    // file of that level.
    if (FileExists_((name + "_G.qzg").c_str())) groups.Open((name + "_G").c_str(), error, sizeof error, OpenPafType_Disk, false);
    if (FileExists_((name + "_L.qzg").c_str())) localities.Open((name + "_L").c_str(), error, sizeof error, OpenPafType_Disk, false);
    std::string answer;
    if (!Ask("Enter the field number to search: ", answer)) return 0;
    const int number = atoi(answer.c_str());
    if (number < 1 || static_cast<unsigned>(number) > gif.FieldCount()) return 0;
    const GifField a = gif.GetField(static_cast<unsigned>(number));
    // While b has no name, ReadGifValuePair reads a alone. It is filled only for the coordinate
    // pair, which is offered when the chosen field is named exactly "Latitude".
    GifField b;
    std::string searched = a.Name;
    if (a.Name == "Latitude" && AskYesNo("Latitude+Longitude (y/n)? [y]:", true)) {
        searched = "Latitude+Longitude";
        b = gif.GetField("Longitude");
    }
    // The names follow GifIndexer::CreateIndex: file, underscore, field, extension. The hash index
    // is preferred, then the name index, and with neither every record is read.
    const std::string hin = name + "_" + searched + ".hin", tin = name + "_" + searched + ".tin";
    if (FileExists_(hin.c_str())) {
        fprintf(stderr, "Using index file: %s\n", hin.c_str());
        MTFile file;
        if (int rc = file.Open(hin.c_str(), OpenPafType_Disk)) return rc;
        HashIndex index;
        if (int rc = index.BeginRead(file, 2)) return rc;
        const uint64_t flags = index.GetFlags();
        const int precision = static_cast<int>(ExtractMultibitFlag<uint64_t>(flags, kGifIndexPrecision));
        const bool list = (flags & kGifIndexList) != 0;
        const char delimiter = gif.ListDelimiter();
        if (list && !delimiter) fprintf(stderr, "Warning. ListDelimiter not defined in GIF");
        const uint64_t groupFlag = GifIndexGroupFlag(flags);
        // Values cut to a precision are indexed as they are, whatever the
        // text options of the index say.
        auto normalise = [&](std::string& text) {
            if (!precision) NormaliseIndexValue(text, flags, delimiter);
        };
        std::string value, text;
        for (;;) {
            if (!Ask("Enter the value to search for: ", value) || value.empty()) return 0;
            // For an index with a precision this changes nothing, so the value must be typed as it
            // was stored: with precision 3 that is "51.507,-0.127" and not the full decimals.
            normalise(value);
            HashIndexSearcher searcher;
            searcher.BeginSearch(&index, value.c_str());
            for (;;) {
                if (int rc = searcher.SearchNext()) {
                    fprintf(stderr, "Error %d in searching index\n", rc);
                    return rc;
                }
                const uint64_t found = searcher.ValueFound();
                // Record numbers start at 1, which leaves 0 free to mark the end of the matches.
                if (found == 0) break;
                uint64_t record = 0;
                const char kind = KindOf(found, groupFlag, record);
                GifFile& source = kind == 'L' ? localities : kind == 'G' ? groups : gif;
                // The level files are addressed by the field number of the point file. The indexer
                // built the index only after checking that name and size agree under that number.
                const GifField& sa = kind == 'P' ? a : source.GetField(static_cast<unsigned>(a.Number));
                const GifField& sb = kind == 'P' || b.Name.empty() ? b : source.GetField(static_cast<unsigned>(b.Number));
                if (int rc = ReadGifValuePair(source, static_cast<unsigned>(record), sa, sb, precision, text)) return rc;
                normalise(text);
                // The hit is verified against the geocode file itself. A record of a list index
                // matches when one of its items equals the value; otherwise the whole text must be
                // equal.
                const bool match = list ? HoldsItem(text, value, delimiter) : text == value;
                // If the searcher can't decide by itself, it is told the outcome and Matched()
                // reflects it below. If it was sure and the text still differs, the index and the
                // file disagree, which is reported.
                if (searcher.NeedToCheck())
                    searcher.SetMatched(match);
                else if (!match)
                    printf("ERROR. Record didn't match:\n");
                if (searcher.Matched()) printf("%c: %i\n", kind, static_cast<int>(record));
            }
            fflush(stdout);
        }
    }
    if (FileExists_(tin.c_str())) {
        fprintf(stderr, "Using index file: %s\n", tin.c_str());
        return SearchTinIndex(tin);
    }
    // No stored options exist in this case, so values are compared as they stand: case and
    // punctuation count, and a list must be equal as a whole.
    fprintf(stderr, "Searching without an index\n");
    int precision = 0;
    if (!b.Name.empty()) {
        if (!Ask("Enter precision:", answer)) return 0;
        precision = atoi(answer.c_str());
    }
    std::string value, text;
    if (!Ask("Enter the value to search for: ", value)) return 0;
    fprintf(stderr, "Searching record:          ");
    const unsigned records = gif.RecordCount();
    for (unsigned r = 1; r <= records; ++r) {
        if (int rc = ReadGifValuePair(gif, r, a, b, precision, text)) return rc;
        if (text == value) printf("%u\n", r);
        // Nine backspaces undo the eight digits and the blank of the count printed before.
        if (r % 1000 == 0) fprintf(stderr, "\b\b\b\b\b\b\b\b\b%8u ", r);
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b\b%8u \n", records);
    fflush(stdout);
    return 0;
}

int EditGifSpecFile() {
    printf("Enter the name of the spec file to create/modify:");
    fflush(stdout);
    char answer[PATH_MAX];
    if (!ReadAnswer(answer, sizeof answer)) return -66;
    GifSpec spec;
    if (FileExists_(answer)) {
        // An existing file that can't be read as a spec is left as it is, and the questions are
        // not started.
        if (int rc = spec.Read(answer)) {
            printf("Error %d in spec file\nDelete spec file and try again\n", rc);
            return rc;
        }
    } else {
        spec.Clear();
    }
    // The file is written only if the wizard returns true. The message needs both steps to
    // succeed, while the return value is 0 either way.
    if (GifSpecWizard(spec) && spec.WriteFile(answer))
        printf("---------------------\nChanges saved to file: %s\n---------------------\n\n", answer);
    fflush(stdout);
    return 0;
}
