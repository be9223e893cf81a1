/*
 * Passes the command line to TormicMain and returns its exit code.
 */
#include "console/Tormic.h"

int main(int argc, char** argv) {
    return TormicMain(argc, argv);
}
