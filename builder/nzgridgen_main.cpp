// Writes the nodes of the built-in NZGD49-to-NZGD2000 grid: PROJ's shift by
// the LINZ distortion grid (nzgd2kgrid0005.gsb of proj-data) evaluated at
// every node from 48 S to 34 S and 166 E to 180 E, 0.1 degrees apart, as
// pairs of 32-bit floats (latitude and longitude shift in degrees, east
// positive), south row first, each row from the west.
//
//   nzgridgen OUTPUT

#include "common/HelpOption.h"
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    AnswerStandardOptions(
        argc, argv,
        "Usage: %s OUTPUT\nWrites the built-in NZGD49-to-NZGD2000 grid nodes, evaluated through PROJ.\n");
    if (argc != 2) {
        fprintf(stderr, "Usage: nzgridgen OUTPUT\n");
        return 2;
    }
    PJ_CONTEXT* context = proj_context_create();
    PJ* shift = proj_create(context, "+proj=hgridshift +grids=nzgd2kgrid0005.gsb");
    if (!shift) {
        fprintf(stderr, "nzgridgen: %s\n", proj_context_errno_string(context, proj_context_errno(context)));
        proj_context_destroy(context);
        return 1;
    }
    const int side = 141;
    std::vector<float> nodes;
    nodes.reserve(2 * side * side);
    int failed = 0;
    for (int r = 0; r < side && !failed; ++r) {
        for (int c = 0; c < side; ++c) {
            const double latitude = -48.0 + r * 0.1, longitude = 166.0 + c * 0.1;
            PJ_COORD out = proj_trans(shift, PJ_FWD, proj_coord(proj_torad(longitude), proj_torad(latitude), 0, 0));
            if (proj_errno(shift) || out.lp.lam == HUGE_VAL) {
                fprintf(stderr, "nzgridgen: no shift at %.1f %.1f\n", latitude, longitude);
                failed = 1;
                break;
            }
            nodes.push_back(static_cast<float>(proj_todeg(out.lp.phi) - latitude));
            nodes.push_back(static_cast<float>(proj_todeg(out.lp.lam) - longitude));
        }
    }
    proj_destroy(shift);
    proj_context_destroy(context);
    if (failed) return 1;
    const std::string temporary = std::string(argv[1]) + ".tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out || fwrite(nodes.data(), sizeof(float), nodes.size(), out) != nodes.size() || fclose(out) != 0 ||
        rename(temporary.c_str(), argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
