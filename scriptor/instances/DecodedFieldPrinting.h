#pragma once
// Fields of structures in the message codec library's packed form: the
// packed bytes (a hex text, or a buffer an instance carries) are decoded by
// the library into a PC-side structure image, one field of it is printed,
// and the image is given back to the library. Sub-structures are printed as
// their packed bytes or, with the text flag, as the structure text.
//
//   DecodedFieldPrinter printer(pcDb, codec, UnionTablesOf(engine));
//   printer.PrintUnpackedFieldFromText("0a 0b", "x", "point_struct", field, offset, -1, false, out);
#include <cstdint>
#include <string>
#include <vector>

#include "FieldFormat.h"
#include "InstanceTextForms.h"

class InstanceCodec;
class TargetTypeDB;

class DecodedFieldPrinter {
public:
    // pcDb: the PC-side database; codec: null when no library is loaded.
    DecodedFieldPrinter(const TargetTypeDB* pcDb, InstanceCodec* codec, TextFormOptions unions = {});

    // PrintPackedStruct: packs one PC-side structure image (the type of the
    // typedef entry when given, else of the field) and appends its bytes as
    // "%02x "; false with the library's text (nothing without a library).
    bool PrintPackedStruct(const uint8_t* image, const FieldFormat& field, const FieldFormat* typedefEntry,
                           std::string& out);
    // The field (record and offset resolved in structName of the PC-side
    // database) of the structure packed in a hex text (up to its first "$";
    // blanks and line ends ignored); index -1: none.
    bool PrintUnpackedFieldFromText(const std::string& hexText, const std::string& path,
                                    const std::string& structName, const FieldFormat& field, int32_t offset,
                                    int32_t index, bool textFlag, std::string& out);
    // The same from packed bytes; a structure missing from the PC-side
    // database is told in messageBox (a message box for the user).
    bool PrintUnpackedFieldFromBuffer(const std::vector<uint8_t>& packed, const std::string& path,
                                      const std::string& structName, const FieldFormat& field, int32_t offset,
                                      int32_t index, bool textFlag, std::string& out, std::string& messageBox);

private:
    bool LibraryMissing(const std::string& path, const std::string& structName, std::string& out) const;
    bool PrintDecoded(const std::vector<uint8_t>& packed, const std::string& path, const std::string& structName,
                      const FieldFormat& field, int32_t offset, int32_t index, bool textFlag, std::string& out);
    bool PrintField(const std::vector<uint8_t>& image, const std::string& path, const std::string& structName,
                    FieldFormat field, int32_t offset, int32_t index, bool textFlag, std::string& out);
    bool PrintPointer(const std::vector<uint8_t>& image, const std::string& path, const std::string& structName,
                      const FieldFormat& field, int32_t offset, int32_t index, std::string& out);
    bool PrintArray(const std::vector<uint8_t>& image, const std::string& path, const std::string& structName,
                    const FieldFormat& field, int32_t offset, int32_t index, std::string& out);

    const TargetTypeDB* pcDb_;
    InstanceCodec* codec_;
    TextFormOptions unions_;
};

// getfldvalfromstream_peer: resolves the path in the PC-side database, then
// prints the field of the structure packed in the hex text.
bool PrintStreamFieldUnpacked(const TargetTypeDB* pcDb, InstanceCodec* codec, const TextFormOptions& unions,
                              const std::string& hexText, const std::string& path, const std::string& structName,
                              int32_t index, std::string& out);
