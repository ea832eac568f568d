#pragma once
// Fills the document's PS lists registered after their records (an opened
// log's lists) in one pass on a thread of its own, while the user-interface
// thread keeps its event loop: the document's progress window is painted and
// offers Cancel, posted messages and timers are answered. Returns when the
// pass ended. Called on another thread, the pass runs there.
#include <cstdint>
#include <vector>

class CLumbrixDoc;

void RunPsListFill(CLumbrixDoc& doc, const std::vector<int32_t>& keys);
