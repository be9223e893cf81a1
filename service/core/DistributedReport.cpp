// Comparison of two server reports.

#include "service/core/DistributedReport.h"

#include <utility>
#include <vector>

namespace {

// The parts of a text between the separators, empty parts dropped (and
// blanks around each part with trim).
std::vector<std::string> Parts(const std::string& text, char separator, bool trim) {
    std::vector<std::string> parts;
    size_t start = 0;
    // With start equal to the size, as after a closing separator, one more empty part is found and
    // dropped. The next start then lies past the end and the loop stops, for an empty text too.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (trim) {
            size_t b = part.find_first_not_of(" \t\r");
            size_t e = part.find_last_not_of(" \t\r");
            part = b == std::string::npos ? "" : part.substr(b, e - b + 1);
        }
        if (!part.empty()) parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// Splits at the first '=', so "a=b=c" gives "a" and "b=c". A line without one becomes a name with
// an empty value.
std::vector<std::pair<std::string, std::string>> Lines(const std::string& report) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : Parts(report, '\n', false)) {
        size_t eq = line.find('=');
        out.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
    }
    return out;
}

}  // namespace

std::string CompareServerReports(const std::string& own, const std::string& theirs) {
    auto mine = Lines(own);
    auto other = Lines(theirs);
    size_t i = 0;
    for (; i < mine.size(); ++i) {
        if (i >= other.size()) return "Missing '" + mine[i].first + "'";
        // Lines are matched by position, not looked up by name. If their report lacks our second
        // line, their third is named as standing in its place.
        if (mine[i].first != other[i].first)
            return "'" + other[i].first + "' instead of '" + mine[i].first + "'";
        if (mine[i].second == other[i].second) continue;
        if (mine[i].first != "ARFs")
            return "'" + mine[i].first + "' doesn't match. '" + other[i].second + "' vs. '" + mine[i].second +
                   "'";
        // The reference files in order: the first one missing or extra; nothing after this line counts.
        std::vector<std::string> a = Parts(mine[i].second, ';', true);
        std::vector<std::string> b = Parts(other[i].second, ';', true);
        size_t k = 0;
        for (; k < a.size(); ++k) {
            // Relies on both lists being in ascending order. Ours "AU.b;AU.d" against
            // "AU.b;AU.c;AU.d" meets "AU.d" and "AU.c" at k = 1; ours is greater, so "AU.c" is
            // extra. Against "AU.d" alone, "AU.b" is smaller at k = 0 and so missing.
            if (k >= b.size() || a[k] < b[k]) return "Missing ARF '" + a[k] + "'";
            if (a[k] > b[k]) return "Extra ARF '" + b[k] + "'";
        }
        if (k < b.size()) return "Extra ARF '" + b[k] + "'";
        return "";
    }
    // All our lines have matched, so i is our line count and names their first surplus line.
    if (i < other.size()) return "Extra '" + other[i].first + "'";
    return "";
}
