// Extraction of one field group of a geocode file: "|"-delimited text with
// the reference file's identifiers and names, binary coordinate files, and
// the GIF spec file that rebuilds a file from its text export.

#include "builder/gif/GifExtract.h"

#include <climits>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "builder/frame/ArfPath.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/Console.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/OutputStage.h"
#include "builder/gif/BinaryCoordinates.h"
#include "builder/gif/GifBuilder.h"
#include "builder/gif/GifTools.h"
#include "common/Portability.h"
#include "common/strings/StringTemplates.h"
#include "datafiles/geocode/GifFile.h"
#include "utilities/Progress.h"

namespace {

const std::string kBack19(19, '\b'), kBack15(15, '\b');

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The reference file of a geocode file: its point file probed, its format
// read and its code tables loaded (into gCodeRecs). 0 or a code.
int PrepareArf(const std::string& arf, bool& compressed, int& localityWidth, bool& nz) {
    if (!ProbeArfPointFile(compressed, arf, false)) return -60;
    unsigned char nzLayout = 0;
    GetArfCompressionFormat(localityWidth, nzLayout, arf.c_str());
    nz = nzLayout != 0;
    const std::string code = arf + "Code.cpr";
    if (!compressed || FileExists_(code.c_str())) {
        char error[256] = "";
        if (int rc = gCodeRecs.Load(code.c_str(), error, sizeof error)) {
            fprintf(stderr, "Error %d in loading %s\n%s\n", rc, code.c_str(), error);
            return rc;
        }
        return 0;
    }
    return gCodeRecs.LoadWithDefault();
}

int OpenGif(GifFile& gif, const std::string& path) {
    char error[256] = "";
    int rc = gif.Open(path.c_str(), error, sizeof error, OpenPafType_Mapped, false);
    if (rc) fprintf(stderr, "Error %d: %s\n", rc, error);
    return rc;
}

// Opens the record database of the level: 0 or its code after the message.
int OpenLevel(ArfDatabases& db, const std::string& arf, int which) {
    static const std::pair<int, const char*> names[] = {{ArfDatabases::Groups, "Group"},
                                                        {ArfDatabases::Localities, "Locality"},
                                                        {ArfDatabases::Points, "Point"}};
    for (const auto& [flag, name] : names)
        if (which & flag)
            if (int rc = db.Open(flag)) {
                fprintf(stderr, "Error in opening %s%s.db/p\n", arf.c_str(), name);
                return rc;
            }
    return 0;
}

long LevelCount(const ArfDatabases& db, int level) {
    return level == 1 ? db.LocalityCount() : level == 2 ? db.GroupCount() : db.PointCount();
}

const GifFieldGroup* FindGroup(const GifFile& gif, const std::string& name) {
    const GifFieldGroup& group = gif.GetFieldGroup(name.c_str());
    if (&group == &GifFile::emptyGifGroup || group.Fields.empty()) {
        fprintf(stderr, "Unknown GIF field group: %s\n", name.c_str());
        return nullptr;
    }
    return &group;
}

// The group of a binary export, which must start with Latitude and
// Longitude: null with the code (reported) otherwise.
const GifFieldGroup* FindLatLongGroup(const GifFile& gif, const std::string& name, int& code) {
    const GifFieldGroup* group = FindGroup(gif, name);
    if (!group) {
        code = ERR_GIFEXTRACT_GROUP;
        return nullptr;
    }
    if (group->Fields.size() < 2 ||
        strcasecmp(gif.GetField(static_cast<unsigned>(group->Fields[0])).Name.c_str(), "Latitude") != 0 ||
        strcasecmp(gif.GetField(static_cast<unsigned>(group->Fields[1])).Name.c_str(), "Longitude") != 0) {
        fprintf(stderr, "Currently only available for Latitude+Longitude\n");
        code = ERR_GIFEXTRACT_LATLONG;
        return nullptr;
    }
    return group;
}

void WriteCoordinates(FILE* out, const std::vector<std::string>& values, bool any) {
    unsigned char record[kBinaryCoordinateRecord];
    EncodeBinaryCoordinate(any ? values[0].c_str() : "", record);
    EncodeBinaryCoordinate(any ? values[1].c_str() : "", record + 6);
    fwrite(record, 1, sizeof record, out);
}


void LogExtraction(const std::string& group, const std::string& gif, const std::string& output) {
    WriteLog(group + " from " + gif + " extracted to " + output);
}

}  // namespace

