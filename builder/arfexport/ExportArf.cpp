// The export of a reference-file set to delimited text: localities, streets
// (groups), full addresses (points), synonym localities, border localities
// and alternate street names, each with the fields its list names, the
// values of geocode files appended, filtered by state, locality and postcode,
// and missing locality postcodes taken from a second set.

#include "builder/arfexport/ExportArf.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "builder/frame/ArfPath.h"
#include "builder/frame/ArfSet.h"
#include "builder/frame/BuilderLog.h"
#include "builder/frame/FileHelpers.h"
#include "builder/frame/ProgressDisplay.h"
#include "builder/frame/VersionFile.h"
#include "builder/generic/AppendPostcodes.h"
#include "common/ByteOrder.h"
#include "common/Portability.h"
#include "datafiles/geocode/GifFile.h"

namespace {

enum ValueKind { Text, Number, FourDigits, Character };

// The parts of the walk's record, with the record numbers of each.
struct ExportRecord {
    LocalityRec Locality, Border;
    GroupRec Group;
    PointRec Point;
    SynonymRec Synonym;
    AlternStreetRec Altern;
    long PointRecno = 0, GroupRecno = 0, LocalityRecno = 0, SynonymRecno = 0, BorderRecno = 0, AlternRecno = 0;
    char LocalityType = 0;
};

const char* Translated(const TranslationMap& map, const char* value) {
    auto found = map.find(std::string_view(value));
    return found == map.end() ? value : found->second.c_str();
}

void PutText(std::string& line, const char* text, char quote) {
    if (!*text) return;
    if (!quote) {
        line += text;
        return;
    }
    line += quote;
    for (const char* p = text; *p; ++p) {
        if (*p == quote) line += quote;
        line += *p;
    }
    line += quote;
}

void PutNumber(std::string& line, unsigned long long value) {
    if (value) line += std::to_string(value);
}

void PutCharacter(std::string& line, char c, char quote) {
    if (!c) return;
    if (quote) line += quote;
    if (quote && c == quote) line += quote;
    line += c;
    if (quote) line += quote;
}

void PutFourDigits(std::string& line, unsigned value, char quote) {
    char text[16];
    snprintf(text, sizeof text, "%.4u", value);
    PutText(line, text, quote);
}

// One field of the record.
void PutField(std::string& line, const ExportRecord& r, int field, const ExportArfSpec& spec) {
    const char q = spec.QuoteChar;
    const PointRec& p = r.Point;
    switch (field) {
        case EF_LocalityId: return PutText(line, r.Locality.LocalityDID, q);
        case EF_State: return PutText(line, r.Locality.State, q);
        case EF_Postcode: return PutFourDigits(line, r.Locality.Postcode, q);
        case EF_LocalityName: return PutText(line, r.Locality.LocalityName, q);
        case EF_GroupId: return PutText(line, r.Group.GroupDID, q);
        case EF_StreetName: return PutText(line, r.Group.StreetName, q);
        case EF_StreetType: return PutText(line, Translated(spec.StreetTypeTranslation, r.Group.StreetType), q);
        case EF_StreetSuffix: return PutText(line, Translated(spec.StreetSuffixTranslation, r.Group.StreetSuffix), q);
        case EF_PostalType: return PutText(line, r.Group.PostalType, q);
        case EF_AddressId:
            if (p.Dpid) return PutNumber(line, p.Dpid);
            return PutText(line, p.AddressId, q);
        case EF_HouseNum1: return PutNumber(line, p.StreetNumber1);
        case EF_HouseSuffix1: return PutText(line, p.StreetNumberSuffix1, q);
        case EF_HouseNum2: return PutNumber(line, p.StreetNumber2);
        case EF_HouseSuffix2: return PutText(line, p.StreetNumberSuffix2, q);
        case EF_UnitType: return PutText(line, Translated(spec.UnitTypeTranslation, p.FlatType), q);
        case EF_UnitNum: return PutText(line, p.FlatNumber, q);
        case EF_LevelType: return PutText(line, Translated(spec.LevelTypeTranslation, p.Level), q);
        case EF_LevelNum: return PutText(line, p.LevelNumber, q);
        case EF_Building1: return PutText(line, p.BuildingName1, q);
        case EF_Building2: return PutText(line, p.BuildingName2, q);
        case EF_LotNum: return PutText(line, p.LotNumber, q);
        case EF_PostalNum: return PutNumber(line, p.PostalNumber);
        case EF_PostalPrefix: return PutText(line, p.PostalNumberPrefix, q);
        case EF_PostalSuffix: return PutText(line, p.PostalNumberSuffix, q);
        case EF_PrimaryPoint: return PutCharacter(line, p.PrimaryPointFlag, q);
        case EF_SynonymName: return PutText(line, r.Synonym.Synonym, q);
        case EF_SynonymPostcode: return PutFourDigits(line, r.Synonym.SynonymPostcode, q);
        case EF_SynonymValid: return PutCharacter(line, r.Synonym.SynonymValid ? 'V' : 0, q);
        case EF_BorderState: return PutText(line, r.Border.State, q);
        case EF_BorderPostcode: return PutFourDigits(line, r.Border.Postcode, q);
        case EF_BorderLocality: return PutText(line, r.Border.LocalityName, q);
        case EF_AlternStreetName: return PutText(line, r.Altern.AlternateStreetName, q);
        case EF_AlternStreetType: return PutText(line, r.Altern.AlternateStreetType, q);
        case EF_AlternStreetSuffix: return PutText(line, r.Altern.AlternateStreetSuffix, q);
        case EF_LobbyName: return PutText(line, r.Locality.LobbyName, q);
        case EF_PointRecno: return PutNumber(line, static_cast<unsigned long long>(r.PointRecno));
        case EF_GroupRecno: return PutNumber(line, static_cast<unsigned long long>(r.GroupRecno));
        case EF_LocalityRecno: return PutNumber(line, static_cast<unsigned long long>(r.LocalityRecno));
        case EF_SynonymRecno: return PutNumber(line, static_cast<unsigned long long>(r.SynonymRecno));
        case EF_BorderRecno: return PutNumber(line, static_cast<unsigned long long>(r.BorderRecno));
        case EF_AlternRecno: return PutNumber(line, static_cast<unsigned long long>(r.AlternRecno));
        case EF_LocalityType: return PutCharacter(line, r.LocalityType, q);
        default: return;
    }
}

// The delimiter between fields; a spec without one gets "|".
char Delimiter(const ExportArfSpec& spec) { return spec.Delimiter ? spec.Delimiter : '|'; }

std::string FormatExportRecord(const ExportRecord& r, const int* fields, const ExportArfSpec& spec) {
    std::string line;
    for (int i = 0; i < kExportFieldCapacity && fields[i]; ++i) {
        if (i) line += Delimiter(spec);
        PutField(line, r, fields[i], spec);
    }
    return line;
}

using GifList = std::vector<std::unique_ptr<GifFile>>;

void AppendGifFields(std::string& line, GifList& gifs, long record, const ExportArfSpec& spec) {
    std::vector<char> value;
    for (auto& gif : gifs)
        for (unsigned f = 1; f <= gif->FieldCount(); ++f) {
            line += Delimiter(spec);
            value.resize(static_cast<size_t>(GifFile::ValueRoom(gif->GetField(f))));
            if (int rc = gif->GetFieldValue(static_cast<unsigned>(record), f, value.data(), static_cast<int>(value.size()))) {
                fprintf(stderr, "Error %d in reading GIF field\n", rc);
                break;
            }
            line += value.data();
        }
}

void WriteHeader(FILE* out, const int* fields, const ExportArfSpec& spec, const GifList* gifs) {
    if (!out) return;
    std::string line;
    auto name = [&](const char* text) {
        if (spec.QuoteChar) line += spec.QuoteChar;
        line += text;
        if (spec.QuoteChar) line += spec.QuoteChar;
    };
    for (int i = 0; i < kExportFieldCapacity && fields[i]; ++i) {
        if (i) line += Delimiter(spec);
        name(ExportFieldName(fields[i]));
    }
    if (gifs)
        for (auto& gif : *gifs)
            for (unsigned f = 1; f <= gif->FieldCount(); ++f) {
                line += Delimiter(spec);
                name(gif->GetField(f).Name.c_str());
            }
    line += '\n';
    fwrite(line.data(), 1, line.size(), out);
}

void WriteLine(FILE* out, std::string& line) {
    line += '\n';
    fwrite(line.data(), 1, line.size(), out);
}

bool PassesFilters(const LocalityRec& l, const ExportArfSpec& spec) {
    return (spec.State.empty() || spec.State == l.State) && (spec.Locality.empty() || spec.Locality == l.LocalityName) &&
           (spec.Postcode == 0 || spec.Postcode == l.Postcode);
}

FILE* CreateOutput(const std::string& name, const ExportArfSpec& spec) {
    std::string path = MakeDatedFileName(name, spec.DateInFileName);
    FILE* out = fopen(path.c_str(), "w");
    if (!out) perror(path.c_str());
    return out;
}

// Closes the output files on every return.
struct Outputs {
    FILE* Locality = nullptr;
    FILE* Group = nullptr;
    FILE* Point = nullptr;
    FILE* Border = nullptr;
    FILE* Altern = nullptr;
    FILE* BorderCdb = nullptr;
    ~Outputs() {
        for (FILE* f : {Locality, Group, Point, Border, Altern, BorderCdb})
            if (f) fclose(f);
    }
};

uint32_t BigEndian(const unsigned char* bytes, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | bytes[i];
    return v;
}

}  // namespace

