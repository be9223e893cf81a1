// Splitting of wide text lines at a delimiter, with a text qualifier.

#include "common/text/DelimitedSplit.h"

int SplitDelimitedW(const wchar_t* line, wchar_t delimiter, wchar_t qualifier, std::vector<std::wstring>& fields,
                    bool& unclosed) {
    unclosed = false;
    const wchar_t skippable = delimiter == L' ' ? 0 : L' ';
    size_t count = 0;
    auto next = [&]() -> std::wstring& {
        if (count < fields.size())
            fields[count].clear();
        else
            fields.emplace_back();
        return fields[count++];
    };
    auto cut = [&](size_t n) { fields.resize(n); };
    const wchar_t* p = line ? line : L"";
    for (;;) {
        const wchar_t* q = p;
        while (skippable && *q == skippable) ++q;
        if (qualifier && *q == qualifier) {
            size_t before = count;
            std::wstring& field = next();
            ++q;
            for (;;) {
                if (*q == L'\0') {
                    cut(before);
                    unclosed = true;
                    return 0;
                }
                if (*q == qualifier) {
                    if (q[1] == qualifier) {
                        field += qualifier;
                        q += 2;
                        continue;
                    }
                    ++q;
                    break;
                }
                field += *q++;
            }
            while (skippable && *q == skippable) ++q;
            if (*q == L'\0') break;
            if (*q != delimiter) {
                cut(before);
                return 0;
            }
            p = q + 1;
            if (*p == L'\0') {
                next();
                break;
            }
            continue;
        }
        size_t before = count;
        std::wstring& field = next();
        const wchar_t* end = p;
        while (*end && *end != delimiter) ++end;
        field.assign(p, static_cast<size_t>(end - p));
        if (qualifier && field.find(qualifier) != std::wstring::npos) {
            cut(before);
            return 0;
        }
        if (*end == L'\0') break;
        p = end + 1;
        if (*p == L'\0') {
            next();
            break;
        }
    }
    cut(count);
    return 1;
}
