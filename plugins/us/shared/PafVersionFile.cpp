// Reading, writing and checking the version file of US and UK sets.

#include "plugins/us/shared/PafVersionFile.h"

#include "plugins/us/shared/ArfErrors.h"

#include "common/Portability.h"
#include "common/checksums/Sha1.h"
#include "common/config/CorvaneConfig.h"
#include "common/files/QZFile.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ties the values of PAF.ver to a keyed check value that writing and reading compute in the same
// way. ArfCheckSum joins the values into one text and keeps three bytes of its HMAC; CheckValue
// feeds it the object's members, WriteVersionFile stores the result and ReadVersionFile compares
// it with the stored one. The outcome of a read stays in status, from which the two text methods
// choose their words.
constexpr const char* kDefaultCheckSumKey = "corvane-arf-1";

void HmacSha1(const std::string& key, const std::string& text, unsigned char digest[20]) {
    unsigned char block[64] = {};
    // The block is 64 bytes: a longer key is replaced by its 20-byte SHA-1, and a shorter one is
    // followed by the zeros already there.
    if (key.size() > sizeof block)
        HashSha1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), block, 20);
    else
        std::memcpy(block, key.data(), key.size());
    std::string inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(block[i] ^ 0x36);
        outer[i] = static_cast<char>(block[i] ^ 0x5c);
    }
    inner += text;
    unsigned char innerDigest[20];
    HashSha1(reinterpret_cast<const unsigned char*>(inner.data()), inner.size(), innerDigest, 20);
    outer.append(reinterpret_cast<const char*>(innerDigest), 20);
    HashSha1(reinterpret_cast<const unsigned char*>(outer.data()), outer.size(), digest, 20);
}

// A decimal integer after optional blanks and a sign; 0 without digits;
// values past the range of an int are held at its ends.
int DecimalValue(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

std::string ArfCheckSumKey(const std::string& country) {
    CorvaneConfig config;
    std::string key;
    if (config.OpenKey("ARF\\" + country) && config.ReadValue("CheckSumKey", key)) return key;
    return kDefaultCheckSumKey;
}

unsigned ArfCheckSum(const std::string& country, int arfId, int arfFormat, int localities, int groups,
                     int synonyms, int points, const std::string& databaseName) {
    const std::string text = std::to_string(arfId) + "|" + std::to_string(arfFormat) + "|" +
                             std::to_string(localities) + "|" + std::to_string(groups) + "|" +
                             std::to_string(synonyms) + "|" + std::to_string(points) + "|" + databaseName;
    unsigned char digest[20];
    HmacSha1(ArfCheckSumKey(country), text, digest);
    // The last three digest bytes, highest first: 01 02 03 gives 66051. The result stays below
    // 2^24, so it survives being read back as an int.
    return static_cast<unsigned>(digest[17]) << 16 | static_cast<unsigned>(digest[18]) << 8 | digest[19];
}

void PafVersionFile::Clear() {
    // Country stays, since it selects the key and is not read from the file.
    status = ArfId = ArfFormat = Localities = Groups = Synonyms = Points = 0;
    DatabaseName.clear();
}

unsigned PafVersionFile::CheckValue() const {
    return ArfCheckSum(Country, ArfId, ArfFormat, Localities, Groups, Synonyms, Points, DatabaseName);
}

void PafVersionFile::ReadVersionFile(const std::string& directory) {
    Clear();
    const std::string path = IncludeTrailingPathDelimiter(directory) + "PAF.ver";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        status = ERR_ARF_VERSION_OPEN;
        return;
    }
    struct NumericKey {
        const char* name;
        int* value;
    };
    int checkSum = 0;
    // Each entry points at the variable it fills, so a repeated key overwrites the earlier value:
    // "Groups=9" followed by "Groups=5" leaves 5.
    const NumericKey keys[] = {{"Localities", &Localities}, {"Groups", &Groups},       {"Synonyms", &Synonyms},
                               {"Points", &Points},         {"ArfId", &ArfId},         {"ArfFormat", &ArfFormat},
                               {"CheckSum", &checkSum}};
    char line[256];
    while (fgets_(line, sizeof line, file)) {
        // Only the first "=" splits the line; a later one belongs to the value, as in
        // "DatabaseName=US Test = One ".
        char* equals = std::strchr(line, '=');
        if (!equals) continue;
        *equals = 0;
        const char* value = equals + 1;
        if (strcasecmp(line, "DatabaseName") == 0) {
            DatabaseName = value;
            continue;
        }
        for (const NumericKey& key : keys)
            if (strcasecmp(line, key.name) == 0) *key.value = DecimalValue(value);
    }
    std::fclose(file);
    // Needs the loop finished, because CheckValue works on the members just read. Those values
    // stay in place even when the status is 6512.
    status = static_cast<unsigned>(checkSum) == CheckValue() ? 0 : ERR_ARF_VERSION_INVALID;
}

int PafVersionFile::WriteVersionFile(const std::string& directory) const {
    const std::string path = IncludeTrailingPathDelimiter(directory) + "PAF.ver";
    // Placed in the target's directory so that the rename can replace the old file in one step,
    // and named with the process id so that two processes do not write to one temporary file.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file) return errno;
    std::fprintf(file,
                 "DatabaseName=%s\nArfId=%d\nArfFormat=%d\nLocalities=%d\nGroups=%d\nSynonyms=%d\nPoints=%d\n"
                 "CheckSum=%u\n",
                 DatabaseName.c_str(), ArfId, ArfFormat, Localities, Groups, Synonyms, Points, CheckValue());
    const bool written = std::ferror(file) == 0;
    // fclose comes first in the condition so that it runs after a failed write as well; it can
    // itself report data that could not be flushed.
    if (std::fclose(file) != 0 || !written) {
        // Taken before remove can change errno. EIO replaces a zero errno, as returning 0 would
        // mean success.
        const int error = errno ? errno : EIO;
        std::remove(temporary.c_str());
        return error;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        return error;
    }
    return 0;
}

std::string PafVersionFile::VersionInfoText() const {
    if (status == 0) return DatabaseName.empty() ? "PAF" : DatabaseName;
    if (status == ERR_ARF_VERSION_OPEN) return "No ARF Version";
    return "Invalid ARF Version File";
}

const char* PafVersionFile::VersionStatusWord() const {
    switch (status) {
        case 0: return "Valid";
        case ERR_ARF_VERSION_OPEN: return "Not Found";
        case ERR_ARF_VERSION_INVALID:
        case ERR_ARF_VERSION_COUNTS: return "Invalid";
        default: return "ARF Not Open";
    }
}
