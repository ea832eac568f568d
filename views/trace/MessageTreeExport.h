#pragma once
// What a decoded-message tree gives its host without a window: the text
// export, the bytes behind an array or dump for the Unicode display, and the
// hex text of a list of data buffers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MessageTree.h"

inline constexpr char kUnicodeWrongDataType[] = "Failed to get unicode stream due to the wrong data type.";
inline constexpr char kUnicodeWrongPureType[] = "Failed to get unicode stream due to the wrong pure type.";

struct TreeExportOptions {
    bool decimal = false;   // "Save in Decimal"
    int peerDecodeMode = 0; // 2: codec nodes write their text-view lines
};

// Writes first and its following siblings with their subtrees ("%s%s " indent
// and text, "= value", then each child level one tab deeper).
void SaveItemsToFile(FILE* out, const MessageTree& tree, TreeNode first, const std::string& indent,
                     const TreeExportOptions& options);
bool CanGetUnicodeBytes(const MessageTree& tree, TreeNode selected);
// The bytes of a dump node's rows or an array's 8/16-bit elements. On a wrong
// child the reason is set and false answered.
bool GetUnicodeBytes(const MessageTree& tree, TreeNode selected, std::vector<uint8_t>& bytes, std::string& error);
// Hex text of the buffers in order: 15 bytes a line ("- " after the eighth),
// "\r\n" at the end.
std::string GetDataBuffersText(const std::vector<std::vector<uint8_t>>& buffers);

// Writes a printed peer message as folder/QLN_DECODE/<name>_<n>.xml: the
// codec's name is reduced to a plain file name (no folders, only letters,
// digits, '.', '-' and '_'). Answers the file, "" on failure.
std::string WritePrintedPeer(const std::string& programFolder, const std::string& printedName,
                             const std::string& text);
