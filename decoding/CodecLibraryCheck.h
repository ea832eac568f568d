#pragma once
// The checks a message codec library passes before the program or the
// converter uses it (MessageCodecApi.h), shared by both:
//
// - before dlopen (which runs the library's initialisers), a library that a
//   log or dump carries must be an ELF shared object of this machine that
//   exports "get_ruziru_verno": one that cannot tell its version is refused
//   without ever being loaded;
// - after dlopen, "get_ruziru_verno" is the first entry point called, and
//   its texts must match the version typedefs of the target database
//   ("KVN_TARGET_HW_VERSION_FOR_LUMBRIX", first 6 characters, and
//   "KVN_TARGET_SW_VERSION_FOR_LUMBRIX"); a database without them accepts
//   any library.
//
// No Qt, no window: the callers show the refusal text their own way.
#include <cstdint>
#include <string>

#include "MessageCodecApi.h"

class TargetTypeDB;

inline constexpr char kCodecVersionCallFailed[] = "Incorrect RUZIRU.dll! get_ruziru_verno() return false";
inline constexpr char kCodecVersionCallMissing[] =
    "Incorrect RUZIRU.dll! The library carried by the file has no get_ruziru_verno().";
inline constexpr char kCodecNotASharedObject[] =
    "Incorrect RUZIRU.dll! The library carried by the file is not a shared object of this machine.";
inline constexpr int kCodecVersionBuffer = 50;
// Version texts the library asks more room for than this are refused.
inline constexpr int kCodecMaxVersionLength = 4096;

// What the dynamic symbol table of a shared object file says about a name.
enum class ElfExport { kExported, kMissing, kNotElf };
// Reads the ELF header, the section headers and the dynamic symbol table of
// the file (every offset and size checked against the file's length): is
// `name` a defined, exported symbol? Runs nothing of the file.
ElfExport FindElfExport(const std::string& path, const std::string& name);

// The check before dlopen of a carried library: true when it exports
// get_ruziru_verno; else false with the refusal text in error.
bool PrecheckCarriedCodecLibrary(const std::string& path, std::string& error);

// The version check right after dlopen, before any other entry point: verno
// is the library's get_ruziru_verno (null when it has none: refused when
// carried, accepted otherwise). False with the refusal text in error.
bool CheckCodecLibraryVersion(get_ruziru_verno_fn verno, const TargetTypeDB* db, bool carried,
                              std::string& error);
