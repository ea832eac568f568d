/*
 * Holds a settings file as a list of lines, each keeping its raw text beside the name and value
 * parsed from it. Lookups walk the list and note whether the latest header matched, so sections of
 * the same name act as one. Edits work on that list, and saving joins the raw texts again, which
 * is how comments and order survive. The profile functions load the file afresh on each call, and
 * the writing one also changes and saves it under a lock.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

std::string Unquote(const std::string& s) {
    // The length test keeps a lone quote from counting as both ends; quotes that differ, as in
    // "a', stay.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Writes to the same file from several threads are serialised.
std::mutex& WriteLock() {
    static std::mutex m;
    return m;
}
} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, whatever the locale; bytes above 127 must match exactly.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

IniFile::Line IniFile::ParseLine(const std::string& raw) {
    Line line;
    line.raw = raw;
    // Blank lines, comments and lines without '=' stay Other: lookups pass over them, but their
    // raw text is still saved.
    std::string t = Trim(raw);
    if (t.empty() || t[0] == ';')
        return line;
    if (t[0] == '[') {
        // Without a ']' the rest of the line is the name; text after a ']' remains only in raw.
        size_t close = t.find(']');
        line.kind = Line::SectionHead;
        line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    // The first '=' splits, so "a=b=c" gives key a with value b=c.
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return line;
    line.kind = Line::KeyValue;
    line.name = Trim(t.substr(0, eq));
    // Trimming comes before unquoting, so blanks inside the quotes survive.
    line.value = Unquote(Trim(t.substr(eq + 1)));
    return line;
}

IniFile::IniFile(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        lines_.push_back(ParseLine(raw));
        // A final line without a newline ends the loop here; text that ends in a newline adds no
        // empty line after it.
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
}

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return IniFile();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return IniFile(text);
}

bool IniFile::Find(const std::string& section, const std::string& key, std::string* value) const {
    // Starts false, so keys above the first header are never found.
    bool inSection = false;
    for (const Line& l : lines_) {
        if (l.kind == Line::SectionHead)
            inSection = EqualsNoCase(l.name, section);
        else if (inSection && l.kind == Line::KeyValue && EqualsNoCase(l.name, key)) {
            if (value)
                *value = l.value;
            return true;
        }
    }
    return false;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& def) const {
    std::string v;
    return Find(section, key, &v) ? v : def;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int def) const {
    std::string v;
    if (!Find(section, key, &v))
        return def;
    // Leading decimal digits with an optional sign; anything else reads as 0.
    size_t i = 0;
    bool neg = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        neg = v[i++] == '-';
    // The cap stops long digit runs from overflowing. The result then wraps to 32 bits: 4294967295
    // reads as -1, while "12abc" reads as 12. An existing key without leading digits gives 0, not
    // def.
    long long n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        n = n * 10 + (v[i++] - '0');
        if (n > 0xFFFFFFFFll)
            n = 0xFFFFFFFFll;
    }
    return static_cast<int>(static_cast<unsigned>(neg ? -n : n));
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_) {
        if (l.kind != Line::SectionHead)
            continue;
        // The first spelling of a name is the one returned.
        bool seen = false;
        for (const auto& n : names)
            seen = seen || EqualsNoCase(n, l.name);
        if (!seen)
            names.push_back(l.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> IniFile::Section(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    bool inSection = false;
    for (const Line& l : lines_) {
        if (l.kind == Line::SectionHead)
            inSection = EqualsNoCase(l.name, section);
        else if (inSection && l.kind == Line::KeyValue) {
            // Duplicates are checked across all sections of this name, which agrees with what Find
            // would return.
            bool seen = false;
            for (const auto& kv : out)
                seen = seen || EqualsNoCase(kv.first, l.name);
            if (!seen)
                out.emplace_back(l.name, l.value);
        }
    }
    return out;
}

// For the lines [a], x=1, [b], section a gives head 0 and end 2. When nothing matches, both
// outputs are left unset.
bool IniFile::FindSection(const std::string& section, size_t* head, size_t* end) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Line::SectionHead && EqualsNoCase(lines_[i].name, section)) {
            *head = i;
            size_t j = i + 1;
            while (j < lines_.size() && lines_[j].kind != Line::SectionHead)
                ++j;
            *end = j;
            return true;
        }
    }
    return false;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    // ParseLine supplies the raw text; name and value are then set to the arguments as given,
    // without its trimming and unquoting.
    Line kv = ParseLine(key + "=" + value);
    kv.name = key;
    kv.value = value;
    size_t head, end;
    if (!FindSection(section, &head, &end)) {
        // A blank line sets the new section apart, unless the document is empty or already ends in
        // one.
        if (!lines_.empty() && !Trim(lines_.back().raw).empty())
            lines_.push_back(ParseLine(""));
        lines_.push_back(ParseLine("[" + section + "]"));
        lines_.push_back(kv);
        return;
    }
    // Replace the first occurrence in any section of that name.
    bool inSection = false;
    // Every section of the name is searched before anything is added, so a key in a later one is
    // replaced there, not duplicated.
    for (auto& l : lines_) {
        if (l.kind == Line::SectionHead)
            inSection = EqualsNoCase(l.name, section);
        else if (inSection && l.kind == Line::KeyValue && EqualsNoCase(l.name, key)) {
            l = kv;
            return;
        }
    }
    // Append after the last non-blank line of the first such section.
    size_t at = end;
    // Stopping at head + 1 keeps the key below its header. With the header at 3, a key at 4, a
    // blank at 5 and end 6, the new line goes in at 5.
    while (at > head + 1 && Trim(lines_[at - 1].raw).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<long>(at), kv);
}

void IniFile::RemoveKey(const std::string& section, const std::string& key) {
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Line::SectionHead)
            inSection = EqualsNoCase(l.name, section);
        else if (inSection && l.kind == Line::KeyValue && EqualsNoCase(l.name, key)) {
            // The erase invalidates l and shifts the indexes, so the loop must end here. A later
            // duplicate, if there is one, now becomes the value found.
            lines_.erase(lines_.begin() + static_cast<long>(i));
            return;
        }
    }
}

void IniFile::RemoveSection(const std::string& section) {
    size_t head, end;
    // Repeats until no section of the name is left; comments and blank lines in each body go with
    // it.
    while (FindSection(section, &head, &end))
        lines_.erase(lines_.begin() + static_cast<long>(head), lines_.begin() + static_cast<long>(end));
}

std::string IniFile::Text() const {
    std::string out;
    // Each line ends in LF, including a last line that had none and lines read with CRLF.
    for (const Line& l : lines_) {
        out += l.raw;
        out += '\n';
    }
    return out;
}

bool IniFile::Save(const std::string& path) const {
    return WriteFileAtomically(path, Text());
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    struct stat st {};
    // The mask drops the file type bits that st_mode also carries.
    return WriteFileAtomically(path, bytes, stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
    // mkstemp fills in the X's in place, so tmp holds the real name for the later unlink and
    // rename.
    std::string tmp = path + ".XXXXXX";
    // mkstemp makes the file with mode 0600, which it keeps should the
    // change fail.
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    // Unlike a mode given at creation, this one is not reduced by the umask.
    fchmod(fd, static_cast<mode_t>(mode));
    size_t done = 0;
    // write may take fewer bytes than asked, so each pass resumes at done. An interrupted call is
    // retried; a result of 0 counts as failure, as it would otherwise loop forever.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    // Readers see either the whole old file or the whole new one.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path) {
    return IniFile::Load(path).GetString(section, key, def);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& path) {
    return IniFile::Load(path).GetInt(section, key, def);
}

bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& path) {
    // Held from load to save: otherwise two threads could start from the same content and the
    // later save would lose the other's change. Other processes are not held off.
    std::lock_guard<std::mutex> lock(WriteLock());
    IniFile ini = IniFile::Load(path);
    if (!key)
        ini.RemoveSection(section);
    else if (!value)
        ini.RemoveKey(section, key);
    else
        ini.Set(section, key, value);
    return ini.Save(path);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
    return IniFile::Load(path).SectionNames();
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& section,
                                                                          const std::string& path) {
    return IniFile::Load(path).Section(section);
}
