// Street- and locality-level geocode files derived from a finer level: the
// values of the records of each street or locality combined by the fields'
// aggregate functions (or by libvarley), then built like any other file.

#include "builder/gif/GifDerive.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bindings/varley/VarleyWrapper.h"
#include "builder/columndb/Db3WriterField.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/GifBuildDriver.h"
#include "builder/gif/GifBuilder.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/Progress.h"

namespace {

// The largest digit count whose numbers fit the byte width.
int DigitsForWidth(int width, bool isSigned) {
    int digits = 0;
    // Each count is tried and a later fit replaces an earlier one, so the result is the highest of
    // 1 to 20 that fits; it stays 0 when not even one digit does.
    for (int d = 1; d <= 20; ++d)
        if (BytesForDigits(d, isSigned) <= width) digits = d;
    return digits;
}

// A sum may outgrow the longest value of its source field: its derived
// field holds up to this many characters.
constexpr int kSumSize = 15;

// The longest text a derived value of the field may have.
int DerivedSize(const GifField& field) {
    // A Sum over a numeric field of size 4 gets 15, one of size 18 keeps 18, and an Average of
    // size 4 keeps 4. FillDerivedSpec declares the field with this size and FinishRecord cuts the
    // number to it, so both must use the same function.
    return field.Aggregate == AggregateFunction_Sum && IsNumericFieldType(field.Type) ? std::max(field.Size, kSumSize)
                                                                                    : field.Size;
}

// The kind decides how Aggregator compares values and which running total is used.
enum NumberKind { IntegerKind, FloatingKind, TextKind };

NumberKind KindOf(int type) {
    switch (type) {
        case GifFieldType_Int:
        case GifFieldType_SignedInt: return IntegerKind;
        case GifFieldType_FixedFloat:
        case GifFieldType_SignedFixedFloat:
        case GifFieldType_Float: return FloatingKind;
        // Types that are not listed are handled as text: they compare byte by byte, and a Sum or
        // Average over them comes out empty.
        default: return TextKind;
    }
}

// One source field's state over the records of one output record.
struct Aggregator {
    // A copy of the source definition; its Grouping, Aggregate and DumpLevel steer the folding and
    // the clean-up.
    GifField field;
    NumberKind kind = TextKind;
    bool weightedByNext = false;  // Common whose weight is the next (stored Calculated) field
    std::vector<char> read;       // the value of the current source record
    // Being empty also means "nothing taken yet" to Highest and Lowest, and to Unique and First
    // when empty values are not counted.
    std::string text;             // the aggregate
    // The kept number is the parsed form of the text last taken, for Compare; the sum serves Sum
    // and Average only.
    long long keptInt = 0, sumInt = 0;
    double keptFloat = 0, sumFloat = 0;
    // Counts the filled values for Sum and Average, and the records passed to Count for
    // NearlyUnique and Common.
    long count = 0;
    // Turns false when the records conflict; FinishRecord then empties every field of the same
    // Grouping, not just this one.
    bool agreed = true;
    // How many distinct values beyond the first Count accepts before it gives up.
    long allowance = 0;
    // Set for Common: the winning value's average weight per counted record. A Calculated field
    // directly after it prints this number.
    int percentage = 0;
    // Weight collected by each distinct value. The map is sorted, which makes the choice between
    // equally heavy values predictable.
    std::map<std::string, long> weights;

