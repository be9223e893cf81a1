#pragma once
// Function types of the qzso* exports of the outside single-line search
// library libloftus. The service's binding keeps one pointer of each type; the
// stand-in declares its exports with them so that both sides agree.
//
// Every function answers an int code, 0 for success. A data set handle is a
// non-zero int. Sized buffers are written with at most size units, the NUL
// included. Properties are name and value texts in UTF-8.

extern "C" {

using QzsoOpenTextFileProc = int(int* handle, const char* path);
using QzsoOpenTextFileWProc = int(int* handle, const wchar_t* path);
using QzsoOpenDatabaseProc = int(int* handle, const char* connection, const char* table);
using QzsoOpenDatabaseWProc = int(int* handle, const wchar_t* connection, const wchar_t* table);
using QzsoOpenNamedDataProc = int(int* handle, const char* name);
using QzsoOpenNamedDataWProc = int(int* handle, const wchar_t* name);
using QzsoBeginSearchProc = int(int handle, const char* text);
using QzsoBeginSearchWProc = int(int handle, const wchar_t* text);
// An empty record ends the results.
using QzsoGetNextResultProc = int(int handle, char* record, int size, int* score);
using QzsoGetNextResultWProc = int(int handle, wchar_t* record, int size, int* score);
using QzsoCloseProc = int(int handle);
using QzsoGetLastErrorProc = int(int code, char* text, int size);
using QzsoGetPropertyProc = int(int handle, const char* name, char* value, int size);
using QzsoSetPropertyProc = int(int handle, const char* name, const char* value);
// Reloads a named data set from its source; properties "Name=Value" joined by ";".
using QzsoRefreshNamedDataProc = int(const char* name, const char* properties);
using QzsoRefreshNamedDataWProc = int(const wchar_t* name, const wchar_t* properties);

}  // extern "C"
