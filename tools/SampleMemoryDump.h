#pragma once
// The sample memory dump of lumbrix_make_sample_dump: the software load it
// was taken from, as its dumped system memory names it and as the sample ELF
// image's version strings give it, and its regions.
#include <cstdint>

inline constexpr const char* kSampleLoadBranch = "LUMBRIX_SIM";
inline constexpr const char* kSampleLoadVersion = "W26.52.MP1";
inline constexpr const char* kSampleLoadFlavor = "SAMPLE";
inline constexpr const char* kSampleLoadTime = "2026/12/28 04:00";
// "(branch)(version)(flavor)(build_time)".
inline constexpr const char* kSampleLoadInfo = "(LUMBRIX_SIM)(W26.52.MP1)(SAMPLE)(2026/12/28 04:00)";

// The regions, as Symharvest names their files.
inline constexpr uint32_t kSampleSysMemSecond = 0x00100000;
inline constexpr const char* kSampleRegionFiles[] = {"sys_mem_0x00000000.bin", "sys_mem_0x00100000.bin",
                                                     "sla_mem.bin"};
