// ukarfgen: writes a synthetic raw UK source and builds the UK reference-file
// set from it, with the damaged copies of the set that tests open.

#include "plugins/uk/gen/UkSetGenerator.h"
#include "plugins/us/gen/GeneratorMain.h"

int main(int argc, char** argv) {
    return SetGeneratorMain(argc, argv, "ukarfgen", "uk_source.txt", "delivery points",
                            [](int points, uint64_t seed, bool copies, std::string& error, std::string& summary) {
                                UkSetSummary s;
                                const int rc = GenerateUkSet(".", points, seed, copies, error, &s);
                                summary = std::to_string(s.Localities) + " localities, " + std::to_string(s.Groups) +
                                          " groups, " + std::to_string(s.Points) + " delivery points";
                                return rc;
                            });
}
