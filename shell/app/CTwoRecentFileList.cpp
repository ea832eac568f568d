/*
 * Keeps a fixed number of file paths, newest first, and converts them between memory, profile keys
 * and menu text. The constructor splits the entry format into prefix_ and suffix_, from which
 * EntryName builds keys and EntryNumber recognises them. Add, Remove and ReadList change only
 * names_; nothing reaches the profile until WriteList is called. The slot count never changes
 * after construction, and an empty string marks a free slot. For the menu, MenuItems passes each
 * entry through GetDisplayName, which shortens it with AbbreviateName.
 */
#include "CTwoRecentFileList.h"

#include <filesystem>
#include <stdexcept>

#include "IniFile.h"
#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// Characters of UTF-8 text (bytes that do not continue a sequence).
size_t CharCount(const std::string& text, size_t from = 0) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once. A nonzero start should lie on a character boundary, as the slash positions passed here
    // do.
    size_t n = 0;
    for (size_t i = from; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++n;
    return n;
}

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& part) {
    // Position at must not exceed the text's size, or the unsigned subtraction wraps; EntryNumber
    // checks the key's length first for this reason.
    return text.size() - at >= part.size() && EqualsNoCase(text.substr(at, part.size()), part);
}

// The path as the framework qualifies it: absolute, lexically normal.
std::string QualifyPath(const std::string& path) {
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        const fs::path cwd = fs::current_path(ec);
        if (!ec)
            p = cwd / p;
    }
    // Works on the text alone: "/a/b/../c.lmg" becomes "/a/c.lmg" without a look at the disk. If
    // the working directory cannot be read, the path stays relative.
    return p.lexically_normal().string();
}

} // namespace

CTwoRecentFileList::CTwoRecentFileList(int start, std::string section, const std::string& entryFormat,
                                       int size, int maxDisplayLength, std::string profilePath)
    : start_(start), section_(std::move(section)), maxDisplayLength_(maxDisplayLength),
      profilePath_(std::move(profilePath)) {
    const size_t at = entryFormat.find("%d");
    // The first '%' must be the one of "%d" and none may follow it: "%%d" and "%d-%d" are both
    // refused.
    if (at == std::string::npos || entryFormat.find('%', at + 2) != std::string::npos ||
        entryFormat.find('%') != at)
        throw std::invalid_argument("recent-file entry format needs exactly one %d: \"" + entryFormat + "\"");
    // At least one slot must exist because Add and GetRecentFolder use names_[0] unchecked.
    if (size < 1)
        throw std::invalid_argument("recent-file list size must be at least 1");
    prefix_ = entryFormat.substr(0, at);
    suffix_ = entryFormat.substr(at + 2);
    names_.resize(static_cast<size_t>(size));
}

std::string CTwoRecentFileList::EntryName(int index) const {
    return prefix_ + std::to_string(index + 1) + suffix_;
}

int CTwoRecentFileList::EntryNumber(const std::string& key) const {
    // Being strictly longer than prefix and suffix together guarantees at least one character
    // between them, so digits[0] exists. Letter case is ignored: for "Log%d", the key "log2" gives
    // 2.
    if (key.size() <= prefix_.size() + suffix_.size() || !StartsWithNoCase(key, 0, prefix_) ||
        !StartsWithNoCase(key, key.size() - suffix_.size(), suffix_))
        return 0;
    const std::string digits = key.substr(prefix_.size(), key.size() - prefix_.size() - suffix_.size());
    // Only the form EntryName writes: decimal without leading zeros.
    if (digits.size() > 9 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    // Nine digits at most, so the number fits an int and stoi cannot throw.
    return std::stoi(digits);
}

std::string CTwoRecentFileList::Profile() const {
    return profilePath_.empty() ? ProfilePath() : profilePath_;
}

void CTwoRecentFileList::Add(const std::string& path) {
    if (path.empty())
        return;
    const std::string full = QualifyPath(path);
    // An entry already listed moves to the front; otherwise the oldest drops out.
    size_t i = 0;
    // The last slot is not compared: i ends on the match or on the slot to be overwritten. With A,
    // B, C, D, adding C stops at 2 and gives C, A, B, D; adding E stops at 3 and gives E, A, B, C.
    while (i + 1 < names_.size() && names_[i] != full)
        ++i;
    for (; i > 0; --i)
        names_[i] = std::move(names_[i - 1]);
    names_[0] = full;
}

void CTwoRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize())
        return;
    names_.erase(names_.begin() + index);
    // The new empty slot at the end restores the fixed size.
    names_.emplace_back();
}

void CTwoRecentFileList::ReadList() {
    const IniFile ini = IniFile::Load(Profile());
    for (int i = 0; i < GetSize(); ++i)
        names_[static_cast<size_t>(i)] = ini.GetString(section_, EntryName(i), "");
}

