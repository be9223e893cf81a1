#pragma once

// The record encoders of the builder: each turns a record part into the bytes
// of its compressed layout, exactly as the AU/NZ decoders read them. A value
// that the layout cannot hold is reported in the message text, one sentence
// ending in ". " per problem, followed by the record in comma-delimited form;
// the record is still encoded in full. Every encoder returns true exactly when
// the message text is not empty.
//
// Code bytes are positions in the lists of gCodeRecs. Records are checked
// against the sizes their readers take; a name that would not fit is cut.

#include <string>

#include "builder/frame/ArfRecords.h"

// Room every encoder may use in its output buffer.
inline constexpr int kEncoderBufferSize = 512;

// Reader limits of the compressed records (the variable part of a point in
// Point.cdb; the others with the bytes of the next record that are read with them).
inline constexpr int kMaxPointVariablePart = 116;
inline constexpr int kMaxLocalityRecord = 57 - 3;
inline constexpr int kMaxGroupRecordWithTail = 85;
inline constexpr int kMaxSynonymRecord = 52;
inline constexpr int kMaxAlternRecord = 65;
inline constexpr int kMaxGnafPointRecord = 255;

// The text with the top bit set on its last byte (0x80 alone when empty). A
// byte of 128 or more is written as a blank and, when a message text is
// given, reported under the field's name.
unsigned char* CopyNegTerm(unsigned char* destination, const char* text, std::string* message = nullptr,
                           const char* field = nullptr);
// One code byte: the position of the text in the list (0 when unknown, or
// when the position is at or above the limit).
void CopyCode(unsigned char*& cursor, int section, const char* text, const char* kind, std::string& message,
              int limit = 256);
// The text in the built-in text code, alphabet 0; a text that needed escapes
// is appended to "tmp/NotWellCompressed.txt".
unsigned char* CopyHuffman(unsigned char* destination, const char* text);
// Whether degrees fit a record's coordinate: ten-millionths in four signed bytes.
bool LatLongFits(double degrees);
// One coordinate: the value times 10^7 truncated, 4 bytes big-endian; one
// that does not fit (or is no number) is written as 0, no coordinate.
void CopyLatLong(unsigned char*& cursor, double value);
// The 1-based position of the first entry equal to the text, 0 when none. A
// list ends at its first empty entry.
int FindNameInList(const char* const* list, const char* text);
int FindNameInList(const CodeRecs& codes, int section, const char* text);

// The point of Point.cdb: 7 fixed bytes and, when needed, a variable part at
// variableOut (its length in variableLength, 0 when the fixed part holds the
// point). Without a fixed output the 4 head bytes and the variable part are
// written at variableOut, always in the general form, and the length counts
// the head bytes.
bool CompressPointRecFixed(const PointRec& point, unsigned char* variableOut, int& variableLength,
                           std::string& message, unsigned char* fixedOut, unsigned variableOffset);
// A point of the G-NAF point file.
bool CompressPointRecVariable(const PointRec& point, unsigned char* out, int& length, std::string& message);
bool CompressGroupRec(const GroupRec& group, unsigned char* out, int width, int& length, std::string& message);
bool CompressLocalityRec(const LocalityRec& locality, unsigned char* out, int& length, int width, bool nzLayout,
                         std::string& message);
bool CompressLocalityRecNz(const LocalityRec& locality, unsigned char* out, int& length, int width,
                           std::string& message);
bool CompressSynonymRec(const SynonymRec& synonym, unsigned char* out, int& length, int width,
                        std::string& message);
bool CompressAlternStreetRec(const AlternStreetRec& altern, unsigned char* out, int& length, std::string& message);
