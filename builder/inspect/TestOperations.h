#pragma once

// The operations of the Test and Other Utilities menus over the ARF in the
// current directory: point scans, exports, street and locality walks, CRC
// validation, sealing, street-name lists and statistics. Findings go to
// standard output, prompts and progress to standard error; each returns 0 or
// the code of the step that failed.

#include <functional>
#include <string>

#include "builder/frame/ArfRecords.h"

// Reads every point of the set (Point.cdb, else GnafPoint) in record order,
// each handed to take with its number: 0 or the code that stopped the scan;
// count, when given, receives the number of points.
int ScanPoints(const std::function<void(long n, const PointRec& point)>& take, long* count = nullptr);

// Point scans.
int FindBuildingsWithPostalNumber();
int FindRangesWithSuffix();
int FindAlphaFirstUnitOrLevel();
int FindPrimaryPointFlags();
int FindPhantomPrimaryPoints();
int FindOddLevelTypes();
int CountPrimaryAndSecondaryPoints();
int FindRepeatedUnitNumbers();

// Exports of point parts.
int ExportBuildingNames();
int ListHousePrefixesAndSuffixes();
// The 17 point fields as one CSV line; a field holding a comma or a quote is
// quoted, its quotes doubled.
std::string PointCsvLine(const PointRec& point);

// Street and locality walks.
int CheckRangeAddressOrder();
int FindDeletedRecords();
int FindDuplicatePoints();
int FindSecondaryWithoutPrimary();
int FindRepeatedStreetNames();
bool SamePointDetails(const PointRec& a, const PointRec& b);

// Checksums: the set against the CRC-32 lines of its PAF.ver; files by name or pattern.
void ValidateArfCrcs();
// The outcome of the check of a version file's text, for ValidateArfCrcs and its tests.
int ValidateArfCrcText(const std::string& versionText);
int PrintFileCrc(const char* name);
int CalculateFileCrcs();

// Sealing: a password typed without echo, grammar files.
void EncryptPassword();
int EncryptGrammarFile();
int DecryptGrammarFile();
// Unseals the file of the path into its free "_Decrypted" name.
int DecryptGrammarFileAt(const std::string& path);
// The free name "<stem><ending>[N]<extension>" (N empty or 1 to 99); empty
// when all 100 exist.
std::string FreeSealedName(const std::string& path, const char* ending);
std::string DateTimeText(long long time);

// Street names and code lists.
int ListStreetTypesPerStreetName();
int ExportStreetNames();
int PrintArfAbbreviations();
int DumpTinFile();

// Statistics.
int ReportLongestRecord(const char* name);
int FindLongestRecords();
int FindBiggestLocalitiesAndGroups();
int FindFieldMaxima();

// The menus (main-menu items 2 and 12): 0 when the operator leaves them.
int TestArfMenu(const char* rawDirectory = nullptr);
int OtherUtilitiesMenu(const char* rawDirectory = nullptr);