    const char* Value() const { return read.data(); }
    void Take(const char* v) {
        text.assign(v, strnlen(v, static_cast<size_t>(field.Size)));
        if (kind == IntegerKind) keptInt = atoll(v);
        if (kind == FloatingKind) keptFloat = atof(v);
    }
    // -1, 0 or 1: v against what was taken.
    int Compare(const char* v) const {
        // Numbers are compared by value, so "9" is below "10" and "7" equals "007"; the text
        // comparison further down would decide both differently.
        if (kind == IntegerKind) {
            const long long n = atoll(v);
            return n < keptInt ? -1 : n > keptInt;
        }
        if (kind == FloatingKind) {
            const double n = atof(v);
            return n < keptFloat ? -1 : n > keptFloat;
        }
        const int c = strcmp(v, text.c_str());
        return c < 0 ? -1 : c > 0;
    }
    // Must run before the first source record of each output record, or the previous line's values
    // would leak into the next. The argument is the length of the source range, empty values
    // included.
    void Reset(long records) {
        text.clear();
        keptInt = sumInt = 0;
        keptFloat = sumFloat = 0;
        count = 0;
        agreed = true;
        percentage = 0;
        weights.clear();
        const double p = field.AggregateParameter;
        allowance = 0;
        if (field.Aggregate == AggregateFunction_NearlyUnique) {
            // From 1 upwards the parameter is a number of records, capped below half of them: 3
            // with 5 records gives min(3, 2) = 2. Below 1 it is a share: 0.25 of 20 records gives
            // 5.
            if (p >= 1)
                allowance = std::min(static_cast<long>(p), (records - 1) / 2);
            else if (p > 0)
                allowance = static_cast<long>(static_cast<double>(records) * p);
        } else if (field.Aggregate == AggregateFunction_Common) {
            // Here the parameter is the share the winner needs, so the others may fill the rest:
            // 0.75 with 20 records leaves 5. More distinct values than that already rule out a
            // winner, which lets Count stop early; the exact test is in FinishRecord.
            allowance = static_cast<long>(static_cast<double>(records) * (1 - p));
        }
    }
    // Adds one record's value to the weights, or marks the field as not agreed when there are too
    // many distinct values.
    void Count(const char* v, long weight) {
        ++count;
        auto it = weights.find(v);
        // The first value is let in whatever the allowance, so 0 accepts one distinct value and 2
        // accepts three; the next new one ends the agreement.
        if (weights.empty() || it != weights.end())
            weights[v] += weight;
        else if (static_cast<long>(weights.size()) > allowance)
            agreed = false;
        else
            weights.emplace(v, weight);
    }
};

// The state of one DeriveGif call. The entry at index f - 1 belongs to source field f, and
// neighbours matter: Common and Calculated look at the entry beside them.
struct DeriveRun {
    GifFile gif;
    std::vector<Aggregator> fields;
    // Whether an empty value counts as a value of its own while folding. This concerns the current
    // run, not the flag stored in the new file.
    bool nulls = false;
    int minimumField = 0;  // 1-based; 0 none
    int minimumValue = 0;
    // The level being built; FinishRecord uses it to decide which fields must not be given out.
    int level = ArfFileLevel_Group;
};

// Folds source record l (first: the first of the range) into the aggregates.
int AddSourceRecord(DeriveRun& run, unsigned l, bool first) {
    // All fields are read before any is folded, because a weighted Common needs the value that the
    // next field has in this same record.
    for (size_t f = 0; f < run.fields.size(); ++f) {
        Aggregator& a = run.fields[f];
        int rc = run.gif.GetFieldValue(l, a.field, a.read.data(), static_cast<int>(a.read.size()));
        if (rc) {
            WriteErrorLog(StringPrintf("Error %d in reading GIF. File: %s. Record: %u. Field : %s", rc,
                                       run.gif.Name().c_str(), l, a.field.Name.c_str()));
            return rc;
        }
    }
    for (size_t f = 0; f < run.fields.size(); ++f) {
        Aggregator& a = run.fields[f];
        const char* v = a.Value();
        const bool empty = !*v;
        switch (a.field.Aggregate) {
            case AggregateFunction_None:
            case AggregateFunction_Unique:
                // For text values "A", "", "A": when empty values are not counted the second is
                // skipped and the field agrees on "A"; when they are counted, "" differs from "A"
                // and the field is marked as not agreed.
                if (!empty || run.nulls) {
                    if (first || (!run.nulls && a.text.empty()))
                        a.Take(v);
                    else if (a.Compare(v) != 0)
                        a.agreed = false;
                }
                break;
            case AggregateFunction_Highest:
                // Empty values are passed over here and for Lowest whatever the null setting, as
                // an empty text would otherwise be taken for a number 0 or the lowest string.
                if (!empty && (a.text.empty() || a.Compare(v) > 0)) a.Take(v);
                break;
            case AggregateFunction_Lowest:
                if (!empty && (a.text.empty() || a.Compare(v) < 0)) a.Take(v);
                break;
            case AggregateFunction_Average:
            case AggregateFunction_Sum:
                // Only filled values enter the divisor: "10", "", "20" average to 15, not 10.
                if (!empty) {
                    if (a.kind == IntegerKind) a.sumInt += atoll(v);
                    if (a.kind == FloatingKind) a.sumFloat += atof(v);
                    ++a.count;
                }
                break;
            case AggregateFunction_First:
                // With nulls counted, the first record decides even if its value is empty;
                // otherwise the search goes on until a filled value has been taken.
                if ((run.nulls && first) || (!run.nulls && a.text.empty())) a.Take(v);
                break;
            case AggregateFunction_Last:
                if (!empty || run.nulls) a.Take(v);
                break;
            case AggregateFunction_NearlyUnique:
            case AggregateFunction_Common: {
                // A plain record weighs 100, so that it compares with records whose value carries
                // a percentage from an earlier aggregation.
                long weight = 100;
                if (a.weightedByNext) {
                    weight = atoi(run.fields[f + 1].Value());
                    // An empty, unreadable or out-of-range percentage falls back to the full
                    // weight.
                    if (weight < 1 || weight > 100) weight = 100;
                }
                // After a conflict nothing more is counted, since the field will be emptied
                // anyway.
                if ((!empty || run.nulls) && a.agreed) a.Count(v, weight);
                break;
            }
            default: break;  // List, Calculated
        }
    }
    return 0;
}

// A negative size is raised to 0 first; cast directly it would become a huge length and cut
// nothing.
std::string Cut(const std::string& text, int size) { return text.substr(0, static_cast<size_t>(std::max(size, 0))); }

// The aggregates after the last record of the range, then the line's values.
void FinishRecord(DeriveRun& run) {
    // The order of the steps matters: all aggregates are finished, then conflicting groupings are
    // emptied, then the minimum is applied, and fields restricted by level are emptied last.
    for (size_t f = 0; f < run.fields.size(); ++f) {
        Aggregator& a = run.fields[f];
        const double p = a.field.AggregateParameter;
        switch (a.field.Aggregate) {
            case AggregateFunction_Average:
            case AggregateFunction_Sum:
                // An integer average drops its fraction: a sum of 7 over 2 values gives "3".
                if (a.count > 0 && a.kind == IntegerKind) {
                    const long long v = a.field.Aggregate == AggregateFunction_Average ? a.sumInt / a.count : a.sumInt;
                    a.text = Cut(StringPrintf("%lld", v), DerivedSize(a.field));
                } else if (a.count > 0 && a.kind == FloatingKind) {
                    const double v = a.field.Aggregate == AggregateFunction_Average ? a.sumFloat / static_cast<double>(a.count)
                                                                                     : a.sumFloat;
                    a.text = Cut(StringPrintf("%.*f", a.field.Precision, v), DerivedSize(a.field));
                } else {
                    // Without any filled value the result is empty rather than "0", which keeps
                    // "unknown" apart from a real zero.
                    a.text.clear();
                }
                break;
            case AggregateFunction_NearlyUnique:
            case AggregateFunction_Common: {
                if (!a.agreed) break;
                long best = 0, total = 0;
                for (const auto& [value, weight] : a.weights) {
                    // Only a strictly greater weight replaces the leader, so on a tie the value
                    // that sorts first wins: "A" and "B" with 200 each give "A".
                    if (weight > best) {
                        best = weight;
                        a.text = Cut(value, a.field.Size);
                    }
                    total += weight;
                }
                const double rest = static_cast<double>(total - best);
                // With 8 records of "A" and 2 of "B" the total is 1000 and the rest 200. A
                // tolerance of 2 records accepts this (200 is not above 200, and is below half of
                // the total); a tolerance of 0.1 rejects it, as 200 is above 100.
                if (a.field.Aggregate == AggregateFunction_NearlyUnique) {
                    // The weights count 100 a record: a whole-number tolerance
                    // is a number of records.
                    if (p < 1 ? rest > static_cast<double>(total) * p : rest > p * 100 || total - best >= total / 2)
                        a.agreed = false;
                } else if (a.count < 1) {
                    // Nothing was counted, so there is no common value; the branch also keeps the
                    // division below from dividing by zero.
                    a.agreed = false;
                } else {
                    // If 3 of 4 plain records share a value, 300 / 4 gives 75. A required share of
                    // 0.75 is met, one of 0.8 is not. The test uses the unrounded quotient, while
                    // the stored percentage is cut to a whole number.
                    a.percentage = static_cast<int>(best / a.count);
                    if (100 * p > static_cast<double>(best) / static_cast<double>(a.count)) a.agreed = false;
                }
                break;
            }
            case AggregateFunction_Calculated:
                // Works because fields are finished in ascending order: the percentage of the
                // Common just before is already set. Both fields must be in the same Grouping, so
                // a failed Common empties this one too.
                if (a.agreed && f > 0 && run.fields[f - 1].field.Aggregate == AggregateFunction_Common &&
                    run.fields[f - 1].field.Grouping == a.field.Grouping) {
                    std::string text = std::to_string(run.fields[f - 1].percentage);
                    // A percentage that does not fit is left out rather than shortened: "100" in a
                    // field of size 2 stays empty, since "10" would be a wrong figure.
                    if (static_cast<int>(text.size()) <= a.field.Size) a.text = text;
                }
                break;
            default: break;
        }
    }
    // One conflict empties the whole grouping, so that a line never shows some values of a group
    // without the others. This has to wait until every field is finished, because the conflict may
    // lie in a later field than the one it empties.
    for (const Aggregator& a : run.fields)
        if (!a.agreed)
            for (Aggregator& b : run.fields)
                if (b.field.Grouping == a.field.Grouping) b.text.clear();
    if (run.minimumField) {
        Aggregator& m = run.fields[static_cast<size_t>(run.minimumField) - 1];
        const int value = atoi(m.text.c_str());
        // With a minimum of 5, "3" becomes "5", while "0" and an empty text stay as they are.
        // Fields emptied by a conflict therefore do not come back with the minimum.
        if (value != 0 && value < run.minimumValue) m.text = std::to_string(run.minimumValue);
    }
    // A field with a DumpLevel below the one of the new level is emptied, and 0 means no
    // restriction. The column itself remains, so the line keeps its number of tabs.
    const int dumpBelow = run.level == ArfFileLevel_Group ? AllowDumpLevel_Group : AllowDumpLevel_Locality;
    for (Aggregator& a : run.fields)
        if (a.field.DumpLevel && a.field.DumpLevel < dumpBelow) a.text.clear();
}

// "<name>" + suffix of the levels, and the ARF directory with its "/".
std::string DirectoryOf(const std::string& arf) {
    // An empty name must stay empty: file names are appended to the result, and a lone "/" would
    // send them to the root directory.
    return arf.empty() || arf.back() == '/' ? arf : arf + "/";
}

// Asks only when no name was given. False means there was no answer or an empty one, and the
// callers then end with 0 without building anything.
bool AskName(std::string& name) {
    if (!name.empty()) return true;
    fprintf(stderr, "Enter the name of the Geographical Index File:");
    char answer[257];
    if (!ReadAnswer(answer, sizeof answer) || !answer[0]) return false;
    name = answer;
    return true;
}

// The source range [first, end) of record j of the new level.
int SourceRange(ArfDatabases& db, int kind, long j, uint32_t& first, uint32_t& end) {
    GroupRec group;
    LocalityRec locality;
    int rc;
    // A street's group record holds its range of points directly.
    if (kind == GifDerive_StreetFromPoint) {
        if ((rc = db.Group(j, group)) != 0) return rc;
        first = group.FirstPointRecno;
        end = group.EndPointRecno;
        return 0;
    }
    if ((rc = db.Locality(j, locality)) != 0) return rc;
    if (kind == GifDerive_LocalityFromStreet) {
        first = locality.FirstGroupRecno;
        end = locality.EndGroupRecno;
        return 0;
    }
    // A locality's points are found through its groups: from the first point of its first group to
    // the end of its last group. For groups [4, 7) the records 4 and 6 are read; this relies on
    // the points of consecutive groups following one another.
    first = end = 0;
    // A locality without groups gets the empty range [0, 0). It still receives a line in the
    // output, with its number and empty values.
    if (locality.FirstGroupRecno >= locality.EndGroupRecno) return 0;
    if ((rc = db.Group(locality.FirstGroupRecno, group)) != 0) return rc;
    first = group.FirstPointRecno;
    end = group.EndPointRecno;
    // With a single group the end is already known and no second record is read.
    if (locality.EndGroupRecno - 1 > locality.FirstGroupRecno) {
        if ((rc = db.Group(locality.EndGroupRecno - 1, group)) != 0) return rc;
        end = group.EndPointRecno;
    }
    return 0;
}

// Opens the record databases of the new level (and the groups of a
// locality's points): 0 or the open code after its message.
int OpenLevels(ArfDatabases& db, const std::string& arf, bool groups, bool localities) {
    // Localities derived from points need both databases, because SourceRange goes from the
    // locality to its groups; the other derivations need just one.
    if (groups)
        if (int rc = db.Open(ArfDatabases::Groups)) {
            WriteErrorLog("Error in opening " + arf + "Group.db/p");
            return rc;
        }
    if (localities)
        if (int rc = db.Open(ArfDatabases::Localities)) {
            WriteErrorLog("Error in opening " + arf + "Locality.db/p");
            return rc;
        }
    return 0;
}

void ShowProgress(long j, long every) {
    // Eight backspaces take the cursor back over the previous eight-character number. The callers
    // print eight blanks before their loop, so the first call also has something to overwrite.
    if (j % every == 0 && TimeToShowProgress()) fprintf(stderr, "\b\b\b\b\b\b\b\b%8ld", j);
}

}  // namespace

