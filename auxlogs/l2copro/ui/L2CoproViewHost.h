#pragma once
// What the layer-2 coprocessor windows use of the program: its message boxes
// and questions, the synchronisation switch, the colour map of frame types,
// the find history and column store of the find dialog, and the document's
// window operations on result views.
#include <cstdint>
#include <string>
#include <vector>

#include "SyncToken_Struct.h"

class L2CoproViewHost {
public:
    virtual ~L2CoproViewHost() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    // Yes (true) or No.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void SendSync(const SyncToken_Struct& token) = 0;
    // The colour (0x00BBGGRR) the program's map holds for the frame type.
    virtual bool TypeColor(uint8_t frameType, uint32_t& colorRef) {
        (void)frameType;
        (void)colorRef;
        return false;
    }
    // Newest first; null: none.
    virtual std::vector<std::string>* FindHistory() { return nullptr; }
    virtual std::vector<bool>* FindColumnStore() { return nullptr; }
    // CLumbrixDoc::ShowL2CoproView and RefreshL2CoproView.
    virtual void ShowView(int32_t viewId, const std::string& title) = 0;
    virtual void RefreshView(int32_t viewId) = 0;
};
