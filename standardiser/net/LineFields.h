#pragma once

// Fields of the lines of the socket line protocol: a line is cut in place at
// its TABs. Each splitter writes NULs over the TABs it uses and points at the
// fields that follow; a field whose TAB is missing points at the end of the
// text, so it reads as empty.

// Cuts at the first TAB; rest is the text behind it.
void SplitAtTab(char* line, char*& rest);
// Cuts at the first two TABs.
void SplitAtTab2(char* line, char*& second, char*& rest);
// Cuts at the first three TABs.
void SplitAtTab3(char* line, char*& second, char*& third, char*& rest);
