// Lmg2Txt: converts one log into L1, PS, SYS and Basic text files.
#include "Lmg2TxtProgram.h"
#include "PsTextWriter.h"

int main(int argc, char** argv) {
    return RunLmg2Txt(argc, argv, ConverterHooks());
}
