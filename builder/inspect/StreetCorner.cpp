#include "builder/inspect/StreetCorner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bindings/varley/VarleyWrapper.h"
#include "builder/frame/ArfSet.h"
#include "builder/inspect/FindRecords.h"
#include "builder/inspect/PointSource.h"
#include "common/Portability.h"

namespace {

// The points of a street with a house number, by its parity; each list ends with 0.
int SplitPoints(PointSource& points, const GroupRec& street, std::vector<int>& odd, std::vector<int>& even) {
    odd.clear();
    even.clear();
    for (long p = street.FirstPointRecno; p < static_cast<long>(street.EndPointRecno); ++p) {
        PointRec point;
        if (int code = points.Read(p, point)) return code;
        if (point.StreetNumber1 == 0) continue;
        (point.StreetNumber1 % 2 ? odd : even).push_back(static_cast<int>(p));
    }
    odd.push_back(0);
    even.push_back(0);
    return 0;
}

}  // namespace

int FindStreetCornerCoordinates(const char* library) {
    VarleyWrapper varley(library);
    char error[256] = "";
    if (int code = varley.Load(error, sizeof error)) {
        fprintf(stderr, "Error %d in loading varley.dll: %s\n", code, error);
        return code;
    }
    const bool pointCdb = FileExists_("Point.cdb");
    if (int code = LoadArfCodeRecs(nullptr, gCodeRecs)) return code;
    PointSource points;
    if (int code = points.Open(pointCdb)) return code;
    for (;;) {
        long locality = 0, first = 0, second = 0;
        GroupRec one, two;
        if (int code = ChooseLocality(locality)) return code;
        if (locality == 0) return 0;
        if (int code = ChooseGroupOfLocality(locality, first, one)) return code;
        if (first == 0) return 0;
        fprintf(stderr, "\nFirst street chosen. Please choose a second street\n\n");
        if (int code = ChooseGroupOfLocality(locality, second, two)) return code;
        if (second == 0) return 0;
        std::vector<int> odd1, even1, odd2, even2;
        if (int code = SplitPoints(points, one, odd1, even1)) return code;
        if (int code = SplitPoints(points, two, odd2, even2)) return code;
        char answer[PATH_MAX] = "";
        if (int code = varley.qzgCalculateStreetIntersection("LatLong", odd1.data(), even1.data(), odd2.data(),
                                                             even2.data(), answer, sizeof answer))
            return code;
        answer[sizeof answer - 1] = '\0';
        printf("Corner %s %s & %s %s: ", one.StreetName, one.StreetType, two.StreetName, two.StreetType);
        if (char* tab = strchr(answer, '\t')) {
            *tab = '\0';
            if (atoi(answer) != 0)
                printf("Cannot find intersection. Reason %s: %s\n", answer, tab + 1);
            else
                printf("%s\n", tab + 1);
        } else {
            printf("%s\n", answer);
        }
    }
}
