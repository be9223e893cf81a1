// Postcodes for the input files of the generic builder that lack them: each
// locality of the all-in-one, border and locality-alias files is looked up by
// name and state (and, where that is not enough, by street) in an existing
// reference file, the PostcodeARF. The completed file is written beside the
// input under a temporary name; only when it is whole does the input move to
// its "_NoPcode" name and the completed file take the input's name, so that a
// run that fails leaves both files as they were.

#include <climits>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "builder/frame/ArfPath.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/DataSourceReader.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/generic/AppendPostcodes.h"
#include "builder/generic/GenericSteps.h"
#include "common/Portability.h"

namespace {

// Changes only the ASCII letters a to z, whatever the locale, and leaves other bytes as they are.
// FindPostcode compares states and street fields exactly, so the text taken from the input has to
// pass through here first. The text must not be null.
std::string Upper(const char* text) {
    std::string s = text;
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Folds a postcode into a value: -1 none yet, the common postcode, or 0 when they differ.
void Fold(int& value, int postcode) { value = value == -1 ? postcode : value == postcode ? value : 0; }

}  // namespace

std::string KeptPath(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, not to an extension. "raw/points.csv"
    // gives "raw/points_NoPcode.csv", while "raw.v2/points" gives "raw.v2/points_NoPcode" and
    // keeps its directory.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "_NoPcode";
    return path.substr(0, dot) + "_NoPcode" + path.substr(dot);
}

// Has to return 0 before FindPostcode is used. When the name cannot be resolved to a directory,
// that code is returned and oArf is not opened.
int PostcodeArf::Open(const std::string& name) {
    char directory[PATH_MAX];
    if (int rc = GetArfPath(name.c_str(), directory, sizeof directory)) return rc;
    return oArf.Open(directory);
}

// Collects postcodes from all entries of the name in the state, then takes the most specific
// evidence: full street, street name, localities with named streets, and last the folded single
// values. A return of 0 means only that nothing failed to read; the caller has to look at
// Postcode, ambiguous and postcodes. When ambiguous is true, Postcode is 0.
int PostcodeArf::FindPostcode(PostcodeLookup& r, bool& ambiguous, std::set<int>& postcodes) {
    postcodes.clear();
    ambiguous = false;
    r.Postcode = 0;
    std::vector<char> name(r.LocalityName.begin(), r.LocalityName.end());
    name.push_back(0);
    ReplaceNonAlnumWithSpace(name.data());
    std::string sought = name.data();
    // "CITY" stands for a different locality in each state, so in these two it is replaced by the
    // capital's name before the look-up. In other states it is sought as it stands.
    if (sought == "CITY" && r.State == "ACT") sought = "CANBERRA";
    if (sought == "CITY" && r.State == "QLD") sought = "BRISBANE";
    oArf.BeginLocalityNameLookup(sought.c_str());
    int direct = -1, synonym = -1, synonymStreets = -1;
    std::set<int> withStreets, streetNames, fullStreets;
    for (;;) {
        LocalityRec locality;
        SynonymRec syn;
        if (int rc = oArf.NextLocalityByName(locality, syn)) return rc;
        // Record number 0 marks the end of the entries for this name.
        if (locality.LocalityRecno == 0) break;
        const bool synonymEntry = syn.SynonymRecno != 0;
        // The look-up goes by name alone, so entries of the same name in other states turn up here
        // and are passed over.
        if (r.State != locality.State) continue;
        Fold(synonymEntry ? synonym : direct, locality.Postcode);
        for (uint32_t g = locality.FirstGroupRecno; g < locality.EndGroupRecno; ++g) {
            GroupRec group;
            if (int rc = oArf.ReadGroupRec(static_cast<long>(g), group)) return rc;
            if (!group.StreetName[0]) continue;
            // For a synonym, one named street is enough to count its postcode among those with
            // streets. The streets themselves are not compared, so a synonym never enters the
            // three sets.
            if (synonymEntry) {
                Fold(synonymStreets, locality.Postcode);
                break;
            }
            withStreets.insert(locality.Postcode);
            // Without a street to compare, the first named group has already shown that the
            // locality has streets, and reading the rest would add nothing.
            if (r.StreetName.empty()) break;
            if (r.StreetName == group.StreetName) {
                streetNames.insert(locality.Postcode);
                // A street with neither type nor suffix stops at the name match. Otherwise "HIGH"
                // alone would count as a full match for groups that also lack both, and would hide
                // the postcodes of HIGH ST and HIGH RD.
                if ((!r.StreetType.empty() || !r.StreetSuffix.empty()) && r.StreetType == group.StreetType &&
                    r.StreetSuffix == group.StreetSuffix)
                    fullStreets.insert(locality.Postcode);
            }
        }
    }
    // Returns true as soon as a set has anything in it, which ends the search through the weaker
    // sets. One postcode is the answer; two or more make the result ambiguous and leave Postcode
    // at 0.
    auto choose = [&](const std::set<int>& set, bool giveSet) {
        if (set.size() >= 2) {
            if (giveSet) postcodes = set;
            ambiguous = true;
            return true;
        }
        if (set.size() == 1) {
            postcodes = set;
            r.Postcode = *set.begin();
            return true;
        }
        return false;
    };
    // The order runs from strongest to weakest evidence. If HIGH ST is found in 3000 alone but
    // HIGH in 3000 and 3121, the full match decides for 3000. The candidates of withStreets are
    // handed out only when no street was given; with a street that matched nowhere, the caller
    // gets ambiguous and an empty set.
    if (choose(fullStreets, true) || choose(streetNames, true) || choose(withStreets, r.StreetName.empty())) return 0;
    // Reached when no direct entry has a named street. Values of -1 (no entry) and 0 (entries that
    // differ) are both passed over, so direct entries with 2600 and 2601 give way to a synonym
    // that has one postcode. The set stays empty here, and the answer is in Postcode alone.
    for (int value : {synonymStreets, direct, synonym})
        if (value > 0) {
            r.Postcode = value;
            return 0;
        }
    return 0;
}

namespace {

// The postcodes of a locality: the set found, or the one postcode.
std::set<int> PostcodesOf(PostcodeArf& arf, const char* name, const char* state, int& rc) {
    PostcodeLookup r;
    r.LocalityName = Upper(name);
    r.State = Upper(state);
    bool ambiguous = false;
    std::set<int> set;
    rc = arf.FindPostcode(r, ambiguous, set);
    // FindPostcode leaves the set empty when the answer comes from its folded values, so the
    // single postcode is added here. After a read error the set is empty as well, and callers must
    // test rc to tell that from "not found".
    if (set.empty() && r.Postcode) set.insert(r.Postcode);
    return set;
}

std::string Code4(int postcode) {
    char text[16];
    // Pads with zeros to four digits: 800 becomes "0800", and 0 becomes "0000", which atoi reads
    // back as no postcode.
    snprintf(text, sizeof text, "%.4d", postcode);
    return text;
}

// The frame of the three appenders: write(reader, out) writes the output lines of a record.
int AppendToFile(const GnafTableSpec& table, const std::string& rawDirectory,
                 const std::function<int(const DataSourceReader&, const std::function<void(const std::string&)>&)>& each) {
    std::string input = rawDirectory + table.Path;
    // A path that starts with a slash stands alone. Any other is joined to rawDirectory without a
    // separator between them.
    if (table.Path[0] == '/') input = table.Path;
    std::string kept = KeptPath(input);
    // The process number keeps two runs from writing to one temporary file. Being in the input's
    // own directory, it can take the input's name by a plain rename.
    std::string temp = input + ".append-" + std::to_string(getpid());
    FILE* out = nullptr;
    if (!OpenFile(out, temp.c_str(), "wb")) return -1;
    auto fail = [&](int rc) {
        fclose(out);
        unlink(temp.c_str());
        return rc;
    };
    // The line of names is copied as it is.
    DataSourceSpec source = table;
    // With the flag off in the copy, the reader hands over the line of names as record 1, so that
    // it can be written out. The flag in table still tells the loop below to expect it.
    source.FieldNamesOnFirstLine = false;
    DataSourceReader reader(source, rawDirectory);
    if (reader.Open() != 0) return fail(-1);
    fprintf(stderr, "\nAppending postcodes to %s\n", input.c_str());
    long n = 0;
    {
        ProgressDisplay progress("record:");
        auto write = [&](const std::string& line) {
            fwrite(line.data(), 1, line.size(), out);
            fputc('\n', out);
        };
        for (;;) {
            int rc = reader.ReadRecord();
            // One invalid line ends the whole run: the line is added to the error file, the
            // temporary file is removed and the input is not touched.
            if (rc == ERR_DATASOURCE_BAD_LINE) {
                if (FILE* errors = fopen("AppendPcodeErrors.txt", "a")) {
                    fprintf(errors, "Invalid line: %s\n", reader.RawLine().c_str());
                    fclose(errors);
                }
                progress.Final(n);
                return fail(rc);
            }
            if (rc) return fail(rc);
            if (reader.AtEnd()) break;
            ++n;
            if (n == 1 && table.FieldNamesOnFirstLine) {
                write(reader.RawLine());
                continue;
            }
            if (int c = each(reader, write)) {
                progress.Final(n);
                return fail(c);
            }
            progress.Show(n);
        }
        progress.Final(n);
    }
    reader.Close();
    // From here on out is closed, so failures remove the temporary file directly; fail would close
    // it a second time.
    if (CloseOutput(out)) {
        unlink(temp.c_str());
        return 517;
    }
    // Whole: the input becomes the kept copy, the completed file the input.
    unlink(kept.c_str());
    if (rename(input.c_str(), kept.c_str()) != 0) {
        perror("rename");
        fprintf(stderr, "Cannot rename '%s' to '%s'\n", input.c_str(), kept.c_str());
        unlink(temp.c_str());
        return -1;
    }
    // If the second rename fails, the input gets its own name back, so that the next run finds it
    // where it was.
    if (rename(temp.c_str(), input.c_str()) != 0) {
        perror("rename");
        rename(kept.c_str(), input.c_str());
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}

// The record's fields with new values in some of them (1-based field numbers).
std::string Rebuilt(const DataSourceReader& reader, const DataSourceSpec& table, const std::vector<std::pair<int, std::string>>& values) {
    // Slot 0 stays an empty string, so the table's 1-based field numbers can be used as indexes
    // directly; the reader counts from 0.
    std::vector<std::string> fields(static_cast<size_t>(table.FieldCount) + 1);
    size_t room = 16;
    for (int i = 1; i <= table.FieldCount; ++i) {
        fields[static_cast<size_t>(i)] = reader.GetField(i - 1);
        for (const auto& [field, value] : values)
            if (field == i) fields[static_cast<size_t>(i)] = value;
        // Counted after the replacement, so that a new value longer than the old one has room.
        // Fields of 4 and 10 characters give 16 + 11 + 23 = 50 bytes.
        room += 2 * fields[static_cast<size_t>(i)].size() + 3;
    }
    std::vector<const char*> pointers(fields.size());
    // The pointers lead into fields, which must not change between here and JoinFields.
    for (size_t i = 0; i < fields.size(); ++i) pointers[i] = fields[i].c_str();
    std::vector<char> out(room);
    table.JoinFields(out.data(), static_cast<int>(room), pointers.data());
    return out.data();
}

}  // namespace

int AppendPostcodes(const AllInOneFileSpec& table, const std::string& arf, const std::string& rawDirectory) {
    PostcodeArf lookups;
    if (int rc = lookups.Open(arf)) return rc;
    return AppendToFile(table, rawDirectory, [&](const DataSourceReader& r, const auto& write) {
        auto f = [&](int n) { return TableField(r, n); };
        // An empty field, "0000" and text without leading digits all read as 0 and count as
        // lacking a postcode.
        if (atoi(f(table.PostcodeField)) != 0) {
            write(r.RawLine());
            return 0;
        }
        PostcodeLookup look;
        look.LocalityName = Upper(f(table.LocalityNameField));
        look.State = Upper(f(table.StateField));
        bool ambiguous = false;
        std::set<int> set;
        if (int rc = lookups.FindPostcode(look, ambiguous, set)) return rc;
        // The street is brought in only when name and state leave several postcodes. If it does
        // not settle on one either, Postcode is 0 and the line goes out unchanged, so this file
        // keeps its number of lines.
        if (ambiguous) {
            look.StreetName = Upper(f(table.StreetNameField));
            look.StreetType = Upper(f(table.StreetTypeField));
            look.StreetSuffix = Upper(f(table.StreetSuffixField));
            if (int rc = lookups.FindPostcode(look, ambiguous, set)) return rc;
        }
        write(look.Postcode ? Rebuilt(r, table, {{table.PostcodeField, Code4(look.Postcode)}}) : r.RawLine());
        return 0;
    });
}

int AppendBorderPostcodes(const BorderInOneFileSpec& table, const std::string& arf, const std::string& rawDirectory) {
    PostcodeArf lookups;
    if (int rc = lookups.Open(arf)) return rc;
    return AppendToFile(table, rawDirectory, [&](const DataSourceReader& r, const auto& write) {
        auto f = [&](int n) { return TableField(r, n); };
        int rc = 0;
        int own = atoi(f(table.PostcodeField)), border = atoi(f(table.BorderPostcodeField));
        std::set<int> ownSet, borderSet;
        if (own == 0) ownSet = PostcodesOf(lookups, f(table.LocalityNameField), f(table.StateField), rc);
        if (rc) return rc;
        if (border == 0) borderSet = PostcodesOf(lookups, f(table.BorderNameField), f(table.BorderStateField), rc);
        if (rc) return rc;
        // Covers records that had both postcodes as well as those where the look-ups found
        // nothing.
        if (ownSet.empty() && borderSet.empty()) {
            write(r.RawLine());
            return 0;
        }
        // A column that already had a postcode keeps it.
        if (own) ownSet = {own};
        else ownSet.insert(0);
        if (border) borderSet = {border};
        else borderSet.insert(0);
        // Writes every pairing of the two sets. With 2600 and 2601 found for the locality and 2900
        // already given for the border, the lines are 0000/2900, 2600/2900 and 2601/2900. The
        // border file is matched by name, state and postcode, so the line with 0000 serves a
        // locality recorded without one.
        for (int a : ownSet)
            for (int b : borderSet)
                write(Rebuilt(r, table, {{table.PostcodeField, Code4(a)}, {table.BorderPostcodeField, Code4(b)}}));
        return 0;
    });
}

int AppendSynonymPostcodes(const LocalityAliasInOneFileSpec& table, const std::string& arf,
                           const std::string& rawDirectory) {
    PostcodeArf lookups;
    if (int rc = lookups.Open(arf)) return rc;
    return AppendToFile(table, rawDirectory, [&](const DataSourceReader& r, const auto& write) {
        auto f = [&](int n) { return TableField(r, n); };
        int rc = 0;
        std::set<int> set;
        if (atoi(f(table.PostcodeField)) == 0) set = PostcodesOf(lookups, f(table.LocalityNameField), f(table.StateField), rc);
        if (rc) return rc;
        if (set.empty()) {
            write(r.RawLine());
            return 0;
        }
        // One record becomes a line with "0000" followed by one for each postcode found, in
        // ascending order.
        set.insert(0);
        for (int p : set) write(Rebuilt(r, table, {{table.PostcodeField, Code4(p)}}));
        return 0;
    });
}

// Handles the point, border and synonym files in turn and stops at the first error; files finished
// before it keep their new postcodes. Without a PostcodeARF nothing is done, and that counts as
// success. When not interactive, each question counts as answered yes.
int AppendPostcodesToInputFiles(GnafSpec& spec) {
    if (spec.PostcodeARF.empty()) {
        if (spec.Interactive) fprintf(stderr, "\nNo postcode ARF specified\n");
        return 0;
    }
    auto ask = [&](const char* question) {
        if (!spec.Interactive) return true;
        fprintf(stderr, "%s", question);
        return GetYesNo(false);
    };
    if (ask("\nAppend postcodes to point file now?"))
        if (int rc = AppendPostcodes(spec.AllInOne, spec.PostcodeARF, spec.RawDataDirectory)) return rc;
    if (spec.BorderInOne.Path[0] && ask("\nAppend postcodes to border file now?"))
        if (int rc = AppendBorderPostcodes(spec.BorderInOne, spec.PostcodeARF, spec.RawDataDirectory)) return rc;
    if (spec.LocalityAliasInOne.Path[0] && ask("\nAppend postcodes to synonym file now?"))
        return AppendSynonymPostcodes(spec.LocalityAliasInOne, spec.PostcodeARF, spec.RawDataDirectory);
    return 0;
}
