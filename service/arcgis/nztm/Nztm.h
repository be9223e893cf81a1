#pragma once

// The transverse Mercator projection by series expansion, and the New Zealand
// Transverse Mercator 2000 grid (NZTM2000, GRS80, central meridian 173 E) built
// on it. The unchecked conversions take the easting and the longitude first;
// the checked NZTM2000 ones take the northing and the latitude first.

struct TmProjection {
    double meridian = 0;        // central meridian, radians
    double scaleFactor = 0;     // k0
    double originLatitude = 0;  // radians
    double falseEasting = 0;
    double falseNorthing = 0;
    double unitToMetre = 1;
    double a = 0;   // semi-major axis, metres
    double rf = 0;  // inverse flattening
    // Derived by DefineTmProjection.
    double f = 0;
    double e2 = 0;
    double originArc = 0;  // meridian arc of the origin latitude
};

// The NZTM2000 grid, defined at static initialisation and only read after.
extern const TmProjection gNztmProjection;

void DefineTmProjection(TmProjection& tm, double a, double rf, double meridian, double scaleFactor,
                        double originLatitude, double falseEasting, double falseNorthing,
                        double unitToMetre);
double MeridianArc(const TmProjection& tm, double latitude);
double FootPointLatitude(const TmProjection& tm, double arc);
void TmToGeodetic(const TmProjection& tm, double easting, double northing, double& longitude,
                  double& latitude);
void GeodeticToTm(const TmProjection& tm, double longitude, double latitude, double& easting,
                  double& northing);

// Grid to degrees. Refuses (false, both outputs 0) unless 3500000 <= northing
// <= 7500000 and 50000 <= easting <= 4000000; a longitude east of 180 stays
// above 180.
bool NztmToGeodetic(double& latitude, double& longitude, double northing, double easting);
// Degrees to grid. Refuses (false, both outputs 0) unless -57 <= latitude <=
// -22 and the longitude lies in 155..200 or -205..-160.
bool GeodeticToNztm(double& northing, double& easting, double latitude, double longitude);
