#include "plugins/anz/plugin/Geocodes.h"

#include "plugins/anz/plugin/AnzErrors.h"
#include "plugins/anz/plugin/PafDb.h"

#include "bindings/varley/VarleyWrapper.h"
#include "datafiles/Db3File.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The plug-in's one binding of libvarley: built on first use and never
// destroyed, since engines may still run while the process ends. It lives in
// static storage rather than on the heap, so that a plug-in unloaded and
// loaded again leaves no object of it behind.
VarleyWrapper& Varley() {
    alignas(VarleyWrapper) static unsigned char storage[sizeof(VarleyWrapper)];
    static VarleyWrapper* binding = new (storage) VarleyWrapper;
    return *binding;
}

// A property of a geocode file; false when the call fails.
bool Property(const char* file, const std::string& name, std::string& value, int* code = nullptr) {
    char text[256] = {};
    const int rc = Varley().qzgGetGeocodeFileProperties(file, name.c_str(), text, sizeof(text));
    if (code)
        *code = rc;
    if (rc)
        return false;
    value = text;
    return true;
}

bool IntProperty(const char* file, const std::string& name, int& value) {
    std::string text;
    if (!Property(file, name, text) || text.empty())
        return false;
    value = std::atoi(text.c_str());
    return true;
}

// The file of one level: directory, "/", the name cut to leave room for the suffix.
void LevelPath(char* out, const char* directory, const char* gif, const char* suffix) {
    out[0] = 0;
    if (!gif[0] || !IsPlainFileName(gif))
        return;
    std::string name(gif);
    const size_t room = 255 - std::strlen(suffix);
    if (name.size() > room)
        name.resize(room);
    name += suffix;
    if (!PrependDirectory(out, directory, name.c_str(), PATH_MAX))
        out[0] = 0;
}

// How the geocode file of one level stands against the reference set.
enum class LevelMatch { Missing, Ok, CountDiffers, CrcDiffers };

// Whether the geocode file of a level (0 points, 1 groups, 2 localities)
// exists and was built from this reference set: its record count (a point
// file may leave out the fictitious points) and the CRC of "Group.db" that it
// was built from. A failing library call gives its code and its text.
int MatchLevel(const char* path, int level, const PafDb& db, LevelMatch& match, std::string& error) {
    std::string exists;
    int code = 0;
    if (!Property(path, "FileExists", exists, &code)) {
        char text[256];
        Varley().qzgGetLastError(code, text, sizeof(text));
        error = text;
        return code;
    }
    if (strcasecmp(exists.c_str(), "True") != 0) {
        match = LevelMatch::Missing;
        return 0;
    }
    const uint64_t counts[3] = {static_cast<uint64_t>(db.PointRecCount()), static_cast<uint64_t>(db.GroupRecCount()),
                                static_cast<uint64_t>(db.LocalityRecCount())};
    int records = 0;
    std::string crc;
    if (IntProperty(path, "RecordCount", records) && records != 0 && counts[level] != 0 &&
        static_cast<uint64_t>(records) != counts[level] && (level != 0 || records != db.FirstFictitiousPoint() - 1))
        match = LevelMatch::CountDiffers;
    else if (Property(path, "MetaData:_CrcGroupDb_", crc) && !crc.empty() &&
             std::strtoul(crc.c_str(), nullptr, 16) != db.GetPafVersion().fileCrcs[ArfGroupDb])
        match = LevelMatch::CrcDiffers;
    else
        match = LevelMatch::Ok;
    return 0;
}

size_t ListLength(const int* records) {
    size_t n = 0;
    while (records && records[n])
        ++n;
    return n;
}

}  // namespace

