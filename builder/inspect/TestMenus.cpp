// The "Testing compressed PAF files menu" (main-menu item 2) and the "Other
// Utilities menu" (item 12): each item one operation, a non-zero result shown.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "builder/grammars/NonPostalGrammars.h"
#include "builder/inspect/Paging.h"
#include "builder/inspect/RecordWalker.h"
#include "builder/inspect/StreetCorner.h"
#include "builder/inspect/TestOperations.h"

namespace {

struct MenuItem {
    int number;
    const char* text;  // null: run, but not listed
    int (*run)();
};

int RunValidateArfCrcs() {
    ValidateArfCrcs();
    return 0;
}

int RunStreetCorner() { return FindStreetCornerCoordinates(nullptr); }

int RunEncryptPassword() {
    EncryptPassword();
    return 0;
}

const MenuItem kTestItems[] = {
    {1, "Validate CRCs of ARF", RunValidateArfCrcs},
    {2, "Check range address order", CheckRangeAddressOrder},
    {3, "Get street types per street name", ListStreetTypesPerStreetName},
    {5, "Create non-postal locality grammar files", CreateNonPostalLocalityGrammars},
    {6, "Export Building Names", ExportBuildingNames},
    {7, "Find longest records in PAF (for fixed length files)", FindLongestRecords},
    {8, "Export a list of street names", ExportStreetNames},
    {9, "Print abbreviations in ARF", PrintArfAbbreviations},
    {10, "Output streets with no houses (no point records)", ListStreetsWithoutPoints},
    {12, "Output records with house number prefixes (GNAF)", ListHousePrefixesAndSuffixes},
    {13, "Find coordinates of a street corner", RunStreetCorner},
    {14, "Find records with both building name and postal number", FindBuildingsWithPostalNumber},
    {15, "Find biggest localities and groups", FindBiggestLocalitiesAndGroups},
    {16, "Find records with both range and suffix", FindRangesWithSuffix},
    {17, "Find records marked as deleted", FindDeletedRecords},
    {18, "Find duplicate point records", FindDuplicatePoints},
    {19, "Find alpha-numeric unit or level numbers beginning with alpha", FindAlphaFirstUnitOrLevel},
    {20, "Find records with primary point flag set", FindPrimaryPointFlags},
    {21, "Dump contents of a .TIN file", DumpTinFile},
    {22, "Find phantom primary points with building name", FindPhantomPrimaryPoints},
    {23, "Secondary points without primary point", FindSecondaryWithoutPrimary},
    {24, "Find level numbers with level type not LEVEL or FLOOR", FindOddLevelTypes},
    {25, "Count primary points with corresponding secondary points", CountPrimaryAndSecondaryPoints},
    {26, nullptr, FindRepeatedUnitNumbers},
    {27, nullptr, FindRepeatedStreetNames},
    {28, nullptr, FindFieldMaxima},
    {29, nullptr, ListFlatAndLevelTypeExamples},
    {30, nullptr, ListLotNumbers},
    {31, nullptr, FindFlatsWithLevels},
    {32, nullptr, ListFlatsWithoutType},
};

const MenuItem kOtherItems[] = {
    {1, "Calculate CRC of a file or files", CalculateFileCrcs},
    {2, "Encrypt a password", RunEncryptPassword},
    {3, "Encrypt a grammar file", EncryptGrammarFile},
    {4, "Decrypt an encrypted grammar file", DecryptGrammarFile},
};

template <size_t N>
int RunMenu(const std::string& text, const MenuItem (&items)[N]) {
    for (;;) {
        fprintf(stderr, "%s", text.c_str());
        std::string answer;
        if (!ReadWholeAnswer(answer) || (!answer.empty() && answer[0] == '0')) return 0;
        const int number = atoi(answer.c_str());
        for (const MenuItem& item : items) {
            if (item.number != number) continue;
            if (int code = item.run()) fprintf(stderr, "\n\nError number %d\n", code);
            break;
        }
    }
}

}  // namespace

int TestArfMenu(const char*) {
    std::string text = "\nTesting compressed PAF files menu:\n";
    for (const MenuItem& item : kTestItems) {
        if (!item.text) continue;
        char line[128];
        snprintf(line, sizeof line, "\t%2d-%s\n", item.number, item.text);
        text += line;
    }
    text += "\t0-Return to Main Menu\nChoice: ";
    return RunMenu(text, kTestItems);
}

int OtherUtilitiesMenu(const char*) {
    return RunMenu("\nOther Utilities menu:\n\t 1-Calculate CRC of a file or files\n\t 2-Encrypt a password\n\t 3-Encrypt a "
                   "grammar file\n\t 4-Decrypt an encrypted grammar file\n\t0-Return to Main Menu\nChoice: ",
                   kOtherItems);
}
