#pragma once
// The find histories of the find dialogs (one list of search texts for the
// layer-1 views, one for the PS view, held by the application's settings),
// most recent first, and their stored form in the workspace file: u32
// count, then count strings (u32 length, the bytes), front first.
#include <string>
#include <string_view>
#include <vector>

#include "ByteStream.h"

using FindHistoryList = std::vector<std::string>;

// The size the dialogs give: a list holds at most this many texts plus the
// one just added.
constexpr size_t kFindHistorySize = 10;
// A history read back keeps at most this many texts.
constexpr size_t kFindHistoryKept = kFindHistorySize + 1;

// Inserts text at the front; an empty text is ignored, and when the list
// holds more than size texts its last one goes first.
void AddToHistoryList(FindHistoryList& list, std::string_view text, size_t size = kFindHistorySize);
// Removes every text equal to text (case-sensitive) and inserts it at the
// front.
void PromoteInHistoryList(FindHistoryList& list, std::string_view text);

// False, and nothing written, when the list or one of its texts is longer
// than a reader takes (1024 texts, 1023 bytes).
bool WriteHistory(ByteWriter& out, const FindHistoryList& list);
// Empties the list and reads it back in the stored order, skipping empty
// texts and keeping the first kFindHistoryKept; a count above 1024 or a
// text of 1024 bytes or more fails the reader. A failed reader is left
// alone.
ByteReader& ReadHistory(ByteReader& in, FindHistoryList& list);
