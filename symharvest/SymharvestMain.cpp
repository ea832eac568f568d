// Symharvest: unpacks a memory-dump container into one file per memory region
// and checks its load version against an ELF image of the target. Without a
// dump on the command line it opens the dialog "Extract Memory Dump File";
// with one it runs as a batch extractor that needs no display.
#include <iostream>

#include "CSymharvestDlg.h"
#include "ProgramVersion.h"
#include "SymharvestApp.h"

int main(int argc, char** argv) {
    if (const StandardOption asked = FindStandardOption(argc, argv); asked != StandardOption::None)
        return AnswerStandardOption(asked, "symharvest", CSymharvestApp::Usage());
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return RunSymharvestDialog(argc, argv, std::string());
    if (args.size() == 2 && args[0] == "--screenshot")
        return RunSymharvestDialog(argc, argv, args[1]);
    CSymharvestApp app;
    return app.Run(args, std::cout, std::cerr);
}