int ExportSynonyms(const std::string& directory, const ExportArfSpec& spec, int width, bool nz) {
    if (int rc = LoadArfCodeRecs(directory.c_str(), gCodeRecs)) return rc;
    ArfDatabases arf(width, nz, directory);
    if (int rc = arf.Open(ArfDatabases::Localities | ArfDatabases::Synonyms)) {
        fprintf(stderr, "Error %d in opening %sSynonym.db or %sSynonym.p\n", rc, directory.c_str(), directory.c_str());
        return rc;
    }
    FILE* out = CreateOutput(spec.SynonymFile, spec);
    if (!out) return -1;
    std::unique_ptr<FILE, int (*)(FILE*)> closeOut(out, fclose);
    if (spec.FieldNamesOnFirstLine) WriteHeader(out, spec.SynonymFields, spec, nullptr);
    const long count = spec.NumberOfLocalities ? spec.NumberOfLocalities : arf.SynonymCount();
    ProgressDisplay progress(StringPrintf("Exporting Synonym (out of %ld):", count).c_str());
    long done = 0;
    for (long k = 1; k <= count; ++k) {
        const long s = spec.Reverse ? count + 1 - k : k;
        ExportRecord r;
        if (int rc = arf.Synonym(s, r.Synonym)) return rc;
        r.SynonymRecno = s;
        const long l = static_cast<long>(r.Synonym.LocalityRecno);
        if (int rc = arf.Locality(l, r.Locality)) {
            fprintf(stderr, "Error in reading LocalityDb record %ld\n", l);
            return rc;
        }
        r.LocalityRecno = l;
        if (!PassesFilters(r.Locality, spec)) continue;
        std::string line = FormatExportRecord(r, spec.SynonymFields, spec);
        WriteLine(out, line);
        progress.Show(++done);
    }
    progress.Final(done);
    return 0;
}

