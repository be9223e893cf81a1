#pragma once

// Sample raw Australian PAF releases: the eight fixed-column files of one
// release, written from a seed so that the same options give the same bytes.
// Real locality names and postcodes, invented streets and delivery points.

#include <cstdint>
#include <string>

struct RawPafGenOptions {
    long Points = 10000;
    uint64_t Seed = 1;
    long Localities = 0;  // 0: chosen from the number of points
    int Cycle = 2010;
    int Release = 1;
    bool Bad = false;  // add an orphan group, an orphan point and a cut GROUP.DAT line
    // "MON-YYYY" (MON of JAN to DEC): also the sort plans "BSP MON YYYY.txt"
    // and "NSP MON YYYY.txt", a line for every postcode of the release, some
    // twice; with Bad, some codes out of range.
    std::string SortPlans;
    std::string Directory;
};

struct RawPafCounts {
    long Codes = 0, Localities = 0, Synonyms = 0, Borders = 0, Groups = 0, Alternates = 0, Points = 0,
         Buildings = 0;
};

// Whether the text is a month of the sort plans: "MON-YYYY", MON of JAN to DEC.
bool IsSortPlanMonth(const std::string& text);
// 0, or -1 with the reason in error when a file cannot be written.
int GenerateRawPaf(const RawPafGenOptions& options, RawPafCounts* counts, std::string* error);
