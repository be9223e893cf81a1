// Transverse Mercator series (meridian arc, foot-point latitude and the
// forward and inverse expansions) and the checked NZTM2000 conversions.

#include "service/arcgis/nztm/Nztm.h"

#include <cmath>

namespace {

// The angle constants of the grid's published formulae, kept as they are so
// that results agree with other implementations of them to the millimetre.
constexpr double kPi = 3.1415926535898;
constexpr double kTwoPi = 6.2831853071796;
constexpr double kDegreesPerRadian = 57.295779513082195;

// The meridian is given in degrees and stored in radians; the origin latitude is the equator,
// which makes the origin arc 0.
TmProjection MakeNztm() {
    TmProjection tm;
    DefineTmProjection(tm, 6378137.0, 298.257222101, 173.0 / kDegreesPerRadian, 0.9996, 0.0,
                       1600000.0, 10000000.0, 1.0);
    return tm;
}

}  // namespace

// Filled by a function call at start-up, so initialisers of globals in other source files must not
// count on it being ready.
const TmProjection gNztmProjection = MakeNztm();

void DefineTmProjection(TmProjection& tm, double a, double rf, double meridian, double scaleFactor,
                        double originLatitude, double falseEasting, double falseNorthing,
                        double unitToMetre) {
    tm.meridian = meridian;
    tm.scaleFactor = scaleFactor;
    tm.originLatitude = originLatitude;
    tm.falseEasting = falseEasting;
    tm.falseNorthing = falseNorthing;
    tm.unitToMetre = unitToMetre;
    tm.a = a;
    tm.rf = rf;
    // An rf of 0 selects a sphere: f and e2 become 0, and the meridian arc reduces to a times the
    // latitude.
    tm.f = rf != 0.0 ? 1.0 / rf : 0.0;
    tm.e2 = 2.0 * tm.f - tm.f * tm.f;
    // Must come last, because MeridianArc reads the a and e2 set above.
    tm.originArc = MeridianArc(tm, originLatitude);
}

// Distance along the meridian from the equator to a latitude in radians, negative to the south.
// The series is cut after the e6 terms, e2 being the squared eccentricity.
double MeridianArc(const TmProjection& tm, double lt) {
    double e2 = tm.e2;
    double e4 = e2 * e2;
    double e6 = e4 * e2;
    double A0 = 1 - (e2 / 4.0) - (3.0 * e4 / 64.0) - (5.0 * e6 / 256.0);
    double A2 = (3.0 / 8.0) * (e2 + e4 / 4.0 + 15.0 * e6 / 128.0);
    double A4 = (15.0 / 256.0) * (e4 + 3.0 * e6 / 4.0);
    double A6 = 35.0 * e6 / 3072.0;
    return tm.a * (A0 * lt - A2 * std::sin(2 * lt) + A4 * std::sin(4 * lt) - A6 * std::sin(6 * lt));
}

