#pragma once
// Structure texts of decoded images: every field of a structure with its
// value ("a = 0x0000002a;"), sub-structures and arrays in braces, the
// indent doubling at each structure level, the first member of a union.
#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"

class DataFormat;
class TargetTypeDB;

// The value text of one scalar at offset of the image: hex ("0x" and the
// field's width in digits) or decimal, a char field as its character (a
// blank when not printable, "00" for a single quote).
std::string FormatFieldValue(const FieldFormat& field, const std::vector<uint8_t>& image, int32_t offset, bool hex);
// Every field of the structure at base, each line behind indent; an unknown
// structure gives "#Structure Name %s Error.\r\n". Pointer fields are left
// out (their addresses are never followed).
void WriteInstanceText(const TargetTypeDB& db, const std::string& structName, const std::vector<uint8_t>& image,
                       int32_t base, bool hex, const std::string& indent, std::string& out);
// The member of a union field (the caller wrote its name and a full stop).
void WriteStructText(const TargetTypeDB& db, const FieldFormat& unionField, const std::vector<uint8_t>& image,
                     const DataFormat& enclosing, int32_t base, bool hex, const std::string& indent,
                     std::string& out);
// The elements of an array field at offset, scalar lines behind prefix.
void WriteArrayText(const TargetTypeDB& db, const FieldFormat& array, const std::vector<uint8_t>& image,
                    int32_t offset, bool hex, const std::string& prefix, std::string& out);
