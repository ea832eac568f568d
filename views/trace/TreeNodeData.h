#pragma once
// The record behind one node of a decoded-message tree: where the field's
// bytes are, its type record and the value texts shown beside it.
#include <string>
#include <vector>

class FieldFormat;

// The kind of a node, from its type record (GetTypeValueKind); text nodes 19.
enum NodeKind : int {
    kNodeChar = 0,
    kNodeShort = 1,
    kNodeInt = 2,
    kNodeLong = 3,
    kNodeLongLong = 4,
    kNodeUChar = 5,
    kNodeUShort = 6,
    kNodeUInt = 7,
    kNodeULong = 8,
    kNodeULongLong = 9,
    kNodeFloat = 10,
    kNodeDouble = 11,
    kNodeLongDouble = 12,
    kNodeStruct = 13,
    kNodeUnion = 14,
    kNodeEnum = 15,
    kNodeArray = 16,
    kNodePointer = 17,
    kNodeTypedef = 18,
    kNodeText = 19,
};

// The value columns: text i is shown under header column i + 1.
enum TreeValueColumn : int { kColHex = 0, kColDec, kColOct, kColAscii, kColBit, kColEnum, kValueColumnCount };

struct TreeNodeData {
    // First byte of the value (in the record or in codec memory); null for text nodes.
    const unsigned char* data = nullptr;
    // Bytes available from data to the end of the enclosing buffer.
    int size = 0;
    // The field's type record; null for text nodes.
    const FieldFormat* type = nullptr;
    std::vector<std::string> columns;
    int kind = kNodeText;
    // The node offers a choice list (enumeration value or union member).
    int hasChoices = 0;
    // A text node drawn in red across all columns.
    int note = 0;
    // 1 below a structure the codec unpacked into host memory (the second
    // type database describes it).
    int codecLayout = 0;
    // 1 when the bytes lie in a result the codec library returned (or in the
    // program's own buffer the library filled): only there are pointer
    // fields followed. Bytes of a record are never: a pointer value read
    // from a record is shown as a number.
    int codecMemory = 0;
};
