#pragma once
// Settings files with the behaviour of the private-profile functions:
// section and key names compared without case, blanks around names and values
// trimmed, one pair of surrounding quotes stripped, ';' comment lines, the
// first of duplicate keys wins, a missing file or key gives the default.
// A write keeps the rest of the file (order, comments) and replaces the file
// atomically (temporary file in the same folder, then rename).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    // Parses text (LF or CRLF line ends).
    explicit IniFile(const std::string& text);
    // Loads a file; a missing file gives an empty document.
    static IniFile Load(const std::string& path);

    // True and the value when the key exists.
    bool Find(const std::string& section, const std::string& key, std::string* value) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
    int GetInt(const std::string& section, const std::string& key, int def) const;
    std::vector<std::string> SectionNames() const;
    // Keys and values of a section, in file order (first of duplicates only).
    std::vector<std::pair<std::string, std::string>> Section(const std::string& section) const;

    // Sets a key; creates the section at the end when missing.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void RemoveKey(const std::string& section, const std::string& key);
    void RemoveSection(const std::string& section);

    std::string Text() const;
    bool Save(const std::string& path) const;

private:
    struct Line {
        std::string raw;
        enum Kind { Other, SectionHead, KeyValue } kind = Other;
        std::string name;  // section or key, trimmed
        std::string value; // trimmed, unquoted
    };
    static Line ParseLine(const std::string& raw);
    // Index range [begin, end) of a section's body lines; end is the next header.
    bool FindSection(const std::string& section, size_t* head, size_t* end) const;

    std::vector<Line> lines_;
};

// The private-profile calls on a file path.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& def, const std::string& path);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int def,
                         const std::string& path);
// value == nullptr removes the key; key == nullptr removes the whole section.
bool WritePrivateProfileString(const std::string& section, const char* key, const char* value,
                               const std::string& path);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path);
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const std::string& section,
                                                                          const std::string& path);

// Replaces a file's content atomically; false when it could not be written.
// The new file keeps the old one's permission bits (0644 for a new file).
bool WriteFileAtomically(const std::string& path, const std::string& bytes);
// The same with the given permission bits, whatever the old file had.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode);
// Case-insensitive ASCII comparison.
bool EqualsNoCase(std::string_view a, std::string_view b);