int ExportArf(const ExportArfSpec& spec) {
    const bool wantType = IsInFieldList(spec.LocalityFields, EF_LocalityType);
    const bool streets = !spec.PointFile.empty() || !spec.GroupFile.empty() || !spec.AlternFile.empty();
    char path[PATH_MAX];
    if (int rc = GetArfPath(spec.ARF.c_str(), path, sizeof path)) return rc;
    std::string directory = path;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    VersionFileInfo version;
    std::string problem = ReadArfVersionFile(version, directory.c_str());
    if (!problem.empty()) {
        fprintf(stderr, "\n%s\n", problem.c_str());
        return -91;
    }
    int width = 2;
    unsigned char nz = 0;
    GetArfCompressionFormat(width, nz, directory.c_str());
    if (!spec.SynonymFile.empty())
        if (int rc = ExportSynonyms(directory, spec, width, nz != 0)) return rc;
    if (int rc = LoadArfCodeRecs(directory.c_str(), gCodeRecs)) return rc;

    ArfDatabases arf(width, nz != 0, directory);
    int which = ArfDatabases::Localities;
    if (streets || wantType) which |= ArfDatabases::Groups;
    if (!spec.AlternFile.empty()) which |= ArfDatabases::Alterns;
    if (!spec.PointFile.empty()) which |= ArfDatabases::Points;
    if (int rc = arf.Open(which)) {
        fprintf(stderr, "Error %d in opening the databases of %s\n", rc, directory.c_str());
        return rc;
    }

    Outputs out;
    int entryWidth = 0;
    long listStart = 0;
    if (!spec.BorderFile.empty()) {
        std::string border = directory + "Border.cdb";
        out.BorderCdb = fopen(border.c_str(), "rb");
        if (!out.BorderCdb) {
            perror(border.c_str());
            return -1;
        }
        unsigned char header[4] = {};
        if (fread(header, 1, 4, out.BorderCdb) != 4 || (width == 2 && header[3] != 0)) {
            fprintf(stderr, "Invalid Border File: %s\n", border.c_str());
            return -93;
        }
        const long count = width == 2 ? BigEndian(header, 2) : BigEndian(header, 3);
        entryWidth = width == 2 ? header[2] : header[3];
        listStart = (count + 1) * entryWidth + 4;
    }

    PostcodeArf postcodes;
    if (!spec.PostcodeARF.empty())
        if (int rc = postcodes.Open(spec.PostcodeARF)) return rc;

    GifList pointGifs, groupGifs, localityGifs;
    char error[256];
    for (const std::string& base : spec.GIFs) {
        struct Kind {
            bool wanted;
            std::string name;
            GifList* list;
            const char* what;
        } kinds[] = {{!spec.PointFile.empty(), base, &pointGifs, "Point"},
                     {!spec.GroupFile.empty(), base + "_G", &groupGifs, "Group"},
                     {!spec.LocalityFile.empty(), base + "_L", &localityGifs, "Locality"}};
        for (Kind& k : kinds) {
            if (!k.wanted) continue;
            auto gif = std::make_unique<GifFile>();
            if (int rc = gif->Open(k.name.c_str(), error, sizeof error, 0, false)) {
                fprintf(stderr, "ERROR %d in opening %s GIF: %s\n", rc, k.what, error);
                gif->Close();
                continue;
            }
            k.list->push_back(std::move(gif));
        }
    }

    struct Output {
        const std::string& name;
        FILE** file;
    } outputs[] = {{spec.LocalityFile, &out.Locality},
                   {spec.GroupFile, &out.Group},
                   {spec.PointFile, &out.Point},
                   {spec.BorderFile, &out.Border},
                   {spec.AlternFile, &out.Altern}};
    for (Output& o : outputs)
        if (!o.name.empty() && !(*o.file = CreateOutput(o.name, spec))) return -1;
    if (spec.FieldNamesOnFirstLine) {
        WriteHeader(out.Locality, spec.LocalityFields, spec, &localityGifs);
        WriteHeader(out.Group, spec.GroupFields, spec, &groupGifs);
        WriteHeader(out.Point, spec.PointFields, spec, &pointGifs);
        WriteHeader(out.Border, spec.BorderFields, spec, nullptr);
        WriteHeader(out.Altern, spec.AlternFields, spec, nullptr);
    }

    const long total = spec.NumberOfLocalities ? spec.NumberOfLocalities : arf.LocalityCount();
    ProgressDisplay progress(StringPrintf("Exporting Locality (out of %ld):", total).c_str());
    for (long k = 1; k <= total; ++k) {
        const long n = spec.Reverse ? total + 1 - k : k;
        ExportRecord r;
        if (int rc = arf.Locality(n, r.Locality)) {
            fprintf(stderr, "Error in reading LocalityDb record %ld\n", n);
            return rc;
        }
        r.LocalityRecno = n;
        if (!PassesFilters(r.Locality, spec)) continue;

        // A locality without a postcode takes it from the postcode set; one
        // with several gets them from its streets.
        std::set<int> streetPostcodes, localityPostcodes;
        bool several = false;
        if (r.Locality.Postcode == 0 && !spec.PostcodeARF.empty()) {
            PostcodeLookup look;
            look.LocalityName = r.Locality.LocalityName;
            look.State = r.Locality.State;
            if (int rc = postcodes.FindPostcode(look, several, streetPostcodes)) {
                fprintf(stderr, "Error in reading Looking up postcode %s\n", r.Locality.LocalityName);
                return rc;
            }
            r.Locality.Postcode = static_cast<uint16_t>(look.Postcode);
        }
        several = several && streets;

        if (out.Border) {
            unsigned char range[6];
            if (fseeko(out.BorderCdb, static_cast<off_t>((n - 1) * entryWidth + 4), SEEK_SET) != 0 ||
                fread(range, 1, static_cast<size_t>(2 * entryWidth), out.BorderCdb) != static_cast<size_t>(2 * entryWidth)) {
                perror("Seek error");
            } else {
                const long first = BigEndian(range, entryWidth), end = BigEndian(range + entryWidth, entryWidth);
                for (long position = first; position < end; ++position) {
                    unsigned char number[4];
                    if (fseeko(out.BorderCdb, static_cast<off_t>(listStart + width * position), SEEK_SET) != 0 ||
                        fread(number, 1, static_cast<size_t>(width), out.BorderCdb) != static_cast<size_t>(width)) {
                        perror("Seek error");
                        break;
                    }
                    const long neighbour = BigEndian(number, width);
                    if (int rc = arf.Locality(neighbour, r.Border)) return rc;
                    r.BorderRecno = neighbour;
                    std::string line = FormatExportRecord(r, spec.BorderFields, spec);
                    WriteLine(out.Border, line);
                }
            }
        }

        auto writeLocality = [&]() {
            std::string line = FormatExportRecord(r, spec.LocalityFields, spec);
            AppendGifFields(line, localityGifs, n, spec);
            WriteLine(out.Locality, line);
        };
        if (out.Locality && !wantType && !several) writeLocality();

        bool street = false, box = false, careOf = false, other = false;
        if (streets || wantType) {
            const long first = r.Locality.FirstGroupRecno, end = r.Locality.EndGroupRecno;
            for (long j = 0; j < end - first; ++j) {
                const long g = spec.Reverse ? end - 1 - j : first + j;
                if (int rc = arf.Group(g, r.Group)) return rc;
                r.GroupRecno = g;
                if (wantType) {
                    if (r.Group.StreetName[0]) {
                        street = true;
                        if (!streets) break;
                    } else {
                        const std::string type = r.Group.PostalType;
                        if (type == "PO BOX" || type == "GPO BOX" || type == "LOCKED BAG" || type == "PRIVATE BAG")
                            box = true;
                        else if (type == "CARE PO")
                            careOf = true;
                        else if (!type.empty())
                            other = true;
                    }
                }
                if (several) {
                    PostcodeLookup look;
                    look.LocalityName = r.Locality.LocalityName;
                    look.State = r.Locality.State;
                    look.StreetName = r.Group.StreetName;
                    look.StreetType = r.Group.StreetType;
                    look.StreetSuffix = r.Group.StreetSuffix;
                    bool ambiguous = false;
                    if (int rc = postcodes.FindPostcode(look, ambiguous, streetPostcodes)) {
                        fprintf(stderr, "Error in reading Looking up postcode %s %s\n", r.Group.StreetName,
                                r.Locality.LocalityName);
                        return rc;
                    }
                    r.Locality.Postcode = static_cast<uint16_t>(look.Postcode);
                }
                if (streetPostcodes.size() < 2) {
                    localityPostcodes.insert(r.Locality.Postcode);
                    if (out.Group) {
                        std::string line = FormatExportRecord(r, spec.GroupFields, spec);
                        AppendGifFields(line, groupGifs, g, spec);
                        WriteLine(out.Group, line);
                    }
                } else {
                    for (int postcode : streetPostcodes) {
                        r.Locality.Postcode = static_cast<uint16_t>(postcode);
                        localityPostcodes.insert(postcode);
                        if (out.Group) {
                            std::string line = FormatExportRecord(r, spec.GroupFields, spec);
                            AppendGifFields(line, groupGifs, g, spec);
                            WriteLine(out.Group, line);
                        }
                    }
                    r.Locality.Postcode = 0;
                }
                if (out.Altern && r.Group.FirstAlternRecno) {
                    for (long a = r.Group.FirstAlternRecno; a <= arf.AlternCount(); ++a) {
                        if (int rc = arf.Altern(a, r.Altern)) return rc;
                        if (static_cast<long>(r.Altern.GroupRecno) != g) break;
                        r.AlternRecno = a;
                        std::string line = FormatExportRecord(r, spec.AlternFields, spec);
                        WriteLine(out.Altern, line);
                    }
                }
                if (out.Point) {
                    const long firstPoint = r.Group.FirstPointRecno, endPoint = r.Group.EndPointRecno;
                    for (long i = 0; i < endPoint - firstPoint; ++i) {
                        const long p = spec.Reverse ? endPoint - 1 - i : firstPoint + i;
                        r.Point.Clear();
                        if (int rc = arf.Point(p, r.Point)) return rc;
                        r.PointRecno = p;
                        std::string line = FormatExportRecord(r, spec.PointFields, spec);
                        AppendGifFields(line, pointGifs, p, spec);
                        WriteLine(out.Point, line);
                    }
                }
            }
        }
        if (wantType)
            r.LocalityType = street ? 'S' : box ? (careOf ? 'c' : other ? 'o' : 'P') : careOf ? 'C' : other ? 'O' : ' ';
        if (out.Locality) {
            if (several) {
                for (int postcode : localityPostcodes) {
                    r.Locality.Postcode = static_cast<uint16_t>(postcode);
                    writeLocality();
                }
            } else if (wantType) {
                writeLocality();
            }
        }
        progress.Show(k);
    }
    progress.Final(total);
    for (GifList* list : {&pointGifs, &groupGifs, &localityGifs})
        for (auto& gif : *list) gif->Close();
    return 0;
}

int ExportArfFromSpec(const char* specPath) {
    ExportArfSpec spec;
    if (int rc = ReadExportSpec(specPath, spec)) return rc;
    return ExportArf(spec);
}