int ExtractGif(const std::string& gifPath, const std::string& groupName, const std::string& outputPath, bool withNames,
               bool askOnMismatch, bool keyed) {
    const std::string arf = DirectoryOf(gifPath);
    bool compressed = false, nz = false;
    int localityWidth = 2;
    if (int rc = PrepareArf(arf, compressed, localityWidth, nz)) return rc;
    GifFile gif;
    if (int rc = OpenGif(gif, gifPath)) return rc;
    const int level = GifNameLevel(BaseOf(gifPath));
    const bool names = level == 2 && withNames;
    ArfDatabases db(localityWidth, nz, arf);
    const int which = level == 1 ? ArfDatabases::Localities
                      : level == 2 ? ArfDatabases::Groups | (names ? ArfDatabases::Localities : 0)
                                   : ArfDatabases::Points;
    if (int rc = OpenLevel(db, arf, which)) return rc;
    const long arfCount = LevelCount(db, level);
    const long gifCount = static_cast<long>(gif.RecordCount());
    if (arfCount != gifCount) {
        if (!askOnMismatch) {
            fprintf(stderr, "ARF record count (%ld) differs from GIF record count (%ld)\n", arfCount, gifCount);
            return ERR_GIFEXTRACT_COUNTS;
        }
        fprintf(stderr, "ARF record count (%ld) differs from GIF record count (%ld)\nContinue anyway?", arfCount,
                gifCount);
        if (!GetYesNo(false)) return 0;
    }
    const GifFieldGroup* group = FindGroup(gif, groupName);
    if (!group) return ERR_GIFEXTRACT_GROUP;
    StagedOutput staged(outputPath);
    FILE* out = staged.Open("w");
    if (!out) return -65;
    std::vector<std::string> header;
    if (level == 1 || names) header = {"LocalityID", "State", "Postcode", "Locality"};
    if (names) header.insert(header.end(), {"GroupID", "StName", "StType", "StSuffix", "PostalType"});
    if (level == 2 && keyed && !names) header = {"GroupID"};
    if (level == 3 && keyed) header = {"AddressId"};
    for (int f : group->Fields) header.push_back(gif.GetField(static_cast<unsigned>(f)).Name);
    fprintf(out, "%s\n", Join(header, '|').c_str());

    fprintf(stderr, "\nRecord:                        ");
    std::vector<std::string> values, columns;
    long written = 0, r = 1, localityOfGroup = 0;
    LocalityRec locality;
    for (; r <= arfCount && r <= gifCount; ++r) {
        bool any = false;
        if (int rc = ReadGifGroupValues(gif, *group, static_cast<unsigned>(r), values, any)) return rc;
        if (keyed && !any) continue;
        columns.clear();
        if (level == 1) {
            if (int rc = db.Locality(r, locality)) return rc;
            columns = {locality.LocalityDID, locality.State, std::to_string(locality.Postcode), locality.LocalityName};
        } else if (level == 2 && (names || keyed)) {
            GroupRec street;
            if (int rc = db.Group(r, street)) return rc;
            if (names) {
                // Streets come in locality order: the locality moves on with them.
                while (localityOfGroup == 0 || static_cast<long>(locality.EndGroupRecno) <= r) {
                    if (++localityOfGroup > db.LocalityCount()) break;
                    if (int rc = db.Locality(localityOfGroup, locality)) return rc;
                }
                columns = {locality.LocalityDID, locality.State, std::to_string(locality.Postcode),
                           locality.LocalityName};
                columns.insert(columns.end(),
                               {street.GroupDID, street.StreetName, street.StreetType, street.StreetSuffix, street.PostalType});
            } else {
                columns = {street.GroupDID};
            }
        } else if (level == 3 && keyed) {
            PointRec point;
            if (db.Point(r, point) != 0) break;
            columns = {compressed ? std::to_string(point.Dpid) : std::string(point.AddressId)};
        }
        const size_t prefix = columns.size();
        columns.insert(columns.end(), values.begin(), values.end());
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].find('|') != std::string::npos) {
                const std::string field = c < prefix ? header[c] : gif.GetField(static_cast<unsigned>(group->Fields[c - prefix])).Name;
                fprintf(stderr, "\nRecord %ld, field %s: a value holds the delimiter '|': %s\n", r, field.c_str(),
                        columns[c].c_str());
                return ERR_GIFEXTRACT_DELIMITER;
            }
        fprintf(out, "%s\n", Join(columns, '|').c_str());
        ++written;
        if (r % 1000 == 0 && TimeToShowProgress()) fprintf(stderr, "%s%8ld (%8ld)", kBack19.c_str(), r, written);
    }
    fprintf(stderr, "%s%8ld (%8ld)\n", kBack19.c_str(), r - 1, written);
    if (int rc = staged.Finish()) return rc;
    LogExtraction(groupName, gifPath, outputPath);
    return 0;
}

