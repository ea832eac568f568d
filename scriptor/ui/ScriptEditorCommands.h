#pragma once
// The command ids the Tcl window handles (the main program's menus carry
// the same ids) and the menus the window shows: its own menu bar and the
// script page's context menu. Plain data, no Qt.
#include <vector>

inline constexpr int kScriptCmdNew = 40021;          // "&New Tcl"
inline constexpr int kScriptCmdOpen = 40015;         // "Open &Tcl..."
inline constexpr int kScriptCmdClose = 40034;        // "C&lose Tcl"
inline constexpr int kScriptCmdSave = 40032;         // "&Save Tcl"
inline constexpr int kScriptCmdSaveAs = 40033;       // "Save As Tcl..."
inline constexpr int kScriptCmdRun = 32782;          // "Run the Script"
inline constexpr int kScriptCmdReset = 32785;        // "Reset TCL Interpreter..."
inline constexpr int kScriptCmdMsgDatabase = 32786;  // "View Msg Database..."
inline constexpr int kScriptCmdGlobals = 32787;      // "Read/Write PS Global Variables..."
inline constexpr int kScriptCmdInject = 32788;       // "Inject a Message..."
inline constexpr int kScriptCmdInsertInst = 40050;   // "Insert MsgInst..."
inline constexpr int kScriptCmdFind = 57636;         // "&Find..."
inline constexpr int kScriptCmdCopy = 57634;
inline constexpr int kScriptCmdPaste = 57637;
inline constexpr int kScriptCmdCut = 57635;
inline constexpr int kScriptCmdUndo = 57643;
inline constexpr int kScriptCmdZoomIn = 2020;
inline constexpr int kScriptCmdZoomOut = 32771;

// One menu entry: id 0 is a separator.
struct ScriptEditorMenuItem {
    int id;
    const char* text;
    bool enabled = true;
};

struct ScriptEditorMenu {
    const char* title;
    std::vector<ScriptEditorMenuItem> items;
};

// The script page's pop-up: the Edit menu, Zoom In and Zoom Out greyed.
inline const std::vector<ScriptEditorMenuItem>& ScriptEditorContextItems() {
    static const std::vector<ScriptEditorMenuItem> items{
        {kScriptCmdUndo, "&Undo\tCtrl+Z"},   {kScriptCmdCut, "Cu&t\tCtrl+X"},
        {kScriptCmdCopy, "&Copy\tCtrl+C"},   {kScriptCmdPaste, "&Paste\tCtrl+V"},
        {0, ""},                             {kScriptCmdFind, "&Find...\tCtrl+F"},
        {kScriptCmdInsertInst, "Insert MsgInst..."},
        {0, ""},                             {kScriptCmdZoomIn, "Zoom &In\tCtrl+'+'", false},
        {kScriptCmdZoomOut, "Zoom O&ut\tCtrl+'-'", false},
    };
    return items;
}

// The Tcl window's own menu bar.
inline const std::vector<ScriptEditorMenu>& ScriptWindowMenus() {
    static const std::vector<ScriptEditorMenu> menus{
        {"&File",
         {{kScriptCmdNew, "&New Tcl"},
          {kScriptCmdOpen, "Open &Tcl..."},
          {kScriptCmdClose, "C&lose Tcl"},
          {0, ""},
          {kScriptCmdSave, "&Save Tcl\tCtrl+S"},
          {kScriptCmdSaveAs, "Save As Tcl..."}}},
        {"&Edit",
         {{kScriptCmdUndo, "&Undo"},
          {kScriptCmdCut, "Cu&t"},
          {kScriptCmdCopy, "&Copy"},
          {kScriptCmdPaste, "&Paste"},
          {0, ""},
          {kScriptCmdFind, "&Find..."},
          {kScriptCmdInsertInst, "Insert MsgInst..."}}},
        {"&Tcl",
         {{kScriptCmdRun, "Run the Script"},
          {kScriptCmdReset, "Reset TCL Interpreter..."},
          {kScriptCmdMsgDatabase, "View Msg Database..."},
          {kScriptCmdGlobals, "Read/Write PS Global Variables..."},
          {kScriptCmdInject, "Inject a Message..."}}},
    };
    return menus;
}
