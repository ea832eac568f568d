#pragma once
// Structure texts of decoded images: every field of a structure with its
// value ("a = 0x0000002a;"), sub-structures and arrays in braces, the
// indent doubling at each structure level, the member of a union that the
// engine's union-selection tables choose (the first one when they choose
// none), and the bytes behind the pointer fields of an image the codec
// library decoded.
#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "LumbrixTran.h"

class DataFormat;
class TargetTypeDB;

struct TextFormOptions {
    // The engine's union-selection tables; null: every union shows its
    // first member.
    const UnionSelectorTable* unionSelectors = nullptr;
    const UnionMemberTable* unionMembers = nullptr;
    // The image is a structure the codec library decoded by the PC-side
    // database: its pointer fields hold addresses of the library's memory
    // and are written out with WritePointerText. Otherwise pointer fields
    // are left out (their values are never followed).
    bool decodedImage = false;
};

// The tables of the engine (none without one).
TextFormOptions UnionTablesOf(const LumbrixTran* engine);

// The value text of one scalar at offset of the image: hex ("0x" and the
// field's width in digits) or decimal, a char field as its character (a
// blank when not printable, "00" for a single quote).
std::string FormatFieldValue(const FieldFormat& field, const std::vector<uint8_t>& image, int32_t offset, bool hex);
// Every field of the structure at base, each line behind indent; an unknown
// structure gives "#Structure Name %s Error.\r\n".
void WriteInstanceText(const TargetTypeDB& db, const std::string& structName, const std::vector<uint8_t>& image,
                       int32_t base, bool hex, const std::string& indent, std::string& out,
                       const TextFormOptions& options = {});
// The member of a union field (the caller wrote its name and a full stop);
// base is the enclosing structure's offset in the image.
void WriteStructText(const TargetTypeDB& db, const FieldFormat& unionField, const std::vector<uint8_t>& image,
                     const DataFormat& enclosing, int32_t base, bool hex, const std::string& indent,
                     std::string& out, const TextFormOptions& options = {});
// The elements of an array field at offset, scalar lines behind prefix.
void WriteArrayText(const TargetTypeDB& db, const FieldFormat& array, const std::vector<uint8_t>& image,
                    int32_t offset, bool hex, const std::string& prefix, std::string& out,
                    const TextFormOptions& options = {});
// The bytes a pointer field of a decoded image points to, "0x%02x, " each
// ("NULL" for none); the count comes from the sibling field "no_<name>",
// "octetLen" for "octs", "<name>Len", else 1 for a structure and 0
// otherwise. Only for images decoded by the library (decodedImage).
void WritePointerText(const TargetTypeDB& db, const FieldFormat& pointer, const DataFormat& enclosing,
                      const std::vector<uint8_t>& image, int32_t base, std::string& out);
