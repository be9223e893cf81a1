#pragma once

// Geocode values of one result: each requested field looked up at the most
// precise level the result allows (its point, the other points of its house,
// its neighbours up and down the street, the street corner, its point of
// interest, its street, its locality), with a GifFlags character in each
// buffer telling where the value came from:
//   '0' nothing, '1' the point, '2' the points of the house (or of the chosen
//   street), '3' the best of several points, '4' a neighbour on the same side
//   (the buffer's number then holds the house-number gap), '5' the street,
//   '6' two streets, '7' the locality, '8' two localities, '9' points near a
//   corner, 'a' the street-intersection database, 'b' the point of interest,
//   'c', 'd', 'e' a randomly chosen house, street or locality point.

#include <functional>
#include <string>
#include <vector>

class FindPafOptions;
class GeocodeBuffer;
class GeocodeDef;
class PafDb;
class PafRec;
struct GroupRec;

// One candidate of a reverse look-up near a position.
struct GeocodeSearchResult {
    int recordNumber = 0;
    int level = 0;  // low 4 bits: 1 locality, 2 street, 3 point, 4 point of interest (file index above)
    int rank = 0;   // metres from the searched position
    GeocodeSearchResult() = default;
    GeocodeSearchResult(int record, int lvl, int rnk) : recordNumber(record), level(lvl), rank(rnk) {}
    ~GeocodeSearchResult() {}
    bool operator<(const GeocodeSearchResult& other) const { return rank < other.rank; }
};

int LookupGeocodes(std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options, const PafRec& record,
                   PafDb& db);
int LookupSameHouseGeocodes(std::vector<GeocodeBuffer>& buffers, PafDb& db, const PafRec& record);

// With random set, a value found from a random neighbour is marked 'c' and
// handed over (buffer index, first point of the last look-up) for the caller
// to go on; only the first eligible buffer is handled then.
using RandomPointHandover = std::function<int(size_t buffer, int point)>;
int LookupGifUpAndDownPoint(std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options, PafDb& db,
                            const GroupRec& street, int locality, unsigned long long number1,
                            unsigned long long number2, bool random, const RandomPointHandover* handover = nullptr);

int LookupCornerGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const GroupRec& street1,
                         const GroupRec& street2);
int LookupGifNearCorner(PafDb& db, std::vector<GeocodeBuffer>& buffers, GeocodeBuffer& latLong,
                        const std::string& latitude, const std::string& longitude, const GroupRec& street1,
                        const GroupRec& street2);
// Where two streets meet by the geocode-file library; status 4 without a
// latitude/longitude buffer, else the library's status when it found none.
int GetCornerGeocodes(PafDb& db, GeocodeBuffer* latLong, const GroupRec& street1, const GroupRec& street2,
                      std::string& latitude, std::string& longitude, int& status);
// The StreetIntersections record of two streets (texts empty when none).
int GetStreetIntersection(PafDb& db, int street1, int street2, std::string& latitude, std::string& longitude);
// The streets that cross one street, in record order.
int GetStreetIntersections(PafDb& db, int street, std::vector<int>& crossings);

int LookupPoiGeocodes(PafDb& db, std::vector<GeocodeBuffer>& buffers, const FindPafOptions& options,
                      unsigned fileIndex, unsigned record);
// Pairs every definition with the fields of the points-of-interest files whose
// "CorrespondingGifField/<field>=<gif>.<field>" meta data names it.
void CheckForCorrespondingPoiFields(PafDb& db, std::vector<GeocodeDef>& definitions,
                                    const std::vector<std::string>& poiNames);
// False while a buffer that could still get a value at that dump level has none.
bool AllGeocodesAssigned(const std::vector<GeocodeBuffer>& buffers, int least, bool pointOnly);
