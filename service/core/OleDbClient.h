#pragma once

// The database client through which the system would read records from a
// database provider. No provider exists on this platform: every operation that
// would reach a database answers ERR_OLEDB_NOT_SUPPORTED (without a text), and
// setting the client up or listing providers succeeds with nothing to offer,
// so callers take their ordinary error paths.

#include <string>
#include <vector>

inline constexpr int ERR_OLEDB_NOT_SUPPORTED = 3073;

int OleDbClientInitialise();
void OleDbClientUninitialise();
// Empties all three outputs; 0.
int OleDbEnumerateProviders(std::vector<std::wstring>& names, std::vector<std::wstring>& descriptions,
                            std::string& error);

// A column of a row set.
struct OleDbColumnInfo {
    std::wstring name;
    int type = 0;
    int size = 0;
};
typedef std::vector<int> OleDbIntList;
typedef std::vector<std::string> OleDbStringList;
typedef std::vector<std::wstring> OleDbWStringList;

class OleDbClient {
  public:
    OleDbClient() = default;
    ~OleDbClient() = default;
    OleDbClient(const OleDbClient&) = delete;
    OleDbClient& operator=(const OleDbClient&) = delete;

    int Open(const std::wstring& connection, const std::wstring& dataLinkFile, int timeout, bool prompt);
    int Execute(const std::wstring& query, long* rowsAffected, OleDbStringList* fieldNames,
                std::vector<OleDbColumnInfo>* columns, bool readOnly, bool scrollable);
    int ReadRecord(OleDbStringList* fieldNames, OleDbStringList* values, OleDbWStringList* wideValues,
                   std::string& error);
    int ReadRecord(OleDbStringList& values, std::string& error);
    int ReadRecord(OleDbWStringList& values, std::string& error);
    int ReadFieldNames(OleDbStringList& names, std::string& error);
    int CloseRowset();
    int CloseDataSource();
    int GetTableNames(OleDbWStringList& names);
    int FieldCount(int& count);
    int BeginTransaction();
    int CommitTransaction();
    int RollbackTransaction();

  private:
    std::wstring connectionString;
};