// Fills slot n from a field of an existing file. The slots must have been allocated beforehand;
// the index must lie inside both Fields and FieldCount, or the result is -90 and nothing is
// changed.
int GifSpec::CopyGifFieldDef(int n, const GifField& field) {
    if (n < 0 || n >= static_cast<int>(Fields.size()) || n >= FieldCount) {
        fprintf(stderr, "\nInvalid index passed to CopyGifFieldDef\n");
        return -90;
    }
    const size_t u = static_cast<size_t>(n);
    GifSpecField& f = Fields[u];
    f.Grouping = field.Grouping;
    f.Aggregate = field.Aggregate;
    f.DumpLevel = field.DumpLevel;
    f.AggregateParameter = field.AggregateParameter;
    f.Type = field.Type;
    f.Precision = field.Precision;
    // Names and sizes are kept in vectors of their own, which may be shorter than Fields; they are
    // extended before being indexed.
    if (FieldNames.size() < Fields.size()) FieldNames.resize(Fields.size());
    if (FieldSizes.size() < Fields.size()) FieldSizes.resize(Fields.size());
    FieldNames[u] = field.Name.substr(0, kGifSpecMaxNameLength);
    f.OutputName = FieldNames[u];
    FieldSizes[u] = field.Size;
    // The source knows its width in bytes, while the spec wants digits for numbers; text types
    // take the byte width unchanged.
    switch (field.Type) {
        case GifFieldType_Int:
        case GifFieldType_FixedFloat:
        case GifFieldType_SignedInt:
        case GifFieldType_SignedFixedFloat: {
            const bool isSigned = field.Type == GifFieldType_SignedInt || field.Type == GifFieldType_SignedFixedFloat;
            f.WidthParam = DigitsForWidth(field.Width, isSigned);
            // A percentage field that the reader adds holds up to "100".
            if (field.IsVirtual()) f.WidthParam = std::max(f.WidthParam, field.Size);
            break;
        }
        // A field of this type ends the whole derivation: FillDerivedSpec passes the code on
        // before the spec or any data has been written.
        case GifFieldType_Float: fprintf(stderr, "Float type not yet supported\n"); return -70;
        case GifFieldType_AlphaNum:
        case GifFieldType_NumAlpha:
        case GifFieldType_Char: f.WidthParam = field.Width; break;
        default: break;
    }
    return 0;
}

