/*
 * Writes a reproduction of international address data drawn from a seeded random generator: a
 * pipe-separated address file, an optional synonym file, and the spec file that describes both.
 * The city table is first expanded into one locality per postcode district, and each record then
 * picks a locality at random and a street or PO box from the word lists of its country. Column
 * order is shared by the header, the record assembly and the spec text, so the three must change
 * together. The files are written one after another, and the first failure to open or close one
 * ends the run with -1.
 */
#include "builder/gen/RawIntlGenerator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builder/gen/GenText.h"
#include "builder/gen/SeededRandom.h"

namespace {

// One row of the city table, expanded into as many localities as it has districts. The postcode is
// a plain number without its leading zeros, which a C++ literal would turn into octal; Postcode()
// puts them back. Synonyms must come in pairs, as the loop that writes them ignores an unpaired
// last entry.
struct City {
    const char* country;
    const char* region;
    const char* name;
    int postcode;   // the first district's
    int districts;  // localities of the city, one postcode each
    int step;       // between district postcodes
    double latitude, longitude;
    std::vector<const char*> synonyms;  // name and language, in pairs
};

// Rows with a postcode below 10000 in five-digit countries, such as Dresden, Nice or Roma, give
// postcodes with leading zeros, which a reader loses if it takes the column as a number. Each
// country used here needs an entry in kLanguages, or its addresses get German streets.
const City kCities[] = {
    {"DE", "Berlin", "Berlin", 10115, 12, 2, 52.5200, 13.4050, {"Berlino", "it"}},
    {"DE", "Bayern", "München", 80331, 8, 2, 48.1372, 11.5756, {"Munich", "en", "Monaco di Baviera", "it"}},
    {"DE", "Hamburg", "Hamburg", 20095, 6, 4, 53.5511, 9.9937, {"Hambourg", "fr"}},
    {"DE", "Nordrhein-Westfalen", "Köln", 50667, 6, 1, 50.9375, 6.9603, {"Cologne", "en"}},
    {"DE", "Hessen", "Frankfurt am Main", 60311, 4, 2, 50.1109, 8.6821, {}},
    {"DE", "Sachsen", "Dresden", 1067, 4, 2, 51.0504, 13.7373, {}},
    {"DE", "Sachsen", "Leipzig", 4109, 3, 2, 51.3397, 12.3731, {}},
    {"FR", "Île-de-France", "Paris", 75001, 20, 1, 48.8566, 2.3522, {"Parigi", "it"}},
    {"FR", "Auvergne-Rhône-Alpes", "Lyon", 69001, 9, 1, 45.7640, 4.8357, {"Lione", "it"}},
    {"FR", "Provence-Alpes-Côte d'Azur", "Marseille", 13001, 8, 1, 43.2965, 5.3698, {"Marseilles", "en"}},
    {"FR", "Auvergne-Rhône-Alpes", "Bourg-en-Bresse", 1000, 1, 1, 46.2052, 5.2255, {}},
    {"FR", "Provence-Alpes-Côte d'Azur", "Nice", 6000, 3, 100, 43.7102, 7.2620, {"Nizza", "it"}},
    {"IT", "Lazio", "Roma", 184, 6, 1, 41.9028, 12.4964, {"Rome", "en"}},
    {"IT", "Lombardia", "Milano", 20121, 6, 1, 45.4642, 9.1900, {"Milan", "en", "Mailand", "de"}},
    {"IT", "Campania", "Napoli", 80121, 4, 1, 40.8518, 14.2681, {"Naples", "en"}},
    {"IT", "Piemonte", "Torino", 10121, 4, 1, 45.0703, 7.6869, {"Turin", "en"}},
    {"IT", "Toscana", "Firenze", 50122, 3, 1, 43.7696, 11.2558, {"Florence", "en", "Florenz", "de"}},
    {"ES", "Comunidad de Madrid", "Madrid", 28001, 8, 1, 40.4168, -3.7038, {}},
    {"ES", "Cataluña", "Barcelona", 8001, 8, 1, 41.3874, 2.1686, {"Barcelone", "fr"}},
    {"ES", "Comunidad Valenciana", "Valencia", 46001, 4, 1, 39.4699, -0.3763, {"València", "ca"}},
    {"ES", "Andalucía", "Sevilla", 41001, 4, 1, 37.3891, -5.9845, {"Seville", "en"}},
    {"AT", "Wien", "Wien", 1010, 10, 10, 48.2082, 16.3738, {"Vienna", "en", "Vienne", "fr"}},
    {"AT", "Steiermark", "Graz", 8010, 3, 10, 47.0707, 15.4395, {}},
    {"AT", "Salzburg", "Salzburg", 5020, 2, 6, 47.8095, 13.0550, {}},
    {"CH", "Zürich", "Zürich", 8001, 6, 1, 47.3769, 8.5417, {"Zurich", "en"}},
    {"CH", "Genève", "Genève", 1201, 4, 1, 46.2044, 6.1432, {"Geneva", "en", "Genf", "de"}},
    {"CH", "Bern", "Bern", 3011, 3, 1, 46.9480, 7.4474, {"Berne", "fr"}},
};

// The words for one country's addresses. Streets are drawn by an index below the list's size, so
// that list must not be empty; the suffixes and units are likewise picked from without a check.
struct Language {
    const char* country;
    const char* poBox;
    std::vector<const char*> streets;
    std::vector<const char*> suffixes;
    std::vector<const char*> units;
};

// The first entry doubles as the fallback of LanguageOf(), so the order matters. Some street names
// contain digits, such as "Rue du 8 Mai 1945", so a number in an address is not necessarily the
// house number.
const Language kLanguages[] = {
    {"DE", "Postfach",
     {"Hauptstraße", "Bahnhofstraße", "Schillerstraße", "Goethestraße", "Gartenstraße", "Lindenstraße",
      "Kirchweg", "Am Markt", "Friedrichstraße", "Unter den Linden", "Berliner Allee", "Mozartstraße",
      "Rosenweg", "Schulstraße", "Waldweg", "Ringstraße 2"},
     {"a", "b", "c"},
     {"1. OG", "2. OG", "EG", "Whg. 3"}},
    {"FR", "Boîte postale",
     {"Rue de la Paix", "Rue Victor Hugo", "Avenue des Champs-Élysées", "Boulevard Saint-Michel", "Rue de Rivoli",
      "Rue de l'Église", "Place de la République", "Rue du Faubourg Saint-Honoré", "Quai des Grands Augustins",
      "Rue Jean Jaurès", "Allée des Tilleuls", "Impasse du Moulin", "Rue du 8 Mai 1945"},
     {"bis", "ter"},
     {"Apt 2", "Bât. B", "Escalier A", "3e étage"}},
    {"IT", "Casella Postale",
     {"Via Roma", "Via Garibaldi", "Corso Vittorio Emanuele II", "Via Dante", "Piazza Navona", "Via Mazzini",
      "Viale Europa", "Via XX Settembre", "Via dei Mille", "Largo Argentina", "Via Nazionale"},
     {"A", "B", "bis"},
     {"Scala A", "Interno 4", "Piano 2"}},
    {"ES", "Apartado de Correos",
     {"Calle Mayor", "Gran Vía", "Calle de Alcalá", "Paseo del Prado", "Avenida Diagonal", "Plaza Mayor",
      "Calle Real", "Rambla de Catalunya", "Calle de Serrano", "Avenida de la Constitución"},
     {"A", "B", "bis"},
     {"1º A", "2º B", "Bajo", "Ático"}},
    {"AT", "Postfach",
     {"Hauptplatz", "Kärntner Straße", "Mariahilfer Straße", "Getreidegasse", "Herrengasse", "Bahnhofstraße",
      "Ringstraße", "Landstraßer Hauptstraße", "Schönbrunner Straße"},
     {"a", "b"},
     {"Top 1", "Top 12", "Stiege 2"}},
    {"CH", "Case postale",
     {"Bahnhofstrasse", "Rue du Rhône", "Kramgasse", "Marktgasse", "Rue de Lausanne", "Limmatquai",
      "Seestrasse", "Dorfstrasse", "Chemin des Vignes"},
     {"a", "b"},
     {"1. Stock", "Parterre", "App. 5"}},
};

// Linear search by country code, comparing the text and not the pointers.
const Language& LanguageOf(const char* country) {
    for (const Language& l : kLanguages)
        if (strcmp(l.country, country) == 0) return l;
    // An unknown country gets the first entry, DE, instead of an error.
    return kLanguages[0];
}

// One district of a city, with its own postcode and centre. The city pointer refers into kCities,
// which lives as long as the program. nextBox is the lowest PO box number not yet given out here,
// and it grows as records are made.
struct Locality {
    const City* city;
    std::string postcode;
    double latitude, longitude;
    long nextBox = 1;
};

// Adds the district's steps to the city's first postcode and pads with zeros to four digits for AT
// and CH, five elsewhere. Dresden's district 3 is 1067 + 3 * 2 = 1073, written "01073"; Wien's
// district 2 is 1010 + 2 * 10 = "1030".
std::string Postcode(const City& c, int district) {
    int width = strcmp(c.country, "AT") == 0 || strcmp(c.country, "CH") == 0 ? 4 : 5;
    char text[16];
    snprintf(text, sizeof text, "%0*d", width, c.postcode + district * c.step);
    return text;
}

// A text field, quoted now and then as delimited files often are.
std::string Field(Rng& rng, const std::string& value) {
    // An empty value returns before the draw, so it is never quoted and uses up no random number.
    if (value.empty() || !rng.Chance(100)) return value;
    return DoubleQuoted(value);
}

// Fifteen columns, in the order in which GenerateRawIntl() joins a record and SpecText() lists the
// locality, group and point fields.
const char* const kHeader =
    "Country|Region|Locality|Postcode|StreetName|PostalType|HouseNumber|HouseSuffix|Unit|AddressPrimaryLowNumber|"
    "AddressPrimaryHighNumber|Source|Latitude|Longitude|AddressId\n";

// Builds the spec with one section for the address file, one for the synonyms if they are written,
// and nine index sections. Delimiter 124 and QuoteChar 34 are the character codes of the pipe and
// the double quote. FieldTypes goes by position: its 7th, 10th and 11th entries are int, for
// HouseNumber and the low and high numbers.
std::string SpecText(bool synonyms) {
    std::string s =
        "[RawArfFile]\nPath=IntlAddresses.txt\nDelimiter=124\nQuoteChar=34\nFieldNamesOnFirstLine=True\n"
        "LocalityFields=Country,Region,Locality,Postcode\nLocalityKeyFields=Country,Locality,Postcode\n"
        "GroupFields=StreetName,PostalType\nGroupKeyFields=StreetName,PostalType\n"
        "PointFields=HouseNumber,HouseSuffix,Unit,AddressPrimaryLowNumber,AddressPrimaryHighNumber,Source,Latitude,"
        "Longitude,AddressId\nPointFieldsToSkip=Source\nFieldTypes=,,,,,,int,,,int,int,,,,\nRemoveDuplicates=True\n"
        "DatabaseName=INT Sample\nArfId=7\n";
    // The synonym section names no QuoteChar, which fits the synonym lines, as they are written
    // without Field(). Its locality fields are the same three as LocalityKeyFields above.
    if (synonyms)
        s += "\n[SynonymFile]\nPath=IntlSynonyms.txt\nDelimiter=124\nFieldNamesOnFirstLine=True\n"
             "LocalityFields=Country,Locality,Postcode\nSynonymFields=SynonymName,Language\n";
    // Without the synonym section there is no Synonym.SynonymName to refer to, so the second key
    // of Index1 and Index9 is left out as well.
    const std::string key2 = synonyms ? "Key2=Synonym.SynonymName\n" : "";
    s += "\n[Index1]\nIndexType=TolerantString\nKey=Locality.Locality\n" + key2 + "OutputName=Locality\n";
    s += "\n[Index2]\nIndexType=General\nKey=Locality.Postcode\nManySameKeyValues=True\nOutputName=Postcode.hin\n";
    s += "\n[Index3]\nIndexType=HIN\nKey=Locality.Locality,Group.StreetName\nOutputName=LocalityStreet\n";
    s += "\n[Index4]\nIndexType=IntegerLookup\nKey=Locality.Postcode\nOutputName=Postcode.idx\n";
    s += "\n[Index5]\nIndexType=FirstChar\nKey=Group.StreetName\nOutputName=Street.fci\n";
    s += "\n[Index6]\nIndexType=TolerantWords\nKeys=Group.StreetName\nSkipWords=DE,DU,DEL,LA\n"
         "SkipNumericWords=True\nOutputName=StreetWords.tin\n";
    s += "\n[Index7]\nIndexType=General\nKey=Locality.Country\nOnlyIndexFirstOccurrence=True\nOutputName=Country\n";
    s += "\n[Index8]\nIndexType=General\nKey=Point.AddressId\nOutputName=AddrId\n";
    s += "\n[Index9]\nIndexType=General\nKey=Locality.Locality\n" + key2 + "OutputName=LocalityName\n";
    return s;
}

}  // namespace

