#include "soa/Mervish.h"

int main(int argc, char** argv) {
    return MervishMain(argc, argv);
}
