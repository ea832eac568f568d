/*
 * Hands the command line to RunLmgcap, whose result becomes the exit code.
 */
#include "LmgcapProgram.h"

int main(int argc, char** argv) {
    return lmgcap::RunLmgcap(argc, argv);
}
