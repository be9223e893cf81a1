// ambrec: the reference-file builder. The program wires the formatters' menus
// and command-line jobs into the frame's main menu and command line.

#include "builder/frame/Ambrec.h"
#include "builder/paf/FormatPafDriver.h"

int main(int argc, char** argv) {
    RegisterMenuJob(3, FormatPafMenu);
    return AmbrecMain(argc, argv);
}
