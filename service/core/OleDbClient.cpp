// The database client stub: no provider exists on this platform.

#include "service/core/OleDbClient.h"

// Zero is the success answer, so a caller that checks it carries on without a provider.
int OleDbClientInitialise() {
    return 0;
}

void OleDbClientUninitialise() {}

int OleDbEnumerateProviders(std::vector<std::wstring>& names, std::vector<std::wstring>& descriptions,
                            std::string& error) {
    // Whatever the caller's lists held before is removed, so that old entries can't pass for
    // providers.
    names.clear();
    descriptions.clear();
    error.clear();
    return 0;
}

// No argument is read and no member is set, so the answer is the same on a first and on a repeated
// call.
int OleDbClient::Open(const std::wstring&, const std::wstring&, int, bool) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::Execute(const std::wstring&, long*, OleDbStringList*, std::vector<OleDbColumnInfo>*, bool, bool) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
// The outputs stay as the caller passed them, error included, so the return code must be checked
// before they are read.
int OleDbClient::ReadRecord(OleDbStringList*, OleDbStringList*, OleDbWStringList*, std::string&) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::ReadRecord(OleDbStringList&, std::string&) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::ReadRecord(OleDbWStringList&, std::string&) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::ReadFieldNames(OleDbStringList&, std::string&) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::CloseRowset() {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::CloseDataSource() {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::GetTableNames(OleDbWStringList&) {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::FieldCount(int& count) {
    // With no row set there are zero columns, and a loop up to count does nothing.
    count = 0;
    return 0;
}
int OleDbClient::BeginTransaction() {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::CommitTransaction() {
    return ERR_OLEDB_NOT_SUPPORTED;
}
int OleDbClient::RollbackTransaction() {
    return ERR_OLEDB_NOT_SUPPORTED;
}
