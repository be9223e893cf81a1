// The NZMG projection and the NZGD49-to-NZGD2000 grid shift, against PROJ's
// cs2cs where PROJ knows the answer.

#include "builder/columndb/NzmgGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "builder/frame/BuilderTestSupport.h"

namespace {

// NZMG northings and eastings across both islands, inside the grid.
const double kPoints[][2] = {{6023150, 2510000}, {5900000, 2600000}, {6500000, 2500000}, {6750000, 2650000},
                             {5480000, 2110000}, {5300000, 2200000}, {6280000, 2700000}, {5720000, 2350000}};

// cs2cs over the points (easting first): the first two numbers of each answer.
std::vector<std::pair<double, double>> Cs2cs(const TestScratch& scratch, const std::string& args) {
    std::string input;
    // The points are stored northing first, so the two are swapped here for cs2cs.
    for (const auto& p : kPoints) input += std::to_string(p[1]) + " " + std::to_string(p[0]) + "\n";
    scratch.Write("cs2cs_in.txt", input);
    // The input is named without a folder, so the scratch folder has to be the current one when
    // the command runs.
    FILE* pipe = popen(("cs2cs -f %.12f " + args + " < cs2cs_in.txt").c_str(), "r");
    std::vector<std::pair<double, double>> out;
    if (!pipe) return out;
    // cs2cs prints a height as third number; it is read to stay in step with the lines and then
    // dropped.
    double a, b, c;
    while (fscanf(pipe, "%lf %lf %lf", &a, &b, &c) == 3) out.emplace_back(a, b);
    // Reading stops at the first answer that is not three numbers, so a failed point or a missing
    // program shows up as a short list.
    pclose(pipe);
    return out;
}

// Checks the projection in three ways: at the origin, by a round trip, and against PROJ, first
// alone and then together with the datum shift.
TEST(NzmgGridTest, ProjectionAgreesWithProj) {
    BuilderScratch scratch;
    double lat = 0, lon = 0;
    NzmgToLatLong(6023150, 2510000, &lat, &lon);
    // Exact equality holds here: at the false origin z is 0, so zeta stays 0 through the Newton
    // steps and only the origin constants remain.
    EXPECT_EQ(-41.0, lat);
    EXPECT_EQ(173.0, lon);
    double northing = 0, easting = 0;
    LatLongToNzmg(-41.5, 173.1, &northing, &easting);
    NzmgToLatLong(northing, easting, &lat, &lon);
    // The forward series and the Newton inverse share kB, while kA and kD are separately rounded
    // series, so the round trip is compared with a tolerance.
    EXPECT_NEAR(-41.5, lat, 1e-9);
    EXPECT_NEAR(173.1, lon, 1e-9);

    // Within a millimetre (1e-8 degrees) of PROJ's NZMG.
    const auto proj = Cs2cs(scratch, "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl +units=m +to "
                            "+proj=longlat +ellps=intl");
    // An assertion, not an expectation, because the loop below pairs answers and points by index.
    ASSERT_EQ(std::size(kPoints), proj.size()) << "cs2cs of proj-bin is needed";
    for (size_t i = 0; i < proj.size(); ++i) {
        NzmgToLatLong(kPoints[i][0], kPoints[i][1], &lat, &lon);
        // With "+proj=longlat" PROJ answers longitude first, so second is the latitude.
        EXPECT_NEAR(proj[i].second, lat, 1e-8) << i;
        EXPECT_NEAR(proj[i].first, lon, 1e-8) << i;
    }

    // Projected, then shifted by the built-in grid: PROJ's NZGD49 grid to NZGD2000.
    const auto datum = Cs2cs(scratch, "EPSG:27200 EPSG:4167");
    ASSERT_EQ(std::size(kPoints), datum.size());
    GridShift* grid = nullptr;
    ASSERT_TRUE(CreateLinzGrid(&grid));
    for (size_t i = 0; i < datum.size(); ++i) {
        NzmgToLatLong(kPoints[i][0], kPoints[i][1], &lat, &lon);
        // The same variables serve as input and output; this works because the inputs are passed
        // by value.
        ASSERT_TRUE(TransformLinzGrid(&grid, &lat, &lon, 0, lat, lon)) << i;
        // The nodes are PROJ's own at the same spacing, kept as floats.
        EXPECT_NEAR(datum[i].first, lat, 1e-7) << i;
        // EPSG:4167 lists latitude first, so the two columns are the other way round from the
        // comparison above.
        EXPECT_NEAR(datum[i].second, lon, 1e-7) << i;
    }
    DestroyGridShift(&grid);
    EXPECT_EQ(nullptr, grid);
}

// Follows one built-in grid through its life: node values, forward and inverse shifts, wrapped
// longitudes, edges, messages, and freeing.
TEST(NzmgGridTest, BuiltInGridShiftsAndItsEdges) {
    GridShift* grid = CreateBuiltInGridShift();
    ASSERT_TRUE(GridShiftIsLoaded(grid)) << GridShiftErrorText(grid);
    EXPECT_STREQ("NZGD49", GridShiftSystemName(grid, 0));
    EXPECT_STREQ("NZGD2000", GridShiftSystemName(grid, 1));
    // Nodes in seconds of arc as LINZ publishes them.
    const struct {
        // Row 0 is 48 S and column 0 is 166 E, so the table holds the four corners and the middle
        // node, at 41 S 173 E.
        int row, column;
        double lat, lon;
    } nodes[] = {{0, 0, 5.48176, 0.30622},
                 {0, 140, 5.87538, 1.37599},
                 {70, 70, 6.28535, 0.61664},
                 {140, 0, 6.40145, 0.36832},
                 {140, 140, 6.66202, 0.44345}};
    for (const auto& n : nodes) {
        // Nodes are stored in degrees; the factor 3600 brings them back to seconds for the
        // comparison.
        EXPECT_NEAR(n.lat, grid->Nodes[n.row][n.column].latShift * 3600.0, 5e-5) << n.row << "," << n.column;
        EXPECT_NEAR(n.lon, grid->Nodes[n.row][n.column].longShift * 3600.0, 5e-5) << n.row << "," << n.column;
    }

    double lat = 0, lon = 0;
    ASSERT_EQ(1, GridShiftTransform(grid, -41.0, 173.0, 0, &lat, &lon));
    // The point is node (70, 70) of the table above: 6.28535 / 3600 = 0.00174593 is added to -41,
    // and 0.61664 / 3600 = 0.00017129 to 173.
    EXPECT_NEAR(-40.99825407, lat, 1e-8);
    EXPECT_NEAR(173.00017129, lon, 1e-8);
    double backLat = 0, backLon = 0;
    ASSERT_EQ(1, GridShiftTransform(grid, lat, lon, 1, &backLat, &backLon));
    // The inverse makes a single correction, which is enough for this tolerance because the shift
    // hardly changes over the few metres to ... the neighbouring point.
    EXPECT_NEAR(-41.0, backLat, 1e-11);
    EXPECT_NEAR(173.0, backLon, 1e-11);
    // A longitude a turn away is the same point.
    double wrappedLat = 0, wrappedLon = 0;
    ASSERT_EQ(1, GridShiftTransform(grid, -41.0, -187.0, 0, &wrappedLat, &wrappedLon));
    // Equality can be exact, since -187 + 360 is exactly 173 and the same interpolation follows.
    EXPECT_EQ(lat, wrappedLat);
    EXPECT_EQ(lon, wrappedLon);
    // The edges are inside and take the edge nodes; beyond them is outside.
    ASSERT_EQ(1, GridShiftTransform(grid, -34.0, 180.0, 0, &lat, &lon));
    // The corner is reached from cell 139 with both fractions about 1, so rounding may leave a
    // difference in the last digits.
    EXPECT_DOUBLE_EQ(-34.0 + static_cast<double>(grid->Nodes[140][140].latShift), lat);
    // Null outputs are allowed. The inverse looks up its second shift slightly outside the
    // south-western corner, which must not fail.
    EXPECT_EQ(1, GridShiftTransform(grid, -48.0, 166.0, 1, nullptr, nullptr));
    // 165.9 is below the western edge and is wrapped to 525.9, beyond the eastern one. NAN is
    // refused before wrapping, and 1e300 is finite but still has to end outside.
    for (const auto& outside : {std::pair<double, double>{-48.0001, 173.0}, {-33.9, 173.0}, {-41.0, 165.9},
                                {NAN, 173.0}, {-41.0, 1e300}}) {
        EXPECT_EQ(0, GridShiftTransform(grid, outside.first, outside.second, 0, &lat, &lon));
        EXPECT_STREQ("Point is outside the range of the grid", GridShiftErrorText(grid));
    }
    EXPECT_EQ(1, GridShiftTransform(grid, -41.0, 173.0, 0, &lat, &lon));
    // A successful transform clears the message that the failed points left.
    EXPECT_STREQ("", GridShiftErrorText(grid));

    // Freeing a copy leaves the shared nodes to the next one.
    FreeGridShift(grid);
    EXPECT_STREQ("Grid deallocated", GridShiftErrorText(grid));
    // After freeing, the record still exists but counts as not loaded, so names are empty and
    // transforms return 0.
    EXPECT_STREQ("", GridShiftSystemName(grid, 1));
    EXPECT_EQ(0, GridShiftTransform(grid, -41.0, 173.0, 0, &lat, &lon));
    // The refused transform has not replaced the earlier message.
    EXPECT_STREQ("Grid deallocated", GridShiftErrorText(grid));
    DestroyGridShift(&grid);
    // A new grid uses the same static nodes; this would fail if freeing the first one had released
    // them.
    GridShift* again = CreateBuiltInGridShift();
    EXPECT_EQ(1, GridShiftTransform(again, -41.0, 173.0, 0, &lat, &lon));
    EXPECT_NEAR(-40.99825407, lat, 1e-8);
    DestroyGridShift(&again);
    // The second call finds a null handle and must do nothing.
    DestroyGridShift(&again);
    EXPECT_STREQ("Not enough memory to create grid", GridShiftErrorText(nullptr));
    EXPECT_EQ(0, GridShiftTransform(nullptr, -41.0, 173.0, 0, &lat, &lon));
}

// An NTv2 ASCII grid of two rows and three columns, 1 second apart, with one
// header line replaced or dropped (empty replacement) by the case.
std::string GridFile(const std::string& record = "", const std::string& replacement = "", int nodeLines = 6) {
    // The counts fit the lines: NUM_OREC 6 includes itself, and 11 lines from SUB_NAME to PARENT
    // form the sub grid header. Values start at column 9, which is why "LONG_INC1" has no blank.
    const char* lines[] = {"NUM_OREC 6",       "NUM_SREC 11",      "NUM_FILE 1",       "GS_TYPE SECONDS",
                           "SYSTEM_FNZGD49  ", "SYSTEM_TNZGD2000", "SUB_NAMENZGD2000", "S_LAT   -3600",
                           "N_LAT   -3599",    "E_LONG  -36002",   "W_LONG  -36000",   "LAT_INC 1",
                           "LONG_INC1",        "GS_COUNT6",        "CREATED 20260101", "UPDATED 20260101",
                           "PARENT  NONE"};
    std::ostringstream out;
    for (const char* line : lines) {
        std::string text = line;
        // Matches by prefix, so a case can name a record without its padding.
        if (!record.empty() && text.compare(0, record.size(), record) == 0) {
            // Dropping a line makes the header shorter than its counts say; the cases below
            // replace a record with "SKIPPED " instead, which keeps the counts right.
            if (replacement.empty()) continue;
            text = replacement;
        }
        out << text << "\n";
    }
    // Rows from the south, each from the east: latitude shift, longitude shift (west positive), accuracies.
    const char* nodes[] = {"  6.000000  -1.000000  0.1  0.1", "  5.000000  -2.000000", "  4.000000  -3.000000",
                           "  3.000000  -4.000000", "  2.000000  -5.000000", "  1.000000  -6.000000"};
    // Fewer than six lines leave the data short of what GS_COUNT promises.
    for (int n = 0; n < nodeLines; ++n) out << nodes[n] << "\n";
    return out.str();
}

// Loads the good file and checks where its values land, then alters one thing at a time and
// expects the exact message of the check that refuses it.
TEST(NzmgGridTest, GridFilesReadAndRefused) {
    BuilderScratch scratch;
    std::string good = GridFile();
    scratch.Write("good.asc", good);
    GridShift* grid = LoadGridShiftFile("good.asc");
    ASSERT_TRUE(GridShiftIsLoaded(grid)) << GridShiftErrorText(grid);
    EXPECT_STREQ("NZGD49", GridShiftSystemName(grid, 0));
    EXPECT_EQ(2, grid->Rows);
    EXPECT_EQ(3, grid->Columns);
    EXPECT_DOUBLE_EQ(-1.0, grid->SouthLat);
    EXPECT_DOUBLE_EQ(10.0, grid->WestLong);
    // E_LONG -36002 is west positive, so it means 36002 seconds east, two seconds beyond the
    // western edge at 10 degrees.
    EXPECT_NEAR(10.0 + 2.0 / 3600, grid->EastLong, 1e-12);
    // The first line of a row is its eastern node; shifts in degrees, east positive.
    EXPECT_FLOAT_EQ(static_cast<float>(4.0 / 3600), grid->Nodes[0][0].latShift);
    // The third node line, "4.000000 -3.000000", is the western node of the southern row; its
    // longitude shift changes sign to 3 seconds east.
    EXPECT_FLOAT_EQ(static_cast<float>(3.0 / 3600), grid->Nodes[0][0].longShift);
    EXPECT_FLOAT_EQ(static_cast<float>(6.0 / 3600), grid->Nodes[0][2].latShift);
    EXPECT_FLOAT_EQ(static_cast<float>(1.0 / 3600), grid->Nodes[1][0].latShift);
    double latShift = 0, longShift = 0;
    // The centre of the south-western cell, where all four corners weigh the same: (4 + 5 + 1 + 2)
    // / 4 = 3 seconds.
    InterpolateGridShift(grid, -1.0 + 0.5 / 3600, 10.0 + 0.5 / 3600, &latShift, &longShift);
    EXPECT_NEAR((4.0 + 5.0 + 1.0 + 2.0) / 4 / 3600, latShift, 1e-9);
    DestroyGridShift(&grid);

    // Each case names the record to alter, its new text, the node lines to write and the message
    // expected. NUM_SREC 6 is refused because the limit is exclusive, and N_LAT -3600 leaves one
    // row of three nodes against a count of 6.
    const struct {
        const char* record;
        const char* replacement;
        int nodeLines;
        const char* message;
    } cases[] = {
        {"NUM_OREC", "NUM_OREC 0", 6, "Invalid file header - no NUM_OREC record"},
        {"NUM_OREC", "NUM_OREX 5", 6, "Invalid file header - no NUM_OREC record"},
        {"NUM_OREC", "NUM_OREC 40", 6, "Grid file truncated - header incomplete"},
        {"NUM_SREC", "NUM_SREC 6", 6, "Invalid NUM_SREC record"},
        {"NUM_FILE", "NUM_FILE 2", 6, "Grid file contains multiple grids - not supported"},
        {"NUM_FILE", "NUM_FILE x", 6, "Invalid NUM_FILE record"},
        {"GS_TYPE", "GS_TYPE MINUTES", 6, "Unsupported GS_TYPE in grid file - must be SECONDS"},
        {"NUM_SREC", "SKIPPED ", 6, "Missing NUM_SREC record in grid file header"},
        {"NUM_FILE", "SKIPPED ", 6, "Missing NUM_FILE record in grid file header"},
        {"GS_TYPE", "SKIPPED ", 6, "Missing GS_TYPE record in grid file header"},
        {"NUM_SREC", "NUM_SREC 40", 6, "Grid file truncated - sub grid header incomplete"},
        {"S_LAT", "S_LAT   south", 6, "Invalid S_LAT record in sub grid header"},
        {"LAT_INC", "LAT_INC 0", 6, "Invalid LAT_INC record in sub grid header"},
        {"GS_COUNT", "GS_COUNT-1", 6, "Invalid GS_COUNT record in sub grid header"},
        {"S_LAT", "SKIPPED ", 6, "S_LAT record is missing in sub grid header"},
        {"E_LONG", "SKIPPED ", 6, "E_LONG record is missing in sub grid header"},
        {"LONG_INC", "SKIPPED ", 6, "LONG_INC record is missing in sub grid header"},
        {"GS_COUNT", "SKIPPED ", 6, "GS_COUNT record is missing in sub grid header"},
        {"GS_COUNT", "GS_COUNT7", 6, "GS_COUNT does not match calculated grid dimensions"},
        {"N_LAT", "N_LAT   -3600", 6, "GS_COUNT does not match calculated grid dimensions"},
        {"", "", 5, "Grid file truncated in grid data"},
        {"", "", 0, "Grid file truncated in grid data"},
        // A single row cannot be interpolated.
        {"GS_COUNT", "GS_COUNT3", 3, "Grid needs at least two rows and two columns"},
    };
    for (const auto& c : cases) {
        std::string text = GridFile(c.record, c.replacement, c.nodeLines);
        // This case needs a second change: with N_LAT equal to S_LAT there is one row of three
        // nodes, which agrees with GS_COUNT3 and so gets past the count check to the one tested.
        if (std::string(c.message) == "Grid needs at least two rows and two columns") {
            const size_t at = text.find("N_LAT   -3599");
            text.replace(at, 13, "N_LAT   -3600");
        }
        scratch.Write("case.asc", text);
        grid = LoadGridShiftFile("case.asc");
        // A refused file still yields a record, which carries the message.
        ASSERT_NE(nullptr, grid);
        EXPECT_FALSE(GridShiftIsLoaded(grid)) << c.message;
        EXPECT_STREQ(c.message, GridShiftErrorText(grid)) << c.record << " " << c.replacement;
        double lat = 0, lon = 0;
        // The point is the south-western corner of the good grid, so it is the missing load that
        // makes this fail.
        EXPECT_EQ(0, GridShiftTransform(grid, -1.0, 10.0, 0, &lat, &lon));
        DestroyGridShift(&grid);
    }
    // A node that is no number, or a shift too large for the float it is kept in.
    for (const char* node : {"  3.000000  west", "  3.000000  -4e300", "  1e300  -4.000000"}) {
        std::string badNode = GridFile();
        // The pattern is 21 characters long and is the first node line of the northern row, so the
        // reader has already stored a whole row when it fails.
        badNode.replace(badNode.find("  3.000000  -4.000000"), 21, node);
        scratch.Write("case.asc", badNode);
        grid = LoadGridShiftFile("case.asc");
        EXPECT_FALSE(GridShiftIsLoaded(grid)) << node;
        EXPECT_STREQ("Invalid grid data in grid file", GridShiftErrorText(grid)) << node;
        DestroyGridShift(&grid);
    }
    grid = LoadGridShiftFile("none.asc");
    // A missing file is reported in the same way, through a record that is not loaded.
    EXPECT_STREQ("Cannot open grid data file", GridShiftErrorText(grid));
    DestroyGridShift(&grid);
}

// Points beyond an edge take the edge's cell however far off they are: the
// inverse transform looks a wild shift away, and that index must not overflow.
TEST(NzmgGridTest, FarPointsTakeTheEdgeCell) {
    BuilderScratch scratch;
    // The southern row's latitude shifts, west to east: 4, 9, 6 seconds.
    std::string text = GridFile();
    // Raising the middle node from 5 to 9 makes the two cells slope in opposite directions, so the
    // sign of a far shift tells which cell was used.
    text.replace(text.find("  5.000000  -2.000000"), 21, "  9.000000  -2.000000");
    scratch.Write("bent.asc", text);
    GridShift* grid = LoadGridShiftFile("bent.asc");
    ASSERT_TRUE(GridShiftIsLoaded(grid)) << GridShiftErrorText(grid);
    const double south = grid->SouthLat;
    // Eastward the eastern cell falls, westward the western cell falls too.
    for (double east : {1.0, 1e6, 1e20, 1e300}) {
        double latShift = 0, longShift = 0;
        InterpolateGridShift(grid, south, grid->EastLong + east, &latShift, &longShift);
        // The eastern cell drops from 9 to 6, so continuing it eastward goes below zero; the
        // western cell, rising from 4 to 9, would give a positive shift here.
        EXPECT_LT(latShift, 0) << east;
        InterpolateGridShift(grid, south, grid->WestLong - east, &latShift, &longShift);
        // Westward the western cell falls by 5 seconds a column, while the eastern cell would
        // rise.
        EXPECT_LT(latShift, 0) << east;
    }
    // A shift of many turns, west: the inverse step lands far east of the grid.
    std::string wild = GridFile();
    // 3e41 seconds is about 8.3e37 degrees, which still fits a float, so the file loads.
    wild.replace(wild.find("  6.000000  -1.000000"), 21, "  6.000000  3.000E41");
    scratch.Write("wild.asc", wild);
    GridShift* far = LoadGridShiftFile("wild.asc");
    ASSERT_TRUE(GridShiftIsLoaded(far)) << GridShiftErrorText(far);
    double lat = 0, lon = 0;
    // The point is the changed node itself. Subtracting its huge negative shift puts the second
    // lookup far to the east; the test asks only that the transform succeeds, not for particular
    // values.
    EXPECT_EQ(1, GridShiftTransform(far, far->SouthLat, far->EastLong, 1, &lat, &lon));
    DestroyGridShift(&far);
    DestroyGridShift(&grid);
}

// Checks the wrappers' handles and their exact output, with successful calls in between that must
// print nothing.
TEST(NzmgGridTest, LinzWrappersReportOnStandardError) {
    BuilderScratch scratch;
    GridShift* grid = nullptr;
    testing::internal::CaptureStderr();
    // The fresh scratch folder has no grid file yet, so the load fails and the wrapper destroys
    // the grid and clears the handle.
    EXPECT_FALSE(LoadLinzGrid(&grid));
    EXPECT_EQ(nullptr, grid);
    ASSERT_TRUE(CreateLinzGrid(&grid));
    double lat = 0, lon = 0;
    EXPECT_FALSE(TransformLinzGrid(&grid, &lat, &lon, 0, -50.0, 173.0));
    // Latitude -50 is south of the grid; the point is refused, but the grid stays usable.
    EXPECT_TRUE(GridShiftIsLoaded(grid));
    // The wrapper takes no path, so the file must carry the name it looks for.
    scratch.Write("nzgd2kgrid9911.asc", GridFile());
    GridShift* fromFile = nullptr;
    EXPECT_TRUE(LoadLinzGrid(&fromFile));
    DestroyGridShift(&fromFile);
    // The whole captured text is compared, so an extra line from one of the successful calls would
    // fail the test.
    EXPECT_EQ("LINZ grid load Error: Cannot open grid data file\nLINZ transform Error: Point is outside the range "
              "of the grid\n",
              testing::internal::GetCapturedStderr());
    DestroyGridShift(&grid);
}

}  // namespace
