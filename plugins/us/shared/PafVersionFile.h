#pragma once

// The version file "PAF.ver" of a United States or United Kingdom
// reference-file set: lines of a key, "=" and a value giving the record
// counts the databases must have, the data set's identifier, format and name,
// and a check value that proves the file comes from this system's builders.
//
// The check value (CheckSum) is the low 24 bits of HMAC-SHA-1 over the text
// "ArfId|ArfFormat|Localities|Groups|Synonyms|Points|DatabaseName" of the
// file's values (numbers in decimal), keyed by the setting
// ARF/<country>/CheckSumKey (default "corvane-arf-1"). Builders and readers
// compute it with ArfCheckSum.

#include <string>

// The key of a country's check values ("US" or "UK").
std::string ArfCheckSumKey(const std::string& country);
// The check value of the values under the country's key.
unsigned ArfCheckSum(const std::string& country, int arfId, int arfFormat, int localities, int groups,
                     int synonyms, int points, const std::string& databaseName);

class PafVersionFile {
  public:
    // The country whose check-value key applies ("US" or "UK").
    explicit PafVersionFile(const std::string& country = "US") : Country(country) { Clear(); }

    // Every number and the status to 0, the database name to empty.
    void Clear();
    // Reads directory + "PAF.ver" (a "/" is added to a directory without one;
    // an empty directory is the working directory). The outcome is the status:
    // 0, 6511 when the file cannot be opened, 6512 when its CheckSum is not
    // the check value of its values.
    void ReadVersionFile(const std::string& directory);
    // Writes directory/PAF.ver with these values and their check value,
    // under a temporary name renamed over the old file: 0 or errno.
    int WriteVersionFile(const std::string& directory) const;
    // The check value of the values held.
    unsigned CheckValue() const;

    // "PafVersionInfo": the database name ("PAF" when empty) when the status is
    // 0; "No ARF Version" for 6511; "Invalid ARF Version File" otherwise.
    std::string VersionInfoText() const;
    // "PafVersionStatus": "Valid", "Not Found", "Invalid" or "ARF Not Open".
    const char* VersionStatusWord() const;

    std::string Country;
    int status = 0;
    int ArfId = 0;
    int ArfFormat = 0;
    int Localities = 0;
    int Groups = 0;
    int Synonyms = 0;
    int Points = 0;
    std::string DatabaseName;
};
