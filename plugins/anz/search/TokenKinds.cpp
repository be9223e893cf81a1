// Groups of the token kinds.

#include "plugins/anz/search/TokenKinds.h"

int AnzGroupOfKind(int kind) {
    // Kinds 1-30 in order; kinds 17 and 20 are not used.
    static const int kGroups[31] = {0,  1,  2,  3,  3,  3,  6,  5,  5,  4,  4,  4,  7,  7,  8, 9,
                                    10, 0,  11, 12, 0, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21};
    return kind >= 1 && kind <= 30 ? kGroups[kind] : 0;
}