// Describes the temporary text file that DeriveGif and DeriveGifBySearch write afterwards, so the
// two sides must match: tabs as delimiter, a first line with names, the record number in slot 0
// and source field m in slot m.
int FillDerivedSpec(GifSpec& spec, const GifFile& source, int level, const std::string& arf,
                    const std::string& outputFile) {
    spec.Clear();
    snprintf(spec.Path, sizeof spec.Path, "%s", kDerivedGifInput);
    spec.Delimiter = '\t';
    spec.QuoteChar = 0;
    spec.FieldNamesOnFirstLine = true;
    const int n = static_cast<int>(source.FieldCount());
    spec.FieldCount = n + 1;
    spec.FieldNames.assign(static_cast<size_t>(n) + 1, std::string());
    spec.FieldSizes.assign(static_cast<size_t>(n) + 1, 0);
    spec.Fields.assign(static_cast<size_t>(n) + 1, GifSpecField());
    spec.FieldNames[0] = "_Recno_";
    spec.FieldSizes[0] = 10;
    spec.Fields[0].Type = GifFieldType_Int;
    spec.Fields[0].OutputName = "_Recno_";
    // Counted from 1, unlike the slots: this is slot 0.
    spec.PrimaryKeyField = 1;
    spec.ArfFileLevel = level;
    spec.FileAlreadySorted = true;
    spec.DistinguishNullFromZero = true;
    spec.AllowDuplicates = false;
    spec.KeepInputOrder = false;
    // Taken over as they are; DeriveGif adjusts the flag for null values afterwards.
    spec.GifFlags = source.Flags();
    spec.ListDelimiter = source.ListDelimiter();
    spec.GifId = source.GifId();
    spec.Arf = arf;
    spec.MetaData = source.MetaData();
    spec.OutputFile = outputFile.substr(0, kGifSpecMaxNameLength);
    for (int m = 1; m <= n; ++m) {
        const GifField& field = source.GetField(static_cast<unsigned>(m));
        if (int rc = spec.CopyGifFieldDef(m, field)) return rc;
        const size_t u = static_cast<size_t>(m);
        // Comes after the copy, which has just set the source's own sizes. A Sum of size 4 is
        // declared with 15 characters and at least 15 digits here, so that its totals find room.
        if (DerivedSize(field) > field.Size) {
            spec.FieldSizes[u] = DerivedSize(field);
            spec.Fields[u].WidthParam = std::max(spec.Fields[u].WidthParam, kSumSize);
        }
    }
    spec.GroupedFieldCount = n;
    return 0;
}