bool CTwoRecentFileList::WriteList() const {
    const std::string path = Profile();
    // The existing profile is loaded first so that its other sections and keys survive the save.
    IniFile ini = IniFile::Load(path);
    std::string value;
    for (int i = 0; i < GetSize(); ++i) {
        const std::string key = EntryName(i);
        const std::string& name = names_[static_cast<size_t>(i)];
        if (!name.empty()) {
            ini.Set(section_, key, name);
            continue;
        }
        while (ini.Find(section_, key, &value)) // duplicates too
            ini.RemoveKey(section_, key);
    }
    // Keys of this format numbered beyond the list (written by a longer list).
    for (bool removed = true; removed;) {
        removed = false;
        // Passes repeat until one removes nothing. For a "Log%d" list of 4, "Log5" goes, "Log4"
        // stays, and "DB9" stays because EntryNumber gives 0 for it.
        for (const auto& [key, unused] : ini.Section(section_)) {
            if (EntryNumber(key) > GetSize()) {
                ini.RemoveKey(section_, key);
                removed = true;
            }
        }
    }
    return ini.Save(path);
}

std::string CTwoRecentFileList::FolderOf(const std::string& entry) {
    const size_t slash = entry.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return entry;
    return entry.substr(0, slash + 1);
}

std::string CTwoRecentFileList::GetRecentFolder() const {
    return names_[0].empty() ? std::string() : FolderOf(names_[0]);
}

std::string CTwoRecentFileList::GetRecentFolderOtherThan(const std::string& folder) const {
    for (const std::string& name : names_) {
        if (name.empty())
            continue;
        std::string own = FolderOf(name);
        // The comparison is by exact text, so folder needs the form FolderOf returns: "/home/a"
        // without its final '/' differs from "/home/a/".
        if (own != folder)
            return own;
    }
    return folder;
}

std::string CTwoRecentFileList::AbbreviateName(const std::string& path, int maxLength, bool atLeastName) {
    // A negative length means no limit. An empty path also returns here, so path[0] can be read
    // further down.
    if (maxLength < 0 || CharCount(path) <= static_cast<size_t>(maxLength))
        return path;
    const size_t max = static_cast<size_t>(maxLength);
    const size_t lastSlash = path.rfind('/');
    const std::string name = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    if (CharCount(name) > max)
        return atLeastName ? name : std::string();
    // The first folder ("/home" of "/home/user/x.lmg", "logs" of "logs/a/x.lmg")
    // stays; it ends where the text "/..." goes.
    const size_t headEnd = path.find('/', path[0] == '/' ? 1 : 0);
    // With a single folder, as in "/home/x.lmg", headEnd is the last slash and there is no folder
    // to drop.
    if (headEnd == std::string::npos || headEnd >= lastSlash)
        return name;
    static constexpr size_t kEllipsis = 4; // "/..."
    const size_t head = CharCount(path.substr(0, headEnd));
    // This is the shortest form with an ellipsis; once it fits, the loop below must stop at the
    // last slash at the latest.
    if (head + kEllipsis + CharCount(path, lastSlash) > max)
        return name;
    // Drop folders after the first until the rest (from a '/') fits.
    size_t cut = path.find('/', headEnd + 1);
    while (head + kEllipsis + CharCount(path, cut) > max)
        cut = path.find('/', cut + 1);
    return path.substr(0, headEnd) + "/..." + path.substr(cut);
}

std::string CTwoRecentFileList::DoubleAmpersands(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

bool CTwoRecentFileList::GetDisplayName(std::string& name, int index, const std::string& currentDir,
                                        bool atLeastName) const {
    if (index < 0 || index >= GetSize() || names_[static_cast<size_t>(index)].empty())
        return false;
    const std::string& entry = names_[static_cast<size_t>(index)];
    std::string dir = currentDir;
    // The closing '/' keeps "/home/a" from matching "/home/ab/x.lmg".
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string shown = entry;
    if (!dir.empty() && entry.size() > dir.size() && entry.compare(0, dir.size(), dir) == 0)
        shown = entry.substr(dir.size());
    name = AbbreviateName(shown, maxDisplayLength_, atLeastName);
    return true;
}

std::vector<RecentMenuItem> CTwoRecentFileList::MenuItems(int firstCommandId,
                                                          const std::string& currentDir) const {
    std::vector<RecentMenuItem> items;
    std::string name;
    // Stopping at the first empty slot, rather than skipping it, keeps command ids contiguous, and
    // id minus firstCommandId is the entry's index.
    for (int i = 0; i < GetSize() && GetDisplayName(name, i, currentDir, true); ++i) {
        RecentMenuItem item;
        item.commandId = firstCommandId + i;
        // Only the last digit is shown: with start_ 0 the tenth entry reads "&0 ". This '&' marks
        // the access key, so only the name after it is doubled.
        item.text = std::string(1, '&').append(std::to_string((start_ + i + 1) % 10)).append(1, ' ');
        item.text += DoubleAmpersands(name);
        items.push_back(std::move(item));
    }
    return items;
}