int OpenBinaryExportSource(const std::string& gifPath, const std::string& groupName, GifFile& gif,
                           const GifFieldGroup*& group, long& count) {
    const std::string arf = DirectoryOf(gifPath);
    bool compressed = false;
    if (!ProbeArfPointFile(compressed, arf, false)) return -60;
    int localityWidth = 2;
    unsigned char nz = 0;
    GetArfCompressionFormat(localityWidth, nz, arf.c_str());
    if (int rc = OpenGif(gif, gifPath)) return rc;
    const int level = GifNameLevel(BaseOf(gifPath));
    long arfCount = 0;
    {
        ArfDatabases db(localityWidth, nz != 0, arf);
        if (int rc = OpenLevel(db, arf, level == 1 ? ArfDatabases::Localities : level == 2 ? ArfDatabases::Groups : ArfDatabases::Points))
            return rc;
        arfCount = LevelCount(db, level);
    }
    count = static_cast<long>(gif.RecordCount());
    if (arfCount != count) {
        fprintf(stderr, "ARF record count (%ld) differs from GIF record count (%ld)\n", arfCount, count);
        return ERR_GIFEXTRACT_COUNTS;
    }
    int code = 0;
    group = FindLatLongGroup(gif, groupName, code);
    return group ? 0 : code;
}

int ExtractGifBinary(const std::string& gifPath, const std::string& groupName, const std::string& outputPath) {
    GifFile gif;
    const GifFieldGroup* group = nullptr;
    long gifCount = 0;
    if (int rc = OpenBinaryExportSource(gifPath, groupName, gif, group, gifCount)) return rc;
    StagedOutput staged(outputPath);
    FILE* out = staged.Open("wb");
    if (!out) return -65;
    fprintf(stderr, "\nRecord:                        ");
    std::vector<std::string> values;
    for (long r = 1; r <= gifCount; ++r) {
        bool any = false;
        if (int rc = ReadGifGroupValues(gif, *group, static_cast<unsigned>(r), values, any)) return rc;
        WriteCoordinates(out, values, true);
        if (r % 1000 == 0 && TimeToShowProgress())
            fprintf(stderr, "%s%8ld (%3.f%%)", kBack15.c_str(), r, 100.0 * static_cast<double>(r) / static_cast<double>(gifCount));
    }
    fprintf(stderr, "%s%8ld (%3.f%%)\n", kBack15.c_str(), gifCount, 100.0);
    if (int rc = staged.Finish()) return rc;
    LogExtraction(groupName, gifPath, outputPath);
    return 0;
}

