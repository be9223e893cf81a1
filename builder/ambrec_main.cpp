// ambrec: the reference-file builder.

#include "builder/frame/Ambrec.h"

int main(int argc, char** argv) { return AmbrecMain(argc, argv); }
