// The joins of one state directory of a G-NAF release: each reads its
// driving table line by line, finds the locality, street and geocode lines
// that the line's PIDs name, and appends one pipe-delimited line to its
// all-in-one file in the working directory.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "builder/frame/BuilderLog.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/gnaf/GnafImport.h"
#include "builder/gnaf/PidTable.h"

namespace {

// The output line being assembled: values joined by "|"; a "|" inside a
// value would split it, so it becomes a blank.
class OutputLine {
  public:
    // The separator goes before every value but the first. bFirst tracks this instead of an empty
    // sText, because the first value may itself be empty: "" then "NSW" must give "|NSW", not
    // "NSW".
    OutputLine& operator<<(const char* value) {
        if (!bFirst) sText += '|';
        bFirst = false;
        // Taken after the separator is added, so that the replacement touches only the new value:
        // "A|B" becomes "A B" while the bars between values stay.
        const size_t start = sText.size();
        sText.append(value);
        std::replace(sText.begin() + static_cast<std::ptrdiff_t>(start), sText.end(), '|', ' ');
        return *this;
    }
    void Clear() {
        sText.clear();
        // Reset together with the text, or the next line would begin with a separator and all its
        // columns would shift by one.
        bFirst = true;
    }
    void Write(FILE* out) {
        sText += '\n';
        fwrite(sText.data(), 1, sText.size(), out);
    }

  private:
    std::string sText;
    bool bFirst = true;
};

// PIDs that name no line of their table, counted per kind.
struct UnknownPids {
    const char* kind;
    long long count = 0;
    std::string first;
};

// The fields of the joined line that a PID names, or null (counted) when the
// PID names none; an empty PID names nothing and is not counted.
char* const* Lookup(PidTable* table, const char* pid, UnknownPids& unknown) {
    // A table that was not supplied is treated like an empty PID: there is no match and nothing is
    // counted, so the join goes on without a report.
    if (!*pid || !table) return nullptr;
    // The result points into the table's own field array, which its next Find overwrites. A join
    // may therefore hold one result from each of several tables, but not two from the same table.
    char* const* fields = table->Find(pid);
    // The old count is compared, so the text is copied only for the first unknown PID; later ones
    // just raise the count.
    if (!fields && unknown.count++ == 0) unknown.first = pid;
    return fields;
}

// An unmatched PID still yields a value for each column, which keeps the number of columns fixed.
// Field 0 of a found line is empty, so a field number of 0 leaves its column empty too.
const char* Value(char* const* fields, int n) { return fields ? fields[n] : ""; }

// Where the joins of the state write (straight to the files when the state has no output of its own).
GnafStateOutput& OutputOf(GnafStateTables& tables) {
    static GnafStateOutput straight;
    return tables.Output ? *tables.Output : straight;
}

// Reads the driving table of the state and calls each with every line that
// splits; each writes the output line into line and returns false to leave
// the line out. Refused lines go to "Errors.txt".
int Join(const GnafTableSpec& driving, GnafStateTables& tables, const char* outputName, const char* heading,
         std::initializer_list<UnknownPids*> unknowns,
         const std::function<bool(const DataSourceReader&, OutputLine&)>& each) {
    GnafStateOutput& output = OutputOf(tables);
    FILE* errors = nullptr;
    FILE* out = nullptr;
    // Both files are opened for appending, so several states can add to the same files. The caller
    // must empty them beforehand if a fresh result is wanted.
    if (!OpenFile(errors, output.PathOf("Errors.txt").c_str(), "a")) return -1;
    if (!OpenFile(out, output.PathOf(outputName).c_str(), "a")) {
        fclose(errors);
        return -1;
    }
    // setvbuf must come before the first write, and the buffer must live until the stream is
    // closed; out is closed below while the vector still exists.
    std::vector<char> buffer(1 << 20);
    setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    DataSourceReader reader(driving, tables.Directory);
    reader.SkipBadLines(true);
    int rc = reader.Open();
    // A failed open does not return at once: the reading is skipped, but control still passes
    // through the closing of both files.
    if (rc) {
        output.Print(StringPrintf("\nCannot read %s%s\n", tables.Directory.c_str(), driving.Path));
        rc = -1;
    }
    long long lines = 0, written = 0;
    OutputLine line;
    {
        // The table is read and split a little ahead, beside the joins. A
        // staged state shows its count when it is finished.
        const std::string title = std::string(heading) + " " + tables.Directory + ":";
        std::optional<ProgressDisplay> progress;
        if (!output.Staged()) progress.emplace(title.c_str());
        if (rc == 0)
            rc = ReadRecordsAhead(reader, [&](const DataSourceReader& r) {
                // Lines are reported in batches of 4096, and the rest after the reading. With
                // 10000 lines the test is true at 4096 and 8192, and the call below adds the
                // remaining 1808, so the total is exact.
                if ((++lines & 4095) == 0) output.CountLines(4096);
                if (!r.HasRecord()) {
                    WriteBadLine(errors, r.LineNumber(), driving.Path, tables.Directory);
                    ++tables.BadLines;
                    return 0;
                }
                // One line object serves the whole table, so anything left from the line before
                // must go first.
                line.Clear();
                if (each(r, line)) {
                    line.Write(out);
                    ++written;
                }
                if (progress) progress->Show(static_cast<long>(lines));
                return 0;
            });
        output.CountLines(lines & 4095);
        if (progress)
            progress->Final(static_cast<long>(lines));
        else
            output.Progress(title, static_cast<long>(lines));
    }
    // The counters belong to the caller and are filled by each during the reading, so they are
    // complete only now. They give one message per kind instead of one per unmatched PID, and must
    // be written before errors is closed.
    for (const UnknownPids* u : unknowns)
        if (u->count)
            fprintf(errors, "%lld lines of file %s in directory %s name an unknown %s PID (the first: %s)\n", u->count,
                    driving.Path, tables.Directory.c_str(), u->kind, u->first.c_str());
    // The close stands first in the condition so that it runs even after a failed read. Buffered
    // text may reach the disk only at this point, so a write error can first show here; an earlier
    // error code is kept.
    if (CloseOutput(out) && rc == 0) rc = 517;
    fclose(errors);
    if (rc == 0)
        output.Log(StringPrintf("%lld records from %s exported to %s", written, tables.Directory.c_str(), outputName));
    return rc;
}

}  // namespace

