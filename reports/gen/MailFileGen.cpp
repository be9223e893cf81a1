#include "reports/gen/MailFileGen.h"

#include <cstdio>
#include <string>

namespace {

struct Place {
    const char* locality;
    const char* postcode;
    int state;  // 0 NT, 1 NSW, 2 VIC, 3 QLD, 4 SA, 5 WA, 6 TAS, 7 ACT
    int bsp;
};

const Place kPlaces[] = {
    {"SYDNEY", "2000", 1, 3},       {"PARRAMATTA", "2150", 1, 5},  {"NEWCASTLE", "2300", 1, 12},
    {"WOLLONGONG", "2500", 1, 20},  {"CANBERRA", "2600", 7, 19},   {"MELBOURNE", "3000", 2, 22},
    {"GEELONG", "3220", 2, 30},     {"BRISBANE", "4000", 3, 35},   {"CAIRNS", "4870", 3, 2},
    {"ADELAIDE", "5000", 4, 45},    {"PERTH", "6000", 5, 49},      {"BUNBURY", "6230", 5, 53},
    {"HOBART", "7000", 6, 54},      {"DARWIN", "0800", 0, 1},
};
// Weights of the places: Sydney and Melbourne carry enough mail for direct trays.
const int kWeights[] = {40, 4, 3, 2, 5, 15, 3, 6, 2, 5, 6, 2, 4, 3};

const char* const kStates[8] = {"NT", "NSW", "VIC", "QLD", "SA", "WA", "TAS", "ACT"};
const char* const kSurnames[] = {"SMITH", "NGUYEN", "JONES", "WILLIAMS", "BROWN", "O'BRIEN", "TAYLOR", "LEE"};
const char* const kStreets[] = {"GEORGE ST", "PITT ST", "COLLINS ST", "QUEEN ST", "KING WILLIAM ST", "HAY ST",
                                "SMITH CL", "ALBERT HWY"};

struct Random {
    uint32_t state;
    uint32_t Next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

}  // namespace

bool GenerateMailFile(const std::string& path, int lines, uint32_t seed) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "\"Name\",\"Address\",Locality,State,Postcode,DPID,BSP,Amend\n");
    Random r{seed * 2654435761u + 1};
    int weightSum = 0;
    for (int w : kWeights) weightSum += w;
    for (int i = 0; i < lines; ++i) {
        int pick = (int)r.Next((uint32_t)weightSum), p = 0;
        while (pick >= kWeights[p]) pick -= kWeights[p++];
        const Place& place = kPlaces[p];
        const char* surname = kSurnames[r.Next(8)];
        const char* street = kStreets[r.Next(8)];
        unsigned house = 1 + r.Next(400);
        // The surname O'BRIEN holds no qualifier of this file ("), so names are always quoted.
        std::fprintf(out, "\"%c %s\",\"%u %s\",%s,", 'A' + (int)r.Next(26), surname, house, street, place.locality);

        uint32_t kind = r.Next(100);
        if (kind < 85) {
            // Matched: a DPID, the BSP of the place (now and then 0, 55 or none) and an amend value.
            uint32_t odd = r.Next(100);
            char bsp[8];
            if (odd < 2)
                std::snprintf(bsp, sizeof bsp, "0");
            else if (odd < 4)
                std::snprintf(bsp, sizeof bsp, "55");
            else if (odd < 5)
                bsp[0] = 0;
            else
                std::snprintf(bsp, sizeof bsp, "%d", place.bsp);
            static const char* const kAmends[] = {"0", "0", "0", "0", "0", "0", "4", "8", "12", "-1", ""};
            std::fprintf(out, "%s,%s,%08u,%s,%s\n", kStates[place.state], place.postcode, 30000000u + r.Next(60000000u),
                         bsp, kAmends[r.Next(11)]);
        } else {
            // Not matched: no DPID and no BSP; the state as written, lower case, unknown or missing.
            uint32_t odd = r.Next(10);
            std::string state = kStates[place.state];
            if (odd == 0)
                state = "XX";
            else if (odd == 1)
                state = "";
            else if (odd == 2)
                for (char& c : state) c = (char)(c - 'A' + 'a');
            std::fprintf(out, "%s,%s,,,\n", state.c_str(), place.postcode);
        }
    }
    return std::fclose(out) == 0;
}