int ExtractGifBinaryMerged(const std::string& gifPath, const std::string& groupName, const std::string& outputPath) {
    if (GifNameLevel(BaseOf(gifPath)) != 3) {
        fprintf(stderr, "ERROR: Group or Locality GIFs not supported.\n");
        return ERR_GIFEXTRACT_LEVEL;
    }
    const std::string arf = DirectoryOf(gifPath);
    bool compressed = false, nz = false;
    int localityWidth = 2;
    if (int rc = PrepareArf(arf, compressed, localityWidth, nz)) return rc;
    GifFile points, groups, localities;
    if (int rc = OpenGif(points, gifPath)) return rc;
    if (int rc = OpenGif(groups, gifPath + "_G")) return rc;
    if (int rc = OpenGif(localities, gifPath + "_L")) return rc;
    ArfDatabases db(localityWidth, nz, arf);
    if (int rc = OpenLevel(db, arf, ArfDatabases::Points | ArfDatabases::Groups | ArfDatabases::Localities)) return rc;
    const long pointCount = db.PointCount();
    if (pointCount != static_cast<long>(points.RecordCount())) {
        fprintf(stderr, "ARF record count (%ld) differs from GIF record count (%u)\n", pointCount, points.RecordCount());
        return ERR_GIFEXTRACT_COUNTS;
    }
    int code = 0;
    const GifFieldGroup* group = FindLatLongGroup(points, groupName, code);
    if (!group) return code;
    StagedOutput staged(outputPath);
    FILE* out = staged.Open("wb");
    if (!out) return -65;
    fprintf(stderr, "\nRecord:                        ");
    std::vector<std::string> values;
    long c = 1;
    auto percent = [&]() { return pointCount ? 100.0 * static_cast<double>(c) / static_cast<double>(pointCount) : 100.0; };
    // Point k's values; else its street's (record l), then its locality's (j).
    auto writePoint = [&](long k, long l, long j) {
        if (k != c) {
            fprintf(stderr, "Point (%ld) & GIF (%ld) recnos are out\n", k, c);
            return ERR_GIFEXTRACT_ORDER;
        }
        bool any = false;
        if (int rc = ReadGifGroupValues(points, *group, static_cast<unsigned>(k), values, any)) return rc;
        if (!any && l > 0 && static_cast<unsigned>(l) <= groups.RecordCount())
            if (int rc = ReadGifGroupValues(groups, *group, static_cast<unsigned>(l), values, any)) return rc;
        if (!any && j > 0 && static_cast<unsigned>(j) <= localities.RecordCount())
            if (int rc = ReadGifGroupValues(localities, *group, static_cast<unsigned>(j), values, any)) return rc;
        WriteCoordinates(out, values, any);
        ++c;
        return 0;
    };
    const long localityCount = db.LocalityCount();
    uint32_t endOfPoints = 1;
    for (long j = 1; j <= localityCount; ++j) {
        LocalityRec locality;
        if (int rc = db.Locality(j, locality)) {
            fprintf(stderr, "Error in reading LocalityDb record %ld", j);
            return rc;
        }
        for (long l = locality.FirstGroupRecno; l < static_cast<long>(locality.EndGroupRecno); ++l) {
            GroupRec street;
            if (int rc = db.Group(l, street)) return rc;
            endOfPoints = street.EndPointRecno;
            for (long k = street.FirstPointRecno; k < static_cast<long>(street.EndPointRecno); ++k)
                if (int rc = writePoint(k, l, j)) return rc;
        }
        if (TimeToShowProgress()) fprintf(stderr, "%s%8ld (%3.f%%)", kBack15.c_str(), c, percent());
    }
    for (long k = endOfPoints; k <= pointCount; ++k)
        if (int rc = writePoint(k, 0, 0)) return rc;
    fprintf(stderr, "%s%8ld (%3.f%%)\n", kBack15.c_str(), c - 1, 100.0);
    if (int rc = staged.Finish()) return rc;
    LogExtraction(groupName, gifPath, outputPath);
    return 0;
}

int ExtractLatLongBinary(const std::string& arfName, bool merge) {
    char directory[PATH_MAX];
    if (int rc = GetArfPath(arfName.c_str(), directory, sizeof directory)) return rc;
    std::string dir = directory;
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    const std::string gif = dir + "/LatLong";
    return merge ? ExtractGifBinaryMerged(gif, "Latitude+Longitude+Reliability", dir + "/ExtractedLatLongMerged.bin")
                 : ExtractGifBinary(gif, "Latitude+Longitude+Reliability", dir + "/ExtractedLatLong.bin");
}

