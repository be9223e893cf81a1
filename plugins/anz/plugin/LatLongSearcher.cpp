/*
 * Moves from cell to cell around a search point and stops at each one whose nearest edge lies
 * within the radius. FirstBox has to run first, as it sets the radius, the starting cell and the
 * spiral's counters, which NextBox carries on from between calls.
 */
#include "plugins/anz/plugin/LatLongSearcher.h"

#include "common/text/TextUtil.h"

#include <cmath>

namespace {

// The coordinate cut toward zero to the given decimals.
double CutToDecimals(double value, unsigned decimals) {
    double scaled = value;
    for (unsigned i = 0; i < decimals; ++i)
        scaled *= 10;
    scaled = std::trunc(scaled);
    for (unsigned i = 0; i < decimals; ++i)
        scaled /= 10;
    return scaled;
}

// The coordinate of a cell nearest to the point on one axis.
double NearestBoxCoordinate(double point, double pointCorner, double corner, double size) {
    // Corners reached by repeated adding pick up rounding errors, so the same row or column is
    // recognised with a tolerance.
    if (std::fabs(corner - pointCorner) < 0.000001)
        return point;
    // A corner of 0 or more is the cell's lower edge: from 151.20, the cell 151.18 of size 0.01 is
    // nearest at 151.19. Negative corners mirror this.
    if (pointCorner >= 0)
        return (pointCorner > corner && corner >= 0) ? corner + size : corner;
    return (pointCorner < corner && corner <= 0) ? corner - size : corner;
}

}  // namespace

void LatLongSearcher::FirstBox(double latitude, double longitude, unsigned decimals, unsigned rangeMetres) {
    boxSize = 1;
    for (unsigned i = 0; i < decimals; ++i)
        boxSize /= 10;
    // Kilometres, the unit the distance is compared in.
    searchRange = rangeMetres / 1000.0;
    searchLatitude = latitude;
    searchLongitude = longitude;
    pointBoxLatitude = CutToDecimals(latitude, decimals);
    pointBoxLongitude = CutToDecimals(longitude, decimals);
    boxLatitude = pointBoxLatitude;
    boxLongitude = pointBoxLongitude;
    direction = 0;
    runLength = 1;
    stepsInRun = 0;
    turns = 0;
}

bool LatLongSearcher::NextBox() {
    unsigned misses = 0;
    for (;;) {
        if (++stepsInRun > runLength) {
            // Counts turns within this call, not cells. From the start, runs of 1, 1, 2, 2 and 3
            // make nine moves before the fifth turn gives up.
            if (++misses > 4)
                return false;
            stepsInRun = 1;
            if (++turns % 2 == 0)
                ++runLength;
            direction = (direction + 1) % 4;
        }
        switch (direction) {
        case 0:
            boxLongitude -= boxSize;
            break;
        case 1:
            boxLatitude += boxSize;
            break;
        case 2:
            boxLongitude += boxSize;
            break;
        default:
            boxLatitude -= boxSize;
            break;
        }
        if (DistanceOfPointToBox() < searchRange)
            return true;
    }
}

double LatLongSearcher::DistanceOfPointToBox() const {
    const double latitude = NearestBoxCoordinate(searchLatitude, pointBoxLatitude, boxLatitude, boxSize);
    const double longitude = NearestBoxCoordinate(searchLongitude, pointBoxLongitude, boxLongitude, boxSize);
    return LatLongDist(searchLatitude, searchLongitude, latitude, longitude);
}
