// usarfgen: writes a synthetic raw US source and builds the US reference-file
// set from it, with the damaged copies of the set that tests open.

#include "plugins/us/gen/GeneratorMain.h"
#include "plugins/us/gen/UsSetGenerator.h"

int main(int argc, char** argv) {
    return SetGeneratorMain(argc, argv, "usarfgen", "us_source.txt", "delivery ranges",
                            [](int points, uint64_t seed, bool copies, std::string& error, std::string& summary) {
                                UsSetSummary s;
                                const int rc = GenerateUsSet(".", points, seed, copies, error, &s);
                                summary = std::to_string(s.Localities) + " localities, " + std::to_string(s.Groups) +
                                          " groups, " + std::to_string(s.Points) + " delivery ranges, " +
                                          std::to_string(s.Synonyms) + " city aliases";
                                return rc;
                            });
}
