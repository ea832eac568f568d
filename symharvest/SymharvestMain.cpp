// Symharvest: unpacks a memory-dump container into one file per memory region
// and checks its load version against an ELF image of the target.
#include <iostream>

#include "SymharvestApp.h"

int main(int argc, char** argv) {
    CSymharvestApp app;
    return app.Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
