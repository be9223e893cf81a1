#pragma once

// Reference sets shared by the tests of the AU/NZ plug-in's folders, each
// built once per test process and kept until it ends:
//   - Australian sets formatted by the builder (ambrec's PAF batch) from a
//     seeded generated raw release;
//   - sets written by the test set writer (ArfSetWriter.h), by name;
//   - geocode files of the libvarley stand-in for a set, with positions
//     derived from the record numbers.
// Failures throw std::runtime_error with the reason.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugins/anz/testlib/ArfSetWriter.h"

namespace anztest {

struct BuiltSet {
    std::string raw;     // the raw release: prefix of its files ("<dir>/PAF_V<cycle>-<release>_")
    std::string arf;     // the reference-file folder
    long points = 0;     // generated points
};

// An Australian set of ambrec's PAF batch over a generated release.
const BuiltSet& AmbrecAustralianSet(long points, uint64_t seed);
// The same built into base ("raw" and "arf" below it), or found there when
// an earlier run built it.
BuiltSet BuildAmbrecSet(long points, uint64_t seed, const std::string& base);

// The same with raw lines appended to files of the release before the build
// (by file: "LOCALITY.DAT", "GROUP.DAT", "POINT.DAT", ...); kept by name.
using RawLines = std::map<std::string, std::vector<std::string>>;
const BuiltSet& AmbrecAustralianSet(long points, uint64_t seed, const std::string& name, const RawLines& extra);

// A New Zealand set of ambrec's generic build (-a) over a release of the NZ
// release generator (rawnzgen); the release's files and the set share the
// folder (BuiltSet::raw is the folder, with its "Nz.ini").
const BuiltSet& AmbrecNewZealandSet(long points, uint64_t seed);
// The same with lines appended to the release's all-in-one file of points
// before the build; kept by name.
const BuiltSet& AmbrecNewZealandSet(long points, uint64_t seed, const std::string& name,
                                    const std::vector<std::string>& extraPoints);

// A set written by the test set writer; make is called only on the first
// request of that name.
const std::string& WrittenSet(const std::string& name, const std::function<arfset::Set()>& make);

// A folder of this process for sets of a test's own (made empty).
std::string ProcessFolder(const std::string& name);

// Points the standardiser at the plug-in's grammars (grammars/anz) through
// a configuration file written into folder, named in the environment.
void UseAnzGrammars(const std::string& folder);
// The plug-in's grammars installed as ./run.sh installs them: grammars/anz
// copied to "<folder>/grammars/anz" (the sample grammar and its tables,
// which they use, beside it),
// the tables of a release (its reference file's "Grammars" folder) copied
// over the sample ones when arf is not empty, and that folder named in a
// configuration file written into folder, named in the environment. Returns
// the grammar folder.
std::string InstallAnzGrammars(const std::string& folder, const std::string& arf);
// A release's tables copied into an installed grammar folder.
void CopyReleaseTables(const std::string& grammars, const std::string& arf);

// A geocode file of the stand-in: "<folder>/<file>.qzg". A property
// "Spec:<key>=<value>" is a line of the GIF build's spec (such as
// "Spec:ListDelimiter=;"); the others go into its meta data.
struct GifRecord {
    int record = 0;
    std::vector<std::string> values;
};
void WriteGif(const std::string& folder, const std::string& file, const std::string& groups, int level,
              const std::vector<std::string>& properties, const std::vector<GifRecord>& records);

// The properties that make a geocode file one of the set's own: its record
// count and the CRC of Group.db from the version file.
std::vector<std::string> GifPropertiesOf(const std::string& arf, long records);

// Where the generated geocode files put each record: a locality l (from 1)
// at (-33 - 0.02 * ((l - 1) % 40), 151 + 0.02 * ((l - 1) / 40)); its k-th
// street (from 0) 0.001 degrees further south each; a street's j-th point
// (from 0) 0.0001 degrees further east each. Six decimals.
struct SetPositions {
    std::map<int, std::pair<double, double>> points, groups, localities;
    std::map<int, int> groupOfPoint, localityOfGroup;
};

// Writes "<gif>.qzg", "<gif>_G.qzg" and "<gif>_L.qzg" for every real point,
// street and locality of a set, each with the fields Latitude, Longitude,
// Reliability (1 points, 4 streets, 5 localities), SA1 ("S<locality>-<street
// index % 2>", "S<locality>" for localities) and SUBURB (the locality's
// name), and returns the positions.
SetPositions WriteSetGifs(const std::string& arf, const std::string& gif);

// Text of a coordinate as the generated files hold it.
std::string Coordinate(double value);

}  // namespace anztest
