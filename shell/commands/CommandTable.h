#pragma once
// The main frame's command resources as data: the menu bar, the two
// accelerator tables and the main toolbar's button sequence. Texts are the
// program's own, '&' mnemonics and "\t" key texts included. No window code:
// the Qt side (MainMenus) builds its widgets from these tables.
#include <cstdint>
#include <string>
#include <vector>

// Which menu a menu entry belongs to. The frame resource menu (132) is the
// smaller one; the fuller set adds the items of the further commands the
// frame serves (among them the "&Validation" anchor the run-time menu
// builder needs) in the same places. The program ships the fuller set.
enum class MenuSet : uint8_t { FrameResource, Full };

enum class MenuEntryKind : uint8_t {
    Command,   // one item: id and text
    Separator, // "-"
    Popup,     // a submenu: text and children
    // A popup whose items are a recent-file list filled at run time: text is
    // the popup's, ids id .. id + listSize - 1 are its entries.
    RecentList,
};

struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::Command;
    int id = 0;                      // Command, RecentList (first entry); 0 otherwise
    std::string text;                // Command, Popup, RecentList; empty for separators
    bool rightAligned = false;       // the entry is drawn right-aligned
    int listSize = 0;                // RecentList: number of entries
    std::vector<MenuEntry> children; // Popup
};

// The menu bar of the given set: its top-level entries in order.
const std::vector<MenuEntry>& MainMenuBar(MenuSet set = MenuSet::Full);

// Every id that an item of the menu bar carries (recent-list entries
// included), in menu order, depth first. Repeats would show as duplicates.
std::vector<int> MenuCommandIds(const std::vector<MenuEntry>& entries);

// The entry of the command id in the menu tree, or null.
const MenuEntry* FindMenuCommand(const std::vector<MenuEntry>& entries, int id);

// ------------------------------------------------------------ accelerators
// Keys of the accelerator tables. Letters carry their upper-case character
// code; the other keys are named.
enum class AccelKey : uint16_t {
    A = 'A',
    C = 'C',
    D = 'D',
    F = 'F',
    G = 'G',
    K = 'K',
    O = 'O',
    P = 'P',
    R = 'R',
    S = 'S',
    U = 'U',
    V = 'V',
    X = 'X',
    Z = 'Z',
    NumpadPlus = 0x100, // the numeric keypad's '+'
    NumpadMinus,        // the numeric keypad's '-'
    Backspace,
    Delete,
    Insert,
    Left,
    Right,
    Down,
    F3,
};

enum AccelModifier : uint8_t {
    kAccelNone = 0,
    kAccelCtrl = 1,
    kAccelAlt = 2,
    kAccelShift = 4,
};

struct Accelerator {
    AccelKey key;
    uint8_t modifiers; // AccelModifier bits
    int id;            // command sent
};

// Accelerator table ids.
inline constexpr int kFrameAcceleratorTable = 132;      // the frame's keys
inline constexpr int kCommandBarAcceleratorTable = 128; // the command-bar controls' keys

// The accelerator table of that id (132 or 128); empty for any other id.
const std::vector<Accelerator>& AcceleratorTable(int tableId);

// The text of a key for people: "Ctrl+Alt+F", "Ctrl+Num +", "Shift+F3".
std::string AcceleratorText(const Accelerator& accel);

// ---------------------------------------------------------------- toolbar
// The main toolbar (resource 132) as its button ids in order; 0 is a separator.
const std::vector<int>& MainToolbarButtons();

// A short label for a command: its menu text without mnemonics and key text
// ("Save Log As (Quick)"), else a name of its own for the commands that no
// menu item carries (toolbar and accelerator-only commands); empty when the
// id is unknown.
std::string CommandLabel(int id);

// The text without '&' mnemonics ("&&" stays one '&') and without the key
// text from the first '\t' on.
std::string StripMenuText(const std::string& text);
