#pragma once

// The call tables of the three libraries: rows of a line name and the handler
// that runs it. Calls without an id are tested first; then the id is cut off
// the argument text, checked against the connection's set (0 when the
// connection did not open it), and the calls with an id are tested.

#include <cstdlib>
#include <cstring>
#include <set>

#include "socketserver/Connection.h"
#include "standardiser/net/LineFields.h"

template <class L>
struct CallTable {
    struct NoIdRow {
        const char* name;
        void (*run)(Connection& c, L& lib, char* args);
    };
    struct IdRow {
        const char* name;
        void (*run)(Connection& c, L& lib, int id, char* args);
    };

    // Runs the row of the name; recognised is cleared when no row has it.
    template <size_t N1, size_t N2>
    static void Dispatch(Connection& c, L& lib, const char* name, char* args, const NoIdRow (&noId)[N1],
                         const IdRow (&withId)[N2], const std::set<int>& own, bool& recognised) {
        recognised = true;
        for (const NoIdRow& row : noId)
            if (std::strcmp(name, row.name) == 0) return row.run(c, lib, args);
        char* rest;
        SplitAtTab(args, rest);
        int id = Connection::Own(own, std::atoi(args));
        for (const IdRow& row : withId)
            if (std::strcmp(name, row.name) == 0) return row.run(c, lib, id, rest);
        recognised = false;
    }
};
