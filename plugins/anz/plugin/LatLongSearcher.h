#pragma once

// Walks the cells of a latitude-longitude grid outward from a search point in
// a square spiral (west, north, east, south; runs of 1, 1, 2, 2, 3, 3 ...)
// and reports each cell that comes within the search radius. A cell is named
// by its corner: the coordinates cut toward zero to the grid's decimals.
class LatLongSearcher {
public:
    LatLongSearcher() = default;
    ~LatLongSearcher() = default;

    // The current cell is then the one that holds the point (not tested
    // against the radius: the caller takes it first).
    void FirstBox(double latitude, double longitude, unsigned decimals, unsigned rangeMetres);
    // The next cell of the spiral within the radius; false when the search is
    // over (a call that turns five times without finding one).
    bool NextBox();

    double GetLatitude() const { return boxLatitude; }
    double GetLongitude() const { return boxLongitude; }
    double GetSearchLatitude() const { return searchLatitude; }
    double GetSearchLongitude() const { return searchLongitude; }
    double GetSearchRange() const { return searchRange; }  // kilometres
    // Kilometres from the search point to the nearest point of the current cell.
    double DistanceOfPointToBox() const;

private:
    unsigned direction = 0;  // 0 west, 1 north, 2 east, 3 south
    unsigned stepsInRun = 0;
    unsigned runLength = 0;
    unsigned turns = 0;
    double boxSize = 0;
    double boxLatitude = 0;
    double boxLongitude = 0;
    double searchLatitude = 0;
    double searchLongitude = 0;
    double searchRange = 0;
    double pointBoxLatitude = 0;
    double pointBoxLongitude = 0;
};
