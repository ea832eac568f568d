#pragma once
// The engineering-mode pages and the EM infos each page shows, by the values
// of the database's "em_info_enum", and one use counter per EM info: the
// target is asked for an info while at least one open page uses it.
#include <cstdint>
#include <map>
#include <vector>

class EnumContent;

class EmInfoPageTable {
public:
    // Page id standing for every graph page (65,536 to 65,791 map onto it)
    // and the id meaning every EM info.
    static constexpr int kGraphPages = 0x10000;
    static constexpr int kLastGraphPage = 0x100FF;
    static constexpr int kAllInfos = 0x10101;
    // Switch states per EM info.
    static constexpr int kSwitchOn = 0, kSwitchOff = 1, kNoChange = 2;

    // Rebuilds the count (from "NUM_OF_EM_INFO", unchanged when absent), the
    // zeroed counters and the page table from the enumeration.
    void Build(const EnumContent& infos);
    int Count() const { return count_; }
    const std::vector<int>& Uses() const { return uses_; }
    const std::map<int, std::vector<int>>& Pages() const { return pages_; }
    // A page opens (on) or closes: the switch state per EM info (count
    // entries, kNoChange unless the info's first user came or last left).
    std::vector<int> Switch(int pageId, bool on);

private:
    void Use(int info, bool on, std::vector<int>& out);
    int count_ = 0;
    std::vector<int> uses_;
    std::map<int, std::vector<int>> pages_;
};