// Gives Join a callback that refuses a line without a PID, leaves out a repeated one, then looks
// up the three tables and writes 28 columns. An address whose locality, street or geocode is
// unknown is still written, with those columns empty or blank.
int ExportGnafAddresses(const GnafSpec& spec, GnafStateTables& tables) {
    const PointFileSpec& p = spec.Point;
    const GroupFileSpec& g = spec.Group;
    const LocalityFileSpec& l = spec.Locality;
    const GeocodeFileSpec& c = spec.Geocode;
    UnknownPids localities{"locality", 0, {}}, streets{"street", 0, {}}, geocodes{"geocode", 0, {}};
    // The set lives for one call, so repeats are found within this state's table, not between
    // states.
    PidSet seen;
    // About one address for every geocode line.
    if (tables.Geocodes) seen.Reserve(static_cast<size_t>(tables.Geocodes->Lines()));
    long long duplicates = 0, addresses = 0;
    int rc = Join(p, tables, "GnafAllInOne.txt", "Exporting records from", {&localities, &streets, &geocodes},
                  [&](const DataSourceReader& r, OutputLine& out) {
                      auto f = [&](int n) { return TableField(r, n); };
                      const char* pid = f(p.PointIdField);
                      // Tested before the set is asked: an empty PID would otherwise be
                      // remembered, and the second such line would be reported as a duplicate.
                      if (!*pid) {
                          ++tables.BadLines;
                          OutputOf(tables).ErrorLog(StringPrintf("No PID in line %lld of %s%s", static_cast<long long>(r.LineNumber()),
                                                     tables.Directory.c_str(), p.Path));
                          return false;
                      }
                      // Seen also stores the PID, so it must be called just once per line. It
                      // comes before the look-ups so that a left-out line does not add to the
                      // unknown counts.
                      if (seen.Seen(pid)) {
                          ++duplicates;
                          OutputOf(tables).ErrorLog(StringPrintf("Duplicate address PID %s in line %lld of %s%s: left out", pid,
                                                     static_cast<long long>(r.LineNumber()), tables.Directory.c_str(),
                                                     p.Path));
                          return false;
                      }
                      char* const* locality = Lookup(tables.Localities, f(p.LocalityIdField), localities);
                      char* const* street = Lookup(tables.Streets, f(p.GroupIdField), streets);
                      char* const* geocode = Lookup(tables.Geocodes, f(p.GeocodeIdField), geocodes);
                      // A missing street gives a name of one blank, while a found street with an
                      // empty name gives an empty column, so the two can be told apart.
                      out << Value(locality, l.StateField) << Value(locality, l.PostcodeField)
                          << Value(locality, l.LocalityNameField) << (street ? street[g.StreetNameField] : " ")
                          << Value(street, g.StreetTypeField) << Value(street, g.StreetSuffixField) << pid;
                      // These 18 values come from the address line itself and stand between the
                      // PID and the geocode; a change to the list shifts the three geocode
                      // columns.
                      for (int n : {p.HousePrefix1Field, p.HouseNum1Field, p.HouseSuffix1Field, p.HousePrefix2Field,
                                    p.HouseNum2Field, p.HouseSuffix2Field, p.FlatTypeField, p.FlatPrefixField,
                                    p.FlatNumField, p.FlatSuffixField, p.LevelTypeField, p.LevelPrefixField,
                                    p.LevelNumField, p.LevelSuffixField, p.Building1Field, p.LotPrefixField,
                                    p.LotNumField, p.LotSuffixField})
                          out << f(n);
                      out << Value(geocode, c.LatitudeField) << Value(geocode, c.LongitudeField)
                          << Value(geocode, c.ReliabilityField);
                      ++addresses;
                      return true;
                  });
    if (duplicates)
        OutputOf(tables).Print(StringPrintf("%lld duplicate address PIDs left out (see the log)\n", duplicates));
    // A state the spec names whose address table holds no address would leave
    // the set without it unseen.
    if (rc == 0 && addresses == 0)
        OutputOf(tables).Log(StringPrintf("WARNING. No addresses in %s%s: the set holds none of that state",
                                          tables.Directory.c_str(), p.Path));
    return rc;
}

