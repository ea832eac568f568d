#pragma once
// The program's own Tcl commands: 132 object commands registered on each new
// interpreter of the Tcl thread, in a fixed order. A command whose family is
// not built yet answers TCL_ERROR with "<name>: not built yet".
#include <string>
#include <vector>

struct Tcl_Interp;

// The 132 names in registration order.
const std::vector<std::string>& TclCommandNames();
// Registers every command on the interpreter (the Tcl thread's, once per
// interpreter); resets the source depth of the thread.
void RegisterTclCommands(Tcl_Interp* interp);