bool IsPlainFileName(const char* name) {
    if (!name || name[0] == '.')
        return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

bool IsStringOnly(const char* text, char c) {
    for (; *text; ++text)
        if (*text != c)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Requests

void GeocodeDef::Clear() {
    acGif[0] = acPointFile[0] = acGroupFile[0] = acLocalityFile[0] = acPoiFile[0] = 0;
    sField.clear();
    sPercentField.clear();
    iFieldCount = 0;
    iValueWidth = 0;
    bNotRdNumber = false;
    iDumpLevel = 0;
    cStatus = 0;
    iPoiField = 0;
    bCommon = false;
    vPoiSets.clear();
    vPoiFieldNumbers.clear();
}

bool GeocodeDef::operator==(const GeocodeDef& o) const {
    return std::strcmp(acGif, o.acGif) == 0 && std::strcmp(acPointFile, o.acPointFile) == 0 &&
           std::strcmp(acGroupFile, o.acGroupFile) == 0 && std::strcmp(acLocalityFile, o.acLocalityFile) == 0 &&
           std::strcmp(acPoiFile, o.acPoiFile) == 0 && sField == o.sField && sPercentField == o.sPercentField &&
           iFieldCount == o.iFieldCount && iValueWidth == o.iValueWidth && bNotRdNumber == o.bNotRdNumber &&
           iDumpLevel == o.iDumpLevel && cStatus == o.cStatus && iPoiField == o.iPoiField && bCommon == o.bCommon &&
           vPoiSets == o.vPoiSets && vPoiFieldNumbers == o.vPoiFieldNumbers;
}

std::string GeocodeDef::AsString() const {
    return std::string(acGif) + "." + sField;
}

int GeocodeDef::InitGeocodeDef(const char* gif, const char* field, const PafDb& db, std::string& error) {
    Clear();
    const char* directory = db.Database();
    CopyField(acGif, gif ? gif : "");
    sField = field ? field : "";
    char text[256];
    int rc = VarleyLoad(text, sizeof(text));
    if (rc) {
        error = text;
        return rc;
    }
    LevelPath(acPointFile, directory, acGif, "");
    LevelPath(acGroupFile, directory, acGif, "_G");
    LevelPath(acLocalityFile, directory, acGif, "_L");
    LevelPath(acPoiFile, directory, acGif, "_Poi");

    const char* F = sField.c_str();
    bool anyFound = false;
    bool anyCount = false;
    char* levels[4] = {acPointFile, acGroupFile, acLocalityFile, acPoiFile};
    for (int level = 0; level < 4; ++level) {
        char* path = levels[level];
        if (!path[0])
            continue;
        int width = 0, count = 0;
        if (level == 3) {
            Db3File poi;
            if (poi.Open(path, OpenPafType_Disk) == 0) {
                const unsigned index = poi.FieldIndex(F);
                if (index) {
                    anyFound = true;
                    const unsigned size = poi.FieldSize(static_cast<int>(index));
                    width = size ? static_cast<int>(size) + 1 : 0;
                    count = 1;
                    iPoiField = static_cast<int>(index);
                }
            }
        } else {
            LevelMatch match = LevelMatch::Missing;
            if ((rc = MatchLevel(path, level, db, match, error)) != 0)
                return rc;
            if (match != LevelMatch::Missing) {
                anyFound = true;
                if (match != LevelMatch::Ok) {
                    cStatus = 'w';
                } else {
                    const std::string group = std::string("Group:") + F;
                    IntProperty(path, group + "/MaxSize", width);
                    IntProperty(path, group + "/FieldCount", count);
                    if (iDumpLevel == 0)
                        IntProperty(path, group + "/AllowDumpLevel", iDumpLevel);
                    std::string aggregate;
                    if (Property(path, std::string("Field:") + F + "/AggregateFunction", aggregate) &&
                        strcasecmp(aggregate.c_str(), "Common") == 0) {
                        bCommon = true;
                        sPercentField = sField + "+" + sField + "%";
                        int percentWidth = 0;
                        if (width && IntProperty(path, "Group:" + sPercentField + "/MaxSize", percentWidth))
                            width = std::max(width, percentWidth);
                    } else if (const char* plus = std::strchr(F, '+')) {
                        std::string first(F, plus);
                        bCommon = Property(path, "Field:" + first + "/AggregateFunction", aggregate) &&
                                  strcasecmp(aggregate.c_str(), "Common") == 0;
                    }
                }
            }
        }
        if (width)
            iValueWidth = std::max(iValueWidth, width);
        else
            path[0] = 0;  // this level cannot serve the request
        if (count > 0) {
            anyCount = true;
            iFieldCount = std::max(iFieldCount, count);
        }
    }
    if (!anyCount && F[0])
        iFieldCount = 1 + static_cast<int>(std::count(sField.begin(), sField.end(), '+'));
    if (!anyFound && cStatus == 0)
        cStatus = 'y';
    if (!anyCount && cStatus == 0)
        cStatus = 'v';
    bNotRdNumber = sField != "RD_NUMBER";
    if (iDumpLevel == 0)
        iDumpLevel = 10;
    if (iDumpLevel <= 7)
        acLocalityFile[0] = 0;
    if (iDumpLevel <= 5)
        acGroupFile[0] = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Buffers

GeocodeBuffer::~GeocodeBuffer() {
    delete[] pValue;
}

GeocodeBuffer::GeocodeBuffer(const GeocodeBuffer& other) {
    *this = other;
}

GeocodeBuffer& GeocodeBuffer::operator=(const GeocodeBuffer& other) {
    if (this == &other)
        return *this;
    char* copy = nullptr;
    if (other.pValue && other.iSize > 0) {
        copy = new char[static_cast<size_t>(other.iSize)];
        std::memcpy(copy, other.pValue, static_cast<size_t>(other.iSize));
    }
    delete[] pValue;
    pValue = copy;
    iSize = copy ? other.iSize : 0;
    def.Clear();
    bIsNull = other.bIsNull;
    cLevelCode = other.cLevelCode;
    iNumber = other.iNumber;
    iMinimumPercent = other.iMinimumPercent;
    cListDelimiter = other.cListDelimiter;
    iReadPosition = copy ? other.iReadPosition : -1;
    return *this;
}

bool GeocodeBuffer::SetDef(const GeocodeDef& request, int minimumPercent) {
    def = request;
    iMinimumPercent = minimumPercent;
    if (pValue && iSize >= def.iValueWidth)
        return true;
    delete[] pValue;
    pValue = nullptr;
    iSize = 0;
    iReadPosition = -1;
    if (def.iValueWidth > 0) {
        pValue = new (std::nothrow) char[static_cast<size_t>(def.iValueWidth)];
        if (!pValue)
            return false;
        iSize = def.iValueWidth;
        pValue[0] = 0;
    }
    return true;
}

void GeocodeBuffer::SetToNull() {
    if (pValue && iSize > 0) {
        const int tabs = std::min(std::max(def.iFieldCount - 1, 0), iSize - 1);
        std::memset(pValue, '\t', static_cast<size_t>(tabs));
        pValue[tabs] = 0;
    }
    bIsNull = true;
    iNumber = 0;
    cLevelCode = def.cStatus ? def.cStatus : '0';
}

void GeocodeDefsToBuffers(std::vector<GeocodeBuffer>& buffers, const std::vector<GeocodeDef>& requests,
                          int minimumPercent) {
    buffers.resize(requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
        if (buffers[i].def != requests[i])
            buffers[i].SetDef(requests[i], minimumPercent);
}

void ClearGeocodes(std::vector<GeocodeBuffer>& buffers) {
    for (GeocodeBuffer& b : buffers)
        b.SetToNull();
}

GeocodeBuffer* GetLatitudeLongitudeFile(std::vector<GeocodeBuffer>& buffers) {
    for (GeocodeBuffer& b : buffers)
        if (strncasecmp(b.def.sField.c_str(), "Latitude", 8) == 0 && b.def.acPointFile[0])
            return &b;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Look-ups

namespace {

bool NullValue(const GeocodeBuffer& b) {
    return !b.pValue || !b.pValue[0] || IsStringOnly(b.pValue, '\t');
}

int LookupLevel(GeocodeBuffer& b, const char* file, const int* records) {
    if (!b.pValue || !file[0]) {
        b.bIsNull = true;
        return 0;
    }
    if (!Varley().qzgSearchGeocodeFile) {
        b.bIsNull = true;
        return 0;
    }
    const bool percentAsked = b.iMinimumPercent && !b.def.sPercentField.empty();
    const std::string& field = percentAsked ? b.def.sPercentField : b.def.sField;
    b.pValue[0] = 0;
    const int rc = Varley().qzgSearchGeocodeFile(file, field.c_str(), records, b.pValue);
    if (rc)
        return rc;
    b.pValue[b.iSize - 1] = 0;  // whatever the library wrote, the value ends in the buffer
    if (b.iMinimumPercent && b.def.bCommon) {
        char* tab = std::strrchr(b.pValue, '\t');
        const int percent = tab ? std::atoi(tab + 1) : 0;
        if (percent < b.iMinimumPercent) {
            if (percentAsked) {
                b.pValue[0] = 0;
            } else if (b.iSize >= 2) {
                b.pValue[0] = '\t';
                b.pValue[1] = 0;
            }
        } else if (percentAsked && tab) {
            *tab = 0;
        }
    }
    b.bIsNull = NullValue(b);
    return 0;
}

}  // namespace

int LookupGeographicalCodeP(GeocodeBuffer& buffer, const int* records) {
    return LookupLevel(buffer, buffer.def.acPointFile, records);
}

int LookupGeographicalCodeG(GeocodeBuffer& buffer, const int* records) {
    return LookupLevel(buffer, buffer.def.acGroupFile, records);
}

int LookupGeographicalCodeL(GeocodeBuffer& buffer, const int* records) {
    return LookupLevel(buffer, buffer.def.acLocalityFile, records);
}

namespace {

// One buffer's value from the narrowest level that has one: points, then
// groups, then localities.
int LookupNarrowestLevel(GeocodeBuffer& b, const int* points, const int* groups, const int* localities) {
    b.bIsNull = true;
    if (!b.pValue)
        return 0;
    b.pValue[0] = 0;
    int rc = LookupGeographicalCodeP(b, points);
    if (rc == 0 && b.bIsNull)
        rc = LookupGeographicalCodeG(b, groups);
    if (rc == 0 && b.bIsNull)
        rc = LookupGeographicalCodeL(b, localities);
    return rc;
}

}  // namespace

int LookupGeographicalCodes(std::vector<GeocodeBuffer>& buffers, const int* points, const int* groups,
                            const int* localities) {
    if (!Varley().qzgSearchGeocodeFile)
        return 0;
    for (GeocodeBuffer& b : buffers)
        if (const int rc = LookupNarrowestLevel(b, points, groups, localities))
            return rc;
    return 0;
}

int LookupGeographicalCode(GeocodeBuffer& buffer, int point, int group, int locality) {
    const int points[2] = {point, 0}, groups[2] = {group, 0}, localities[2] = {locality, 0};
    if (!Varley().qzgSearchGeocodeFile)
        return 0;
    return LookupNarrowestLevel(buffer, points, groups, localities);
}

namespace {

// The buffers still null whose dump level allows the level, looked up there.
int LookupBroader(std::vector<GeocodeBuffer>& buffers, const int* records, bool groupLevel, int minimumLevel,
                  char code) {
    for (GeocodeBuffer& b : buffers) {
        if (!b.bIsNull || b.def.iDumpLevel < minimumLevel)
            continue;
        const int rc = groupLevel ? LookupGeographicalCodeG(b, records) : LookupGeographicalCodeL(b, records);
        if (rc)
            return rc;
        if (!b.bIsNull)
            b.cLevelCode = code;
    }
    return 0;
}

}  // namespace

int LookupGifLocality(std::vector<GeocodeBuffer>& buffers, int locality) {
    const int records[2] = {locality, 0};
    return LookupBroader(buffers, records, false, 8, '7');
}

int LookupGifLocalities(std::vector<GeocodeBuffer>& buffers, const int* localities) {
    const bool one = ListLength(localities) == 1;
    return LookupBroader(buffers, localities, false, one ? 8 : 9, one ? '7' : '8');
}

int LookupGifGroup(std::vector<GeocodeBuffer>& buffers, int group) {
    const int records[2] = {group, 0};
    return LookupBroader(buffers, records, true, 0, '5');
}

int LookupGifGroups(std::vector<GeocodeBuffer>& buffers, const int* groups) {
    const bool one = ListLength(groups) == 1;
    return LookupBroader(buffers, groups, true, one ? 6 : 7, one ? '5' : '6');
}

int LookupGifStrictUnique(GeocodeBuffer& buffer, const int* records, const char* file) {
    if (!buffer.pValue || !file || !file[0] || !Varley().qzgSearchGeocodeFile)
        return 0;
    std::unique_ptr<char[]> first(new (std::nothrow) char[static_cast<size_t>(buffer.iSize) + 1]);
    if (!first)
        return ERR_PAF_OUT_OF_MEMORY;
    const GeocodeDef& d = buffer.def;
    const bool fieldGivesPercent = d.bCommon && d.sPercentField.empty();
    const bool askPercent = d.bCommon && buffer.iMinimumPercent && !d.sPercentField.empty();
    const bool percentMode = fieldGivesPercent || askPercent;
    const std::string& field = askPercent ? d.sPercentField : d.sField;
    int lowest = 100;
    for (size_t i = 0; records && records[i]; ++i) {
        const int one[2] = {records[i], 0};
        int percent = 100;
        buffer.pValue[0] = 0;
        const int rc = Varley().qzgSearchGeocodeFile(file, field.c_str(), one, buffer.pValue);
        if (rc)
            return rc;
        buffer.pValue[buffer.iSize - 1] = 0;
        if (percentMode) {
            if (char* tab = std::strrchr(buffer.pValue, '\t')) {
                percent = std::atoi(tab + 1);
                if (buffer.iMinimumPercent && percent < buffer.iMinimumPercent) {
                    buffer.SetToNull();
                    return 0;
                }
                *tab = 0;
            }
        }
        if (i == 0) {
            std::strcpy(first.get(), buffer.pValue);
            lowest = percent;
        } else if (std::strcmp(first.get(), buffer.pValue) != 0) {
            buffer.SetToNull();
            return 0;
        } else {
            lowest = std::min(lowest, percent);
        }
    }
    if (buffer.pValue[0] && !IsStringOnly(buffer.pValue, '\t')) {
        buffer.bIsNull = false;
        if (d.bCommon && d.sPercentField.empty()) {
            char tail[16];
            std::snprintf(tail, sizeof(tail), "\t%d", lowest);
            const size_t used = std::strlen(buffer.pValue);
            const size_t room = static_cast<size_t>(buffer.iSize) - 1 - used;
            std::strncat(buffer.pValue, tail, room);
        }
    }
    return 0;
}

int LookupGifOldPostcode(GeocodeBuffer& buffer, int point, int group, int locality, unsigned short& postcode) {
    postcode = 0;
    if (!buffer.pValue)
        return 0;
    struct Level {
        int record;
        const char* file;
    };
    const Level levels[3] = {{point, buffer.def.acPointFile}, {group, buffer.def.acGroupFile},
                             {locality, buffer.def.acLocalityFile}};
    for (const Level& level : levels) {
        if (!level.record)
            continue;
        const int records[2] = {level.record, 0};
        const int rc = LookupLevel(buffer, level.file, records);
        if (rc)
            return rc;
        if (!buffer.bIsNull) {
            postcode = static_cast<unsigned short>(std::atoi(buffer.pValue));
            return 0;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Files of a geocode file name

int GetGeographicalCodeFields(const char* directory, const char* gif, std::vector<std::string>& fields) {
    fields.clear();
    const int rc = VarleyLoad(nullptr, 0);
    if (rc)
        return rc;
    for (const char* suffix : {"", "_G", "_L"}) {
        char path[PATH_MAX];
        LevelPath(path, directory, gif, suffix);
        int groups = 0;
        if (!path[0] || !IntProperty(path, "GroupCount", groups))
            continue;
        for (int j = 1; j <= groups; ++j) {
            char name[32];
            std::snprintf(name, sizeof(name), "Group%d/Name", j);
            std::string field;
            if (!Property(path, name, field))
                continue;
            const bool known = std::any_of(fields.begin(), fields.end(), [&](const std::string& f) {
                return strcasecmp(f.c_str(), field.c_str()) == 0;
            });
            if (!known)
                fields.push_back(field);
        }
    }
    return 0;
}

int GetGifStatus(const PafDb& db, const char* gif, std::string& status) {
    status.clear();
    if (!gif || !gif[0])
        return 0;
    char text[256];
    int rc = VarleyLoad(text, sizeof(text));
    if (rc)
        return rc;
    const char* suffixes[3] = {"", "_G", "_L"};
    for (int level = 0; level < 3; ++level) {
        char path[PATH_MAX];
        LevelPath(path, db.Database(), gif, suffixes[level]);
        if (!path[0])
            continue;
        LevelMatch match = LevelMatch::Missing;
        if ((rc = MatchLevel(path, level, db, match, status)) != 0)
            return rc;
        if (match == LevelMatch::Missing)
            continue;
        status = match == LevelMatch::CountDiffers ? "ARF GIF mismatch"
                 : match == LevelMatch::CrcDiffers ? "Wrong ARF"
                                                   : "Ok";
        return 0;
    }
    status = "File not found";
    return 0;
}

// ---------------------------------------------------------------------------
// Forwarders

int VarleyLoad(char* error, int size) {
    return Varley().Load(error, size);
}

void VarleyUnload() {
    Varley().Unload();
}

int VarleyCalculateStreetIntersection(const char* file, const int* odd1, const int* even1, const int* odd2,
                                      const int* even2, char* output, int size) {
    return Varley().qzgCalculateStreetIntersection(file, odd1, even1, odd2, even2, output, size);
}

int VarleyReverseLookupBegin(const char* file, const char* field, const char* query, int* handle) {
    return Varley().qzgReverseLookupBegin(file, field, query, handle);
}

int VarleyReverseLookupGetNext(int handle, int* record, int* result) {
    return Varley().qzgReverseLookupGetNext(handle, record, result);
}

int VarleyReverseLookupEnd(int handle) {
    return Varley().qzgReverseLookupEnd(handle);
}

int VarleyGetGeocodeFileProperties(const char* file, const char* name, char* output, int size) {
    return Varley().qzgGetGeocodeFileProperties(file, name, output, size);
}

int VarleyPolygonLookupBegin(const char* file, const char* polygon, const char* second, bool reversed, int* handle) {
    return reversed ? Varley().qzgPolygonLookupBeginR(file, polygon, second, handle)
                    : Varley().qzgPolygonLookupBegin(file, polygon, second, handle);
}

int VarleyGetLastError(int code, char* output, int size) {
    if (!Varley().qzgGetLastError)
        return code;
    return Varley().qzgGetLastError(code, output, size);
}