int ExportGnafLocalityAliases(const GnafSpec& spec, GnafStateTables& tables) {
    const LocalityAliasFileSpec& a = spec.LocalityAlias;
    const LocalityFileSpec& l = spec.Locality;
    // An empty path means that the spec names no such table. That counts as success, and the
    // output file is not opened.
    if (!a.Path[0]) {
        OutputOf(tables).Log("Note: no locality alias information provided");
        return 0;
    }
    UnknownPids localities{"locality", 0, {}};
    return Join(a, tables, "LocalityAliasInOne.txt", "Exporting locality aliases from", {&localities},
                [&](const DataSourceReader& r, OutputLine& out) {
                    auto f = [&](int n) { return TableField(r, n); };
                    char* const* locality = Lookup(tables.Localities, f(a.LocalityIdField), localities);
                    // The first three columns come from the alias line, the last three from its
                    // locality. With an unknown locality PID the line is still written, with those
                    // three empty, and the PID is counted.
                    out << f(a.AliasStateField) << f(a.AliasPostcodeField) << f(a.AliasNameField)
                        << Value(locality, l.StateField) << Value(locality, l.PostcodeField)
                        << Value(locality, l.LocalityNameField);
                    return true;
                });
}

int ExportGnafLocalityGeocodes(const GnafSpec& spec, GnafStateTables& tables) {
    const LocalityGeocodeFileSpec& c = spec.LocalityGeocode;
    const LocalityFileSpec& l = spec.Locality;
    if (!c.Path[0]) {
        OutputOf(tables).Log("Note: no locality geocode information provided");
        return 0;
    }
    UnknownPids localities{"locality", 0, {}};
    return Join(c, tables, "LocalityGeocodeInOne.txt", "Exporting locality geocodes from", {&localities},
                [&](const DataSourceReader& r, OutputLine& out) {
                    auto f = [&](int n) { return TableField(r, n); };
                    char* const* locality = Lookup(tables.Localities, f(c.LocalityPidField), localities);
                    // Here the name comes before state and postcode, while the address join starts
                    // with the state, so the two column orders cannot be interchanged.
                    out << Value(locality, l.LocalityNameField) << Value(locality, l.StateField)
                        << Value(locality, l.PostcodeField) << f(c.LatitudeField) << f(c.LongitudeField)
                        << f(c.GidField) << f(c.ReliabilityField);
                    return true;
                });
}