int ExtractGifInteractive() {
    GifFile gif;
    if (int rc = ShowGifDetails(gif, false, true)) return rc;
    const std::string name = gif.Name();
    bool names = false;
    if (GifNameLevel(name) == 2 && name.size() >= 2 && (name.back() == 'G' || name.back() == 'g')) {
        fprintf(stderr, "Also export Locality & Street info (y/n)? [n]:");
        names = GetYesNo(false);
    }
    const unsigned groups = gif.FieldGroupCount(false);
    unsigned n = 1;
    if (groups != 1) {
        fprintf(stderr, "Enter the field group number (1-%u): ", groups);
        char answer[PATH_MAX];
        if (!ReadAnswer(answer, sizeof answer)) return 0;
        const int chosen = atoi(answer);
        if (chosen < 1 || static_cast<unsigned>(chosen) > groups) return 0;
        n = static_cast<unsigned>(chosen);
    }
    const std::string group = gif.GetFieldGroup(n).Name;
    fprintf(stderr, "We will now extract values of field(s) %s.\n", group.c_str());
    fprintf(stderr, "Enter the name of the file to export to:");
    char answer[PATH_MAX];
    if (!ReadAnswer(answer, sizeof answer) || !answer[0]) return 0;
    gif.Close();
    return ExtractGif(name, group, answer, names, true, true);
}

int WriteRecreateGifSpec(const std::string& gifPath, const std::string& groupName, const std::string& textPath,
                         const std::string& specPath) {
    GifFile gif;
    if (int rc = OpenGif(gif, gifPath)) return rc;
    const GifFieldGroup& group = gif.GetFieldGroup(groupName.c_str());
    GifSpec spec;
    snprintf(spec.Path, sizeof spec.Path, "%s", textPath.c_str());
    spec.Delimiter = '|';
    spec.QuoteChar = 0;
    spec.FieldNamesOnFirstLine = true;
    const size_t n = group.Fields.size();
    spec.FieldCount = static_cast<int>(n);
    spec.FieldNames.assign(n, std::string());
    spec.FieldSizes.assign(n, 0);
    spec.Fields.assign(n, GifSpecField());
    for (size_t i = 0; i < n; ++i) {
        if (int rc = spec.CopyGifFieldDef(static_cast<int>(i), gif.GetField(static_cast<unsigned>(group.Fields[i]))))
            return rc;
        spec.Fields[i].Grouping = 1;
    }
    const std::string name = gif.Name().substr(0, kGifSpecMaxNameLength);
    const int level = GifNameLevel(BaseOf(gif.Name()));
    spec.OutputFile = level == 3 ? name : name.substr(0, name.size() - 2);
    spec.ArfFileLevel = ArfFileLevelOfNameLevel(level);
    spec.FileAlreadySorted = true;
    spec.DistinguishNullFromZero = gif.Version() > 2;
    spec.GifFlags = gif.Flags();
    spec.ListDelimiter = gif.ListDelimiter();
    spec.GifId = gif.GifId();
    spec.MetaData = gif.MetaData();
    spec.GroupedFieldCount = static_cast<int>(n);
    if (!spec.WriteFile(specPath.c_str())) {
        fprintf(stderr, "Cannot open '%s' for writing\n", specPath.c_str());
        return -65;
    }
    return 0;
}

int ExtractGifJob(int, char** arguments) { return ExtractGif(arguments[0], arguments[1], arguments[2], false, false, true); }
int ExtractGifBinaryJob(int, char** arguments) { return ExtractGifBinary(arguments[0], arguments[1], arguments[2]); }
int ExtractLatLongBinaryJob(int, char** arguments) { return ExtractLatLongBinary(arguments[0], false); }
int ExtractLatLongBinaryMergeJob(int, char** arguments) { return ExtractLatLongBinary(arguments[0], true); }
