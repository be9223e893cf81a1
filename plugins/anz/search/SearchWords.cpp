// Cutting a typed line into the words of a free-text search.

#include "plugins/anz/search/SearchWords.h"

namespace {

// 0 letter, 1 digit, 2 ampersand, 3 anything else.
int ByteClass(unsigned char c) {
    if (c >= '0' && c <= '9')
        return 1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return 0;
    return c == '&' ? 2 : 3;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void SplitIntoWords(const std::string& text, SearchWords& out) {
    out.words.clear();
    out.separators.clear();
    out.glued.clear();
    int current = 3;
    std::string run;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        const int cls = ByteClass(c);
        if (cls != current) {
            if (current == 3) {
                out.separators.push_back(run);
            } else {
                out.words.push_back(run);
                if (cls != 3)
                    out.separators.emplace_back();  // two words that touch
            }
            run.clear();
            current = cls;
        }
        run.push_back(static_cast<char>(c));
    }
    if (current != 3) {
        out.words.push_back(run);
        run.clear();
    }
    out.separators.push_back(run);
    const size_t n = out.separators.size();
    out.glued.assign(n, false);
    for (size_t i = 1; i + 1 < n; ++i)
        out.glued[i] = out.separators[i].empty();
}

bool IsDashSeparator(const std::string& separator) {
    return Trimmed(separator) == "-";
}

bool IsRangeSeparator(const std::string& separator) {
    const std::string s = Trimmed(separator);
    return s == "-" || s == "/";
}