int ExportGnafStreetGeocodes(const GnafSpec& spec, GnafStateTables& tables) {
    const StreetLocalityGeocodeFileSpec& c = spec.StreetLocalityGeocode;
    const LocalityFileSpec& l = spec.Locality;
    const GroupFileSpec& g = spec.Group;
    if (!c.Path[0]) {
        OutputOf(tables).Log("Note: no street geocode information provided");
        return 0;
    }
    UnknownPids localities{"locality", 0, {}}, streets{"street", 0, {}};
    return Join(c, tables, "StreetGeocodeInOne.txt", "Exporting street geocodes from", {&localities, &streets},
                [&](const DataSourceReader& r, OutputLine& out) {
                    auto f = [&](int n) { return TableField(r, n); };
                    char* const* locality = Lookup(tables.Localities, f(c.LocalityPidField), localities);
                    char* const* street = Lookup(tables.Streets, f(c.StreetPidField), streets);
                    // An unknown street leaves its name empty here, unlike the single blank in the
                    // address join.
                    out << Value(locality, l.LocalityNameField) << Value(locality, l.StateField)
                        << Value(locality, l.PostcodeField) << Value(street, g.StreetNameField)
                        << Value(street, g.StreetTypeField) << Value(street, g.StreetSuffixField)
                        << f(c.LatitudeField) << f(c.LongitudeField) << f(c.GidField) << f(c.ReliabilityField);
                    return true;
                });
}

// Unlike the other joins, this one leaves a line out when either of its two localities is unknown.
// It passes no counters to Join: each such line gets its own log message.
int ExportGnafBorders(const GnafSpec& spec, GnafStateTables& tables) {
    const SuburbNeighbourFileSpec& n = spec.SuburbNeighbour;
    const LocalityFileSpec& l = spec.Locality;
    if (!n.Path[0]) {
        OutputOf(tables).Log("Note: no suburb neighbour information provided");
        return 0;
    }
    return Join(n, tables, "BordersInOne.txt", "Exporting border localities from", {},
                [&](const DataSourceReader& r, OutputLine& out) {
                    // The first locality's fields are kept before the second is looked up.
                    std::string first[3];
                    for (int side = 0; side < 2; ++side) {
                        const char* pid = TableField(r, side == 0 ? n.LocalityPidField : n.NeighbourLocalityPidField);
                        char* const* locality = *pid ? tables.Localities->Find(pid) : nullptr;
                        // An empty PID ends here too, without a search. Whichever side fails,
                        // nothing has been put into out yet.
                        if (!locality) {
                            OutputOf(tables).Log(StringPrintf("Missing locality PID %s", pid));
                            return false;
                        }
                        if (side == 0) {
                            // Find returns the same field array for both sides, so without these
                            // copies the first locality's columns would show the second's values.
                            first[0] = locality[l.LocalityNameField];
                            first[1] = locality[l.StateField];
                            first[2] = locality[l.PostcodeField];
                        } else {
                            out << first[0].c_str() << first[1].c_str() << first[2].c_str()
                                << locality[l.LocalityNameField] << locality[l.StateField]
                                << locality[l.PostcodeField];
                        }
                    }
                    return true;
                });
}
