#pragma once

// New Zealand word rules of the validator: the regions and their towns, lobby
// (post shop) names and their word replacements, and the outlet words that
// may follow a lobby name.

#include <string>
#include <string_view>

// One row of a word-replacement table: a whole word and its replacement.
struct WordReplacement {
    const char* word;
    const char* replacement;
};

// The lobby word replacements (NTH NORTH, STH SOUTH, MT MOUNT, PT POINT,
// RD ROAD, STREET ST, SAINT ST), ended by a row of nulls.
extern const WordReplacement kLobbyWordReplacements[];

// True when town is listed for the region that region names (a key of the
// region table: AUCKLAND, GISBORNE, EAST CAPE, ...); false for any other text.
bool IsTownInRegion(const char* town, const char* region);
// True when the name is one of the New Zealand region names.
bool IsNzRegionName(const char* name);

// For every row in order, replaces the first occurrence of the row's word that
// stands as a whole word; with firstOnly the first replacement ends the call.
// True when anything was replaced.
bool ReplaceWords(std::string& text, const WordReplacement* table, bool firstOnly);

// Cuts a trailing outlet word (POSTSHOP, POST CENTRE, PDC, ...) and the blank
// before it; true when cut.
bool DropOutletWord(std::string& text);

// Whether two lobby or locality names are nearly the same, also after the
// lobby word replacements, or one is the other's beginning followed by
// " CENTRAL"; with dropOutletWord also after an outlet word is cut from a.
// exact tells whether they were equal.
bool LobbyNamesMatch(const char* a, const char* b, bool& exact, bool dropOutletWord);

// The typed New Zealand address as the NZ address grammar reads it: line
// breaks and TABs one TAB between lines, runs of blanks one blank, none at
// the ends; phone numbers, e-mail and web addresses left out
// (common/text/AddressShapes); a word of letters glued to a postcode split
// (WARKWORTH0984). What a long text holds past the address stays for the
// grammar to keep.
std::string NzReadableLine(std::string_view typed);

// The typed text with the characters of other keyboards made plain
// (FoldKeyboardMarks) and a backquote as an apostrophe (O`CONNELL).
std::string NzPlainCharacters(std::string_view typed);

// A readable line (NzReadableLine) whose place comes first (PARNELL,
// AUCKLAND 1052, 54 ALBERT ST): the part with the house (the first that
// begins with a digit) moved before the parts ahead of it, which hold no
// number but a postcode at their end or an RD number (RD 2, Rd 2, R.D. 2,
// RD2). A tilde, hyphens between blanks and a hyphen glued between a
// postcode and the house part them. Empty where the line is no such line.
std::string NzPlaceFirstMoved(std::string_view line);

// A readable line mended as a second reading takes it: a house number glued
// to the word after it split (54ALBERT), a street's type glued to its name
// split (RATALANE, RATACL.), MT before a word as MOUNT, a word
// typed twice in a row once (also with one copy slipped: KIGN KING RD,
// CAMBRIGDE, CAMBRIDGE 3496), a
// postcode typed before the place's words moved to the end (given in
// movedPostcode, empty for none), and the place typed first moved after the
// street (NzPlaceFirstMoved). The line itself where nothing is mended.
std::string NzMendedLine(std::string_view line, std::string* movedPostcode = nullptr);

// A short street type glued without its full stop to the last letters of
// a word of the street after the house number (SYMONDSST, KINGRD,
// O'CONNELLRD): the line with the type apart, and the name's word and the
// type as split. Empty where the street part holds no such word with three
// letters or more before the type.
struct NzTypeApart {
    std::string line, word, type;
};
NzTypeApart NzShortTypeApart(std::string_view line);
