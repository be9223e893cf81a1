#pragma once
// The command line of a sample generator: number options ("-n 1000"), flags
// ("--bad"), options that take a text ("--states ACT,NSW") and one path.

#include <functional>
#include <string>
#include <vector>

class GeneratorArgs {
  public:
    // A whole decimal number of at least `minimum`, stored in `value`.
    void Number(const char* name, long long minimum, long long* value);
    void Flag(const char* name, bool* value);
    // An option that takes a text; `take` returns false when the text is wrong.
    void Text(const char* name, std::function<bool(const char*)> take);

    // Reads the arguments after the program name. False on a wrong command
    // line: an unknown option, a missing or wrong value, a second path.
    bool Parse(int argc, char** argv);
    // Whether the option was on the command line.
    bool Given(const char* name) const;

    std::string Path;

  private:
    struct Option {
        std::string Name;
        long long Minimum = 0;
        long long* NumberValue = nullptr;
        bool* FlagValue = nullptr;
        std::function<bool(const char*)> Take;
        bool Given = false;
    };
    std::vector<Option> options_;
};