// The set's point file and locality format, and the work folder: 0, -60 or -31.
static int PrepareArf(const std::string& arf, int& localityWidth, unsigned char& nz) {
    bool compressed = false;
    if (!ProbeArfPointFile(compressed, arf, true)) return -60;
    // The callers hand both values to ArfDatabases, which needs them to read the locality records.
    GetArfCompressionFormat(localityWidth, nz, arf.c_str());
    return MakeDirectory(kGifTempDir) ? 0 : -31;
}

// Opens the source, writes the spec, folds each street's or locality's source records into one
// text line, and finally lets BuildGif turn spec and text into the new file. A result of 0 is also
// returned when no name is entered or the user declines.
int DeriveGif(bool interactive, const std::string& arfGiven, int kind, const char* gifName, const char* minimumField,
              int minimumValue) {
    if (kind < GifDerive_StreetFromPoint || kind > GifDerive_LocalityFromPoint) {
        fprintf(stderr, "\nInvalid GifDeriveEnum: %d\n", kind);
        return -82;
    }
    const std::string arf = DirectoryOf(arfGiven);
    int localityWidth = 2;
    unsigned char nz = 0;
    if (int rc = PrepareArf(arf, localityWidth, nz)) return rc;
    std::string name = gifName ? gifName : "";
    if (!AskName(name)) return 0;
    const bool street = kind == GifDerive_StreetFromPoint;
    // Only the derivation from streets reads a derived file: for the name "abc" it opens "abc_G",
    // the other two open "abc".
    const std::string source = name + (kind == GifDerive_LocalityFromStreet ? "_G" : "");

    auto run = std::make_unique<DeriveRun>();
    char error[256] = "";
    // The source as the build holding it has it (it may still wait to be put in place).
    int rc = run->gif.Open(OutputStage::ReadBase(source, ".qzg").c_str(), error, sizeof error, OpenPafType_Mapped, false);
    if (rc) {
        WriteErrorLog(StringPrintf("%s (%d)", error, rc));
        return rc;
    }
    run->level = street ? ArfFileLevel_Group : ArfFileLevel_Locality;
    GifSpec spec;
    if ((rc = FillDerivedSpec(spec, run->gif, run->level, arf, name)) != 0) return rc;
    // The new file is marked by default so that a later derivation from it counts empty values.
    // The current run follows the source's own flag instead, and the two questions below can
    // change each setting separately.
    spec.GifFlags |= kGifFlagIncludeNullInAggregates;
    run->nulls = (run->gif.Flags() & kGifFlagIncludeNullInAggregates) != 0;
    if (interactive) {
        fprintf(stderr, "Mark created GIF with 'IncludeNullInAggregate'? [default:y] (y/n)");
        if (!GetYesNo(true)) spec.GifFlags &= ~kGifFlagIncludeNullInAggregates;
        fprintf(stderr, "IncludeNullInAggregate while creating this GIF? [default:%c] (y/n)", run->nulls ? 'y' : 'n');
        run->nulls = GetYesNo(run->nulls);
    }
    // Written only after the flag has been settled, since BuildGif works from this file and not
    // from the spec in memory.
    if (!spec.WriteFile(kDerivedGifSpec)) {
        WriteErrorLog(std::string("Cannot open '") + kDerivedGifSpec + "' for writing");
        return -65;
    }

    const unsigned count = run->gif.FieldCount();
    if (minimumField && *minimumField) {
        // Stops at the first name that matches, ignoring case. A name that is not found leaves 0,
        // and no minimum is applied.
        for (unsigned f = 1; f <= count && !run->minimumField; ++f)
            if (strcasecmp(run->gif.GetField(f).Name.c_str(), minimumField) == 0) run->minimumField = static_cast<int>(f);
        run->minimumValue = minimumValue;
    } else if (interactive) {
        for (unsigned f = 1; f <= count; ++f) fprintf(stderr, "%u. %s\n", f, run->gif.GetField(f).Name.c_str());
        fprintf(stderr, "Do one of the above fields need to have a miminum non-null value?\nIf so, enter the field number: ");
        char answer[PATH_MAX];
        if (ReadAnswer(answer, sizeof answer)) {
            const int n = atoi(answer);
            // Text that is no number reads as 0 and, like any number out of range, selects no
            // field.
            if (n >= 1 && n <= static_cast<int>(count)) run->minimumField = n;
        }
        run->minimumValue = minimumValue;
    }
    if (run->minimumField && run->minimumValue == 0 && interactive) {
        fprintf(stderr, "Enter the minimum non-null value for %s:",
                run->gif.GetField(static_cast<unsigned>(run->minimumField)).Name.c_str());
        char answer[PATH_MAX];
        if (ReadAnswer(answer, sizeof answer)) run->minimumValue = atoi(answer);
    }
    fprintf(stderr, "%s%s%s will be created based on %s%s and %s.db/p\n", name.c_str(), street ? "_G" : "_L", ".qzg",
            source.c_str(), ".qzg", street ? "Group" : "Locality");
    if (interactive) {
        fprintf(stderr, "Continue? (y/n)");
        // The default is no, so a bare Enter cancels. The spec has been written by now, but no
        // data.
        if (!GetYesNo(false)) {
            fprintf(stderr, "Cancelled.\n");
            return 0;
        }
    }
    if (count > kDeriveMaxFields) {
        WriteErrorLog("Too many fields in " + source + ": " + std::to_string(count));
        return -69;
    }
    run->fields.resize(count);
    for (unsigned f = 1; f <= count; ++f) {
        Aggregator& a = run->fields[f - 1];
        a.field = run->gif.GetField(f);
        a.kind = KindOf(a.field.Type);
        a.read.assign(static_cast<size_t>(GifFile::ValueRoom(a.field)), '\0');
        // The next field serves as weight only if it exists and its percentages are stored in the
        // source. AddSourceRecord relies on this check when it reads the entry at f + 1.
        a.weightedByNext = a.field.Aggregate == AggregateFunction_Common && f < count &&
                           run->gif.GetField(f + 1).Aggregate == AggregateFunction_Calculated &&
                           !run->gif.GetField(f + 1).IsVirtual();
    }

    ArfDatabases db(localityWidth, nz != 0, arf);
    if ((rc = OpenLevels(db, arf, kind != GifDerive_LocalityFromStreet, !street)) != 0) return rc;
    if ((rc = LoadArfCodeRecs(arf.c_str(), gCodeRecs)) != 0) {
        WriteErrorLog(StringPrintf("Error %d in loading %sCode.cpr", rc, arf.c_str()));
        return rc;
    }
    const long records = street ? db.GroupCount() : db.LocalityCount();
    FILE* out = OpenBuffered(kDerivedGifInput, "w");
    if (!out) {
        WriteErrorLog(std::string("Cannot open output file ") + kDerivedGifInput);
        return -65;
    }
    fprintf(out, "%s\n", Join(spec.FieldNames, '\t').c_str());
    fprintf(stderr, "        ");
    for (long j = 1; j <= records; ++j) {
        uint32_t first = 0, end = 0;
        if ((rc = SourceRange(db, kind, j, first, end)) != 0) {
            WriteErrorLog(StringPrintf("Error %d in reading %s record %ld", rc, street ? "Group" : "Locality", j));
            CloseBuffered(out);
            return rc;
        }
        // The numbers are unsigned, so a plain subtraction would wrap to a huge span if the end
        // lay before the start.
        const long span = end > first ? static_cast<long>(end - first) : 0;
        // Done for empty ranges too, otherwise such a line would repeat the values of the one
        // before.
        for (Aggregator& a : run->fields) a.Reset(span);
        for (uint32_t l = first; l < end; ++l)
            if ((rc = AddSourceRecord(*run, l, l == first)) != 0) {
                CloseBuffered(out);
                return rc;
            }
        // Also runs when no record was folded, so that every street or locality gets its line.
        FinishRecord(*run);
        fprintf(out, "%ld", j);
        for (const Aggregator& a : run->fields) {
            fputc('\t', out);
            fputs(a.text.c_str(), out);
        }
        fputc('\n', out);
        ShowProgress(j, kind == GifDerive_LocalityFromPoint ? 10 : 100);
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b%8ld\n", records);
    // The pointer is kept because the buffer is released only after the file has been closed, when
    // the last data has gone through it.
    FILE* closing = out;
    rc = CloseOutput(out);
    ReleaseBuffer(closing);
    // A failed close may mean an incomplete text file, so the build is not started.
    if (rc != 0) return rc;
    // Drops the source file and the aggregates before the build, which no longer needs them.
    run.reset();
    return BuildGif(kDerivedGifSpec);
}

// Produces the same kind of spec and text file as DeriveGif, but the library does the aggregating:
// it receives the record numbers of each range and returns one text per field group. It always
// asks for confirmation, and localities are derived from streets only.
int DeriveGifBySearch(const std::string& arfGiven, bool locality, const char* gifName) {
    const std::string arf = DirectoryOf(arfGiven);
    int localityWidth = 2;
    unsigned char nz = 0;
    if (int rc = PrepareArf(arf, localityWidth, nz)) return rc;
    VarleyWrapper varley;
    int rc = varley.Load(nullptr, 0);
    if (rc) return rc;
    std::string name = gifName ? gifName : "";
    if (!AskName(name)) return 0;
    const std::string source = name + (locality ? "_G" : "");
    fprintf(stderr, "%s%s%s will be created based on %s%s and %s.db/p\nContinue? (y/n)", name.c_str(),
            locality ? "_L" : "_G", ".qzg", source.c_str(), ".qzg", locality ? "Locality" : "Group");
    if (!GetYesNo(false)) {
        fprintf(stderr, "Cancelled.\n");
        return 0;
    }
    GifFile gif;
    char error[256] = "";
    if ((rc = gif.Open(source.c_str(), error, sizeof error, OpenPafType_Disk, false)) != 0) {
        fprintf(stderr, "Error %d: %s\n", rc, error);
        return rc;
    }
    GifSpec spec;
    if ((rc = FillDerivedSpec(spec, gif, locality ? ArfFileLevel_Locality : ArfFileLevel_Group, arf, name)) != 0)
        return rc;
    if (!spec.WriteFile(kDerivedGifSpec)) {
        fprintf(stderr, "Cannot open '%s' for writing\n", kDerivedGifSpec);
        return -65;
    }
    const unsigned fields = gif.FieldCount(), groups = gif.FieldGroupCount(false);
    // The limit applies to fields and field groups alike, and is checked before any output is
    // opened.
    if (fields > kDeriveMaxFields) {
        fprintf(stderr, "Too many fields in %s: %u\n", source.c_str(), fields);
        return -69;
    }
    if (groups > kDeriveMaxFields) {
        fprintf(stderr, "Too many groups in %s: %u\n", source.c_str(), groups);
        return -69;
    }
    std::vector<std::string> values(fields);
    ArfDatabases db(localityWidth, nz != 0, arf);
    // One database is enough, as neither of the two ranges used here needs a step from locality to
    // group.
    if ((rc = OpenLevels(db, arf, !locality, locality)) != 0) return rc;
    if ((rc = LoadArfCodeRecs(arf.c_str(), gCodeRecs)) != 0) return rc;
    const long records = locality ? db.LocalityCount() : db.GroupCount();
    FILE* out = OpenBuffered(kDerivedGifInput, "w");
    if (!out) return -65;
    fprintf(out, "%s\n", Join(spec.FieldNames, '\t').c_str());
    const int wanted = locality ? AllowDumpLevel_Locality : AllowDumpLevel_Group;
    std::vector<int> list;
    std::vector<char> result;
    fprintf(stderr, "        ");
    for (long j = 1; j <= records; ++j) {
        uint32_t first = 0, end = 0;
        if ((rc = SourceRange(db, locality ? GifDerive_LocalityFromStreet : GifDerive_StreetFromPoint, j, first,
                              end)) != 0) {
            CloseBuffered(out);
            return rc;
        }
        list.clear();
        for (uint32_t r = first; r < end; ++r) list.push_back(static_cast<int>(r));
        // The library gets no length, so a 0 ends the list; for an empty range it is the only
        // entry.
        list.push_back(0);
        // Fields of groups skipped below, or returned with too few pieces, must come out empty
        // instead of showing the previous line's values.
        for (std::string& v : values) v.clear();
        for (unsigned g = 1; g <= groups; ++g) {
            const GifFieldGroup& group = gif.GetFieldGroup(g);
            // The same rule as in FinishRecord, applied per group: 0 means unrestricted, and a
            // level below the wanted one leaves the fields empty.
            if (group.DumpLevel != 0 && group.DumpLevel < wanted) continue;
            // One byte more than the group's size for the terminating zero; refilling it each time
            // removes the previous result.
            result.assign(static_cast<size_t>(group.Size) + 1, '\0');
            if ((rc = varley.qzgSearchGeocodeFile(source.c_str(), group.Name.c_str(), list.data(),
                                                  result.data())) != 0) {
                CloseBuffered(out);
                return rc;
            }
            // A lone field takes the text whole, because a comma in it belongs to the value.
            if (group.Fields.size() == 1) {
                values[static_cast<size_t>(group.Fields[0]) - 1] = result.data();
                continue;
            }
            // The library joins the values of a group with tabs (with commas
            // when there is no tab).
            const std::string text = result.data();
            // "A, B" and "7" joined by a tab split into exactly these two, as commas do not
            // separate once a tab is present.
            const std::vector<std::string> pieces =
                SplitNoTrim(text, text.find('\t') != std::string::npos ? '\t' : ',');
            // Field numbers count from 1. Surplus pieces are dropped, and fields without a piece
            // stay empty.
            for (size_t k = 0; k < pieces.size() && k < group.Fields.size(); ++k)
                values[static_cast<size_t>(group.Fields[k]) - 1] = Trim(pieces[k]);
        }
        fprintf(out, "%ld", j);
        for (const std::string& v : values) fprintf(out, "\t%s", v.c_str());
        fputc('\n', out);
        ShowProgress(j, 100);
    }
    fprintf(stderr, "\b\b\b\b\b\b\b\b%8ld\n", records);
    FILE* closing = out;
    rc = CloseOutput(out);
    ReleaseBuffer(closing);
    if (rc != 0) return rc;
    // The source is closed before the build starts, as in DeriveGif.
    gif.Close();
    return BuildGif(kDerivedGifSpec);
}

// Expects the file name first and the kind second; the count is not looked at, so both must be
// present. The kind ignores case, and any other word means streets from points. Runs without
// confirmation, in the current directory and with no minimum.
int DeriveGifJob(int, char** arguments) {
    const char* option = arguments[1];
    const int kind = strcasecmp(option, "LocalityFromPoint") == 0    ? GifDerive_LocalityFromPoint
                     : strcasecmp(option, "LocalityFromStreet") == 0 ? GifDerive_LocalityFromStreet
                                                                      : GifDerive_StreetFromPoint;
    return DeriveGif(false, "", kind, arguments[0], nullptr, 0);
}
