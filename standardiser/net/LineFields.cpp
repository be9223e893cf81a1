/*
 * Cuts a line into fields in place, the wider splitters passing what one cut leaves on to the
 * next.
 */
#include "standardiser/net/LineFields.h"

#include <cstring>

void SplitAtTab(char* line, char*& rest) {
    char* tab = std::strchr(line, '\t');
    if (tab) {
        *tab = 0;
        rest = tab + 1;
    } else {
        rest = line + std::strlen(line);
    }
}

void SplitAtTab2(char* line, char*& second, char*& rest) {
    SplitAtTab(line, second);
    SplitAtTab(second, rest);
}

void SplitAtTab3(char* line, char*& second, char*& third, char*& rest) {
    SplitAtTab(line, second);
    SplitAtTab(second, third);
    // For "a\tb\tc\td\te" rest is "d\te": TABs after the third stay in it.
    SplitAtTab(third, rest);
}
