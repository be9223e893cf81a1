/*
 * Matches command-line words against options registered beforehand and stores each value through
 * the pointer or callback its option holds. The registering calls fill one list, Parse walks argv
 * and marks what it met, and Given reads those marks, so options must be registered before Parse
 * and asked about after it.
 */
#include "builder/gen/GeneratorArgs.h"

#include <cerrno>
#include <cstdlib>

#include "common/HelpOption.h"

namespace {

bool ParseNumber(const char* text, long long minimum, long long& value) {
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    // strtoll stops at the first odd character: "5x" leaves end at the x and "" leaves it at the
    // start. A number out of range sets errno, which is why errno is cleared first.
    if (end == text || *end || errno || v < minimum) return false;
    value = v;
    return true;
}

}  // namespace

void GeneratorArgs::Number(const char* name, long long minimum, long long* value) {
    Option o;
    o.Name = name;
    o.Minimum = minimum;
    o.NumberValue = value;
    options_.push_back(std::move(o));
}

void GeneratorArgs::Flag(const char* name, bool* value) {
    Option o;
    o.Name = name;
    o.FlagValue = value;
    options_.push_back(std::move(o));
}

void GeneratorArgs::Text(const char* name, std::function<bool(const char*)> take) {
    Option o;
    o.Name = name;
    o.Take = std::move(take);
    options_.push_back(std::move(o));
}

bool GeneratorArgs::Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        Option* option = nullptr;
        for (Option& o : options_)
            if (o.Name == a) option = &o;
        if (option && option->FlagValue) {
            *option->FlagValue = true;
        } else if (option && i + 1 < argc) {
            const char* value = argv[++i];
            if (option->NumberValue ? !ParseNumber(value, option->Minimum, *option->NumberValue)
                                    : !option->Take(value))
                return false;
        } else if (a[0] != '-' && Path.empty()) {
            Path = a;
            continue;
        } else {
            // An option without its value, such as a closing -n, also ends here, but only an
            // unregistered name is reported.
            if (!option && LooksLikeOption(a.c_str())) ReportUnknownOption(argv[0], a.c_str());
            return false;
        }
        option->Given = true;
    }
    return true;
}

bool GeneratorArgs::Given(const char* name) const {
    for (const Option& o : options_)
        if (o.Name == name) return o.Given;
    return false;
}
