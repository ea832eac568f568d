#pragma once
// A list of recently used files kept in the registry profile ("profile.ini"
// of the program folder), newest first. Each entry is a key of the list's
// section whose name is the entry format ("Log%d", "Workspace%d", "DB%d")
// with the entry's number, counted from 1. The program keeps three such
// lists in the section "Recent File List": logs (4 entries), workspaces (4)
// and databases (1).
//
// The list behaves as the framework's recent-file list, in these Linux forms:
// - Add qualifies the path as the framework does (made absolute against the
//   working directory and lexically normalised; symbolic links are left as
//   they are) and moves an entry already in the list to the front. Entries
//   are compared case-sensitively, as the file system compares names (the
//   framework ignores case on its platform).
// - An entry's folder is its text up to and including its last '/'; the
//   whole text when that '/' is its first character or it has none.
// - Display names: an entry inside the current directory is shown relative
//   to it; a name longer than the display length (30 characters) keeps its
//   first folder and as many trailing folders as fit around "/...", e.g.
//   "/home/.../deep/capture.lmg"; when not even the first folder, "/..." and
//   the file name fit, the file name alone (or nothing, unless at least the
//   name is asked for). Lengths count characters (UTF-8 code points).
// - WriteList makes the profile mirror the list: every entry is written under
//   its number, and keys of the list's format without an entry (empty slots,
//   numbers beyond the list) are removed, so a list that shrank leaves no
//   stale entries behind. Keys of the other lists sharing the section stay.
// A later window layer applies MenuItems to the recent-files menu.
#include <string>
#include <vector>

// One item of the recent-files menu: the command and its text.
struct RecentMenuItem {
    int commandId = 0;
    std::string text;
    bool operator==(const RecentMenuItem&) const = default;
};

class CTwoRecentFileList {
public:
    static constexpr const char* kSection = "Recent File List";
    static constexpr int kDefaultDisplayLength = 30;

    // start: menu items are numbered from start + 1. entryFormat holds one
    // "%d". profilePath empty: the program's profile (ProfilePath()).
    // Throws std::invalid_argument for a format without exactly one "%d" or a
    // size below 1.
    CTwoRecentFileList(int start, std::string section, const std::string& entryFormat, int size,
                       int maxDisplayLength = kDefaultDisplayLength, std::string profilePath = {});

    // Entries the list can hold.
    int GetSize() const { return static_cast<int>(names_.size()); }
    // Entry index (empty when none); index must lie in [0, GetSize()).
    const std::string& operator[](int index) const { return names_.at(static_cast<size_t>(index)); }
    // The profile key of entry index ("Log1" for index 0).
    std::string EntryName(int index) const;

    // Puts the qualified path first; an empty path is ignored.
    void Add(const std::string& path);
    // Removes entry index; the later ones move up.
    void Remove(int index);
    // Reads every entry from the profile (missing keys give empty entries).
    void ReadList();
    // Writes the list to the profile (see above); false when the profile
    // cannot be written.
    bool WriteList() const;

    // The folder of entry 0; empty when nothing is recorded.
    std::string GetRecentFolder() const;
    // The folder of the newest entry whose folder differs from folder;
    // folder itself when there is none.
    std::string GetRecentFolderOtherThan(const std::string& folder) const;

    // The menu name of entry index; false when the entry is empty.
    // currentDir: the working directory (with or without a trailing '/');
    // empty shows every entry in full before abbreviation.
    bool GetDisplayName(std::string& name, int index, const std::string& currentDir,
                        bool atLeastName = true) const;
    // The items the recent-files menu shows, from command firstCommandId on:
    // "&<n> " with n = (start + i + 1) mod 10, then the display name with
    // every '&' doubled; up to the first empty entry.
    std::vector<RecentMenuItem> MenuItems(int firstCommandId, const std::string& currentDir) const;

    // The folder rule above.
    static std::string FolderOf(const std::string& entry);
    // The abbreviation rule above.
    static std::string AbbreviateName(const std::string& path, int maxLength, bool atLeastName);
    // Every '&' doubled (a menu shows "&&" as one ampersand).
    static std::string DoubleAmpersands(const std::string& text);

private:
    // The entry number of a profile key of this list's format, else 0.
    int EntryNumber(const std::string& key) const;
    std::string Profile() const;

    int start_;
    std::string section_;
    std::string prefix_; // the entry format before "%d"
    std::string suffix_; // and after it
    int maxDisplayLength_;
    std::string profilePath_;
    std::vector<std::string> names_;
};
