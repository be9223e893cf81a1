#pragma once

// The exports of the utilities library libsarvo. Each takes a buffer that
// holds the request and receives the answer, and the buffer's size: answers
// are cut to size - 1 characters and terminated, nothing is written at or
// beyond position size. The result is 0 or a code.

extern "C" {
// Optionally "Level=<n>;", then an e-mail address: status digit, TAB, detail. Always 0.
int qzuValidateEmail(char* buffer, int size);
// Lookup lists: open ("File=<path>" and/or "Name=<name>"), search
// ("<handle>\t<value>[\tInsertOnNotFound]") and close ("<handle>[\tFile=<path>]").
int qzuOpenList(char* buffer, int size);
int qzuSearchList(char* buffer, int size);
int qzuCloseList(char* buffer, int size);
// The polygon of ESRI shape files that holds a point ("Name=value;" pairs).
int qzuPointInShape(char* buffer, int size);
// Boundary counts over a reference file through the address-file library.
int qzuCountBoundaries(char* buffer, int size);
// A stable sort of a delimited file by columns, in place ("File=...;Delimiter=...;Order=...").
int qzuSortFile(char* buffer, int size);
}