// Inverse of MeridianArc: the latitude whose arc from the equator is m. Dividing by g gives a
// first angle, which the sine terms then correct for the flattening. On a sphere n is 0, so the
// result is just m / a.
double FootPointLatitude(const TmProjection& tm, double m) {
    double f = tm.f;
    double a = tm.a;
    double n = f / (2.0 - f);
    double n2 = n * n;
    double n3 = n2 * n;
    double n4 = n2 * n2;
    double g = a * (1.0 - n) * (1.0 - n2) * (1 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
    double sig = m / g;
    return sig + (3.0 * n / 2.0 - 27.0 * n3 / 32.0) * std::sin(2.0 * sig) +
           (21.0 * n2 / 16.0 - 55.0 * n4 / 32.0) * std::sin(4.0 * sig) +
           (151.0 * n3 / 96.0) * std::sin(6.0 * sig) + (1097.0 * n4 / 512.0) * std::sin(8.0 * sig);
}

// Works out from the foot point, the place on the central meridian with the same northing, then
// corrects for the distance east or west of it. Results are in radians.
void TmToGeodetic(const TmProjection& tm, double ce, double cn, double& longitude,
                  double& latitude) {
    const double e2 = tm.e2, a = tm.a, sf = tm.scaleFactor;

    // Undoes the false northing, unit and scale to get a true arc. For NZTM northing 5000000 this
    // is -5000000 / 0.9996, about -5002000.8 m.
    double cn1 = (cn - tm.falseNorthing) * tm.unitToMetre / sf + tm.originArc;
    double fphi = FootPointLatitude(tm, cn1);
    double slt = std::sin(fphi);
    double clt = std::cos(fphi);

    // eta and rho are the ellipsoid's radii of curvature across and along the meridian; their
    // ratio psi is 1 on a sphere.
    double eslt = 1.0 - e2 * slt * slt;
    double eta = a / std::sqrt(eslt);
    double rho = eta * (1.0 - e2) / eslt;
    double psi = eta / rho;

    double E = (ce - tm.falseEasting) * tm.unitToMetre;
    // Distance from the central meridian as a fraction of the radius. At easting 1600000 it is 0,
    // so the latitude is the foot point and the longitude is exactly the meridian.
    double x = E / (eta * sf);
    double x2 = x * x;

    double t = slt / clt;
    double t2 = t * t;
    double t4 = t2 * t2;

    double trm1 = 1.0 / 2.0;
    double trm2 = ((-4.0 * psi + 9.0 * (1 - t2)) * psi + 12.0 * t2) / 24.0;
    double trm3 = ((((8.0 * (11.0 - 24.0 * t2) * psi - 12.0 * (21.0 - 71.0 * t2)) * psi +
                     15.0 * ((15.0 * t2 - 98.0) * t2 + 15)) *
                        psi +
                    180.0 * ((-3.0 * t2 + 5.0) * t2)) *
                       psi +
                   360.0 * t4) /
                  720.0;
    double trm4 = (((1575.0 * t2 + 4095.0) * t2 + 3633.0) * t2 + 1385.0) / 40320.0;
    // The series is nested in powers of x2. The bracket is near -1/2 close to the meridian, so the
    // correction moves the latitude from the foot point towards the equator.
    latitude = fphi + (t * x * E / (sf * rho)) * (((trm4 * x2 - trm3) * x2 + trm2) * x2 - trm1);

    // The trm variables are reused with the longitude's coefficients, so the latitude has to be
    // finished before this.
    trm1 = 1.0;
    trm2 = (psi + 2.0 * t2) / 6.0;
    trm3 = (((-4.0 * (1.0 - 6.0 * t2) * psi + (9.0 - 68.0 * t2)) * psi + 72.0 * t2) * psi +
            24.0 * t4) /
           120.0;
    trm4 = (((720.0 * t2 + 1320.0) * t2 + 662.0) * t2 + 61.0) / 5040.0;
    // The bracket is near -1, so the leading minus makes longitude grow eastward. The sum is not
    // wrapped at 180 degrees.
    longitude = tm.meridian - (x / clt) * (((trm4 * x2 - trm3) * x2 + trm2) * x2 - trm1);
}

// Takes radians. The easting is a series in odd powers of the longitude difference, the northing
// the meridian arc plus a series in even powers.
void GeodeticToTm(const TmProjection& tm, double ln, double lt, double& easting,
                  double& northing) {
    const double e2 = tm.e2, a = tm.a, sf = tm.scaleFactor;

    // Wrapped below to within half a turn of the meridian. For longitude -176.5 and meridian 173
    // the difference -349.5 becomes 10.5 degrees, so -176.5 and 183.5 give the same grid point.
    double dlon = ln - tm.meridian;
    // Bounded so that a huge longitude cannot keep the wrap loops running.
    if (std::isfinite(dlon) && std::fabs(dlon) < 1e6) {
        while (dlon > kPi) dlon -= kTwoPi;
        while (dlon < -kPi) dlon += kTwoPi;
    }

    double m = MeridianArc(tm, lt);
    double slt = std::sin(lt);
    double eslt = 1.0 - e2 * slt * slt;
    double eta = a / std::sqrt(eslt);
    double rho = eta * (1.0 - e2) / eslt;
    double psi = eta / rho;

    double clt = std::cos(lt);
    double w = dlon;
    double wc = clt * w;
    double wc2 = wc * wc;

    double t = slt / clt;
    double t2 = t * t;
    double t4 = t2 * t2;
    double t6 = t2 * t4;

    double trm1 = (psi - t2) / 6.0;
    double trm2 = (((4.0 * (1.0 - 6.0 * t2) * psi + (1.0 + 8.0 * t2)) * psi - 2.0 * t2) * psi +
                   t4) /
                  120.0;
    double trm3 = (61 - 479.0 * t2 + 179.0 * t4 - t6) / 5040.0;
    // The final 1.0 is the leading term: close to the meridian the easting is nearly the scaled
    // arc along the parallel.
    double gce = (sf * eta * dlon * clt) * (((trm3 * wc2 + trm2) * wc2 + trm1) * wc2 + 1.0);
    easting = gce / tm.unitToMetre + tm.falseEasting;

    trm1 = 1.0 / 2.0;
    trm2 = ((4.0 * psi + 1) * psi - t2) / 24.0;
    trm3 = ((((8.0 * (11.0 - 24.0 * t2) * psi - 28.0 * (1.0 - 6.0 * t2)) * psi +
              (1.0 - 32.0 * t2)) *
                 psi -
             2.0 * t2) *
                psi +
            t4) /
           720.0;
    double trm4 = (1385.0 - 3111.0 * t2 + 543.0 * t4 - t6) / 40320.0;
    // The extra northing away from the central meridian. Every term has the factor wc2, so it is 0
    // on the meridian itself.
    double gcn = (eta * t) * ((((trm4 * wc2 + trm3) * wc2 + trm2) * wc2 + trm1) * wc2);
    // The scale factor is applied here once, to the arc and the correction together; gcn and m are
    // still unscaled.
    northing = (gcn + m - tm.originArc) * sf / tm.unitToMetre + tm.falseNorthing;
}

bool NztmToGeodetic(double& latitude, double& longitude, double northing, double easting) {
    // Written as "inside" tests so that a NaN is refused too.
    if (!(northing >= 3500000 && northing <= 7500000 && easting >= 50000 && easting <= 4000000)) {
        latitude = longitude = 0;
        return false;
    }
    // The projection takes easting first and returns longitude first, the reverse of this
    // function's order.
    TmToGeodetic(gNztmProjection, easting, northing, longitude, latitude);
    latitude *= kDegreesPerRadian;
    longitude *= kDegreesPerRadian;
    return true;
}

bool GeodeticToNztm(double& northing, double& easting, double latitude, double longitude) {
    // A NaN fails these comparisons, so it is refused like any value out of range.
    bool inLatitude = latitude >= -57 && latitude <= -22;
    // The second range is the first less 360 degrees, so the band across 180 can be given in
    // either form.
    bool inLongitude = (longitude >= 155 && longitude <= 200) ||
                       (longitude >= -205 && longitude <= -160);
    if (!inLatitude || !inLongitude) {
        northing = easting = 0;
        return false;
    }
    GeodeticToTm(gNztmProjection, longitude / kDegreesPerRadian, latitude / kDegreesPerRadian,
                 easting, northing);
    return true;
}