// Returns 0, or -1 once a file cannot be opened or closed. Files finished before a failure stay on
// disk, and counts is filled only on success; it may be null.
int GenerateRawIntl(const RawIntlGenOptions& options, RawIntlCounts* counts, std::string* error) {
    Rng rng(options.Seed);
    std::string dir = options.Directory.empty() ? "." : options.Directory;
    // dir cannot be empty here, as an empty option has become ".", so back() is valid.
    if (dir.back() != '/') dir += '/';

    std::vector<Locality> localities;
    // Districts are spread over a grid of 0.01 degrees, five to a column: district 7 lies 0.02
    // north and 0.01 east of the city's coordinates.
    for (const City& c : kCities)
        for (int d = 0; d < c.districts; ++d)
            localities.push_back({&c, Postcode(c, d), c.latitude + 0.01 * (d % 5), c.longitude + 0.01 * (d / 5), 1});

    GenWriter raw;
    if (!raw.Open(dir + kIntlAddressFile, error)) return -1;
    raw.Put(kHeader);
    const long n = options.Records;
    std::string line, kept;
    for (long r = 1; r <= n; ++r) {
        // A reference, not a copy, because the PO box branch advances nextBox for later records.
        // The vector no longer grows at this point, so the reference stays valid.
        Locality& l = localities[static_cast<size_t>(rng.Below(static_cast<long>(localities.size())))];
        const City& c = *l.city;
        const Language& lang = LanguageOf(c.country);
        std::string street, postalType, number, suffix, unit, low, high;
        if (rng.Chance(50)) {
            street = lang.poBox;
            postalType = "PO BOX";
            // Each PO box record takes the next free numbers of its locality, so ranges within one
            // locality never overlap. With nextBox at 1 and a span of 4 the record covers 1 to 5
            // and the next one starts at 6. A span of 0 is a single box, and its high number stays
            // empty.
            long first = l.nextBox, span = rng.Chance(600) ? 0 : rng.Between(1, 9);
            l.nextBox = first + span + 1;
            low = std::to_string(first);
            if (span) high = std::to_string(first + span);
        } else {
            street = lang.streets[static_cast<size_t>(rng.Below(static_cast<long>(lang.streets.size())))];
            number = std::to_string(rng.Between(1, 250));
            if (rng.Chance(80)) suffix = rng.Pick(lang.suffixes);
            if (rng.Chance(150)) unit = rng.Pick(lang.units);
        }
        char coordinates[64];
        // Moves the point by up to 0.01 degrees either way, in steps of a millionth. The text
        // already holds the pipe between latitude and longitude, so it fills two columns.
        snprintf(coordinates, sizeof coordinates, "%.6f|%.6f", l.latitude + (rng.Below(20001) - 10000) * 1e-6,
                 l.longitude + (rng.Below(20001) - 10000) * 1e-6);
        char id[32];
        // Unique within the file, since the record number is part of it; record 42 in France gets
        // FR000000042.
        snprintf(id, sizeof id, "%s%09ld", c.country, r);
        line = std::string(c.country) + "|" + Field(rng, c.region) + "|" + Field(rng, c.name) + "|" + l.postcode + "|" +
               Field(rng, street) + "|" + postalType + "|" + number + "|" + suffix + "|" + Field(rng, unit) + "|" +
               low + "|" + high + "|" + (rng.Chance(500) ? "OSM" : "GOV") + "|" + coordinates + "|" + id;
        // Damaged lines are added before the regular record of the same number, so no record is
        // lost to them. Positions follow from the record count by integer division: with 10
        // records they fall at 3, 5, 6 and 7. A position that comes out as 0 is never reached, so
        // very small files lack some of the cases.
        if (options.Bad) {
            // Saved for the repeat further on, which is an exact copy including the AddressId.
            // With fewer than 5 records nothing is saved and the repeat is skipped.
            if (r == n / 5) kept = line;
            if (r == n / 3) raw.Put(std::string(100000, 'x') + "\n");
            if (r == n / 2) raw.Put(line.substr(0, line.size() / 3) + "\n");
            // Opens a quote before the region and never closes it.
            if (r == 2 * n / 3) raw.Put(std::string(c.country) + "|\"" + c.region + "|" + c.name + "|" + l.postcode + "\n");
            if (r == 3 * n / 4 && !kept.empty()) raw.Put(kept + "\n");
            if (r == n) {
                // The continue keeps the normal write below from putting the last record a second
                // time.
                raw.Put(line);  // no line end
                continue;
            }
        }
        raw.Put(line + "\n");
    }
    // Close reports failure too, so its result decides whether the file counts as written.
    if (!raw.Close(error)) return -1;

    long synonymCount = 0;
    if (options.Synonyms) {
        GenWriter synonyms;
        if (!synonyms.Open(dir + kIntlSynonymFile, error)) return -1;
        synonyms.Put("Country|Locality|Postcode|SynonymName|Language\n");
        // Synonyms belong to a locality and not to a city, so each pair is repeated for every
        // district: München's two pairs and eight districts give 16 lines.
        for (const Locality& l : localities)
            for (size_t i = 0; i + 1 < l.city->synonyms.size(); i += 2) {
                synonyms.Put(std::string(l.city->country) + "|" + l.city->name + "|" + l.postcode + "|" +
                             l.city->synonyms[i] + "|" + l.city->synonyms[i + 1] + "\n");
                ++synonymCount;
            }
        // One whose locality does not exist.
        synonyms.Put("IT|Atlantide|99999|Atlantis|en\n");
        // The count includes the line without a locality, so it equals the data lines in the file.
        ++synonymCount;
        if (!synonyms.Close(error)) return -1;
    }

    GenWriter spec;
    if (!spec.Open(dir + kIntlSpecFile, error)) return -1;
    spec.Put(SpecText(options.Synonyms));
    if (!spec.Close(error)) return -1;
    if (counts) {
        // The requested number of records; the extra lines of the Bad option are not counted.
        counts->Records = n;
        counts->Localities = static_cast<long>(localities.size());
        counts->Synonyms = synonymCount;
    }
    return 0;
}
