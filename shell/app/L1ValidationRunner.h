#pragma once
// Scripts start layer-1 validation test cases by path ("l1validation"):
// the path names popups of the "&Validation" menu by bracketed levels and
// the test case by its last level; the parameters are quoted name=value
// texts. The runner finds the item, opens the test case's dialog, sets the
// parameters and presses Start.
//
// Scriptor sends UM_TCL_L1VALIDATION with an L1ValidationRequest payload
// (SendL1ValidationRequest): a send with a time-out, so the texts belong to
// the message and a late handler never reads freed memory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MessageSink.h"

struct L1ValidationRequest {
    std::string casePath;
    std::string parameters;
};

// Sends the request to the main frame's receiver; the handler's result (1:
// the test case started), 0 when it does not answer within timeoutMs.
intptr_t SendL1ValidationRequest(const ReceiverRef& mainFrame, const std::string& casePath,
                                 const std::string& parameters, int64_t timeoutMs);

// "[a][b]c" -> a, b, c. A "[" opens a level only when a "]" follows it;
// the rest after the last bracketed level (trimmed) is the last level.
std::vector<std::string> SplitValidationPath(std::string_view path);
// The texts between pairs of double quotes, in order; an unmatched quote
// ends the list, text outside quotes is ignored.
std::vector<std::string> SplitValidationParameters(std::string_view parameters);
// name=value with both trimmed; false when there is no '='.
bool SplitValidationParameter(std::string_view parameter, std::string& name, std::string& value);

// The menus the walk searches, by opaque handles (the frame's menu bar and
// its popups; a fake tree in tests).
class ValidationMenuTree {
public:
    using Menu = const void*;
    virtual ~ValidationMenuTree() = default;
    // The top level (the menu bar).
    virtual Menu TopLevel() const = 0;
    // Position of the first item whose text equals text exactly; -1: none.
    virtual int FindItem(Menu menu, const std::string& text) const = 0;
    // The popup of an item; null for a plain item.
    virtual Menu SubMenu(Menu menu, int position) const = 0;
    // The command id of an item; 0 for a popup.
    virtual int ItemId(Menu menu, int position) const = 0;
};

// The validation item's command and the dialog it opens.
class ValidationCaseHost {
public:
    virtual ~ValidationCaseHost() = default;
    virtual bool IsValidationMode() const = 0; // mode 4
    virtual void ShowMessage(const std::string& text) = 0;
    // Runs the menu command of a validation item (opens its dialog).
    virtual void RunValidationItem(int id) = 0;
    // The document now holds a validation dialog.
    virtual bool HasValidationDialog() const = 0;
    virtual void SetParameter(const std::string& name, const std::string& value) = 0;
    virtual void PressStart() = 0;
};

class L1ValidationRunner {
public:
    static constexpr int kFirstItemId = 50001;
    static constexpr int kLastItemId = 50999;
    static constexpr const char* kMenuText = "&Validation";
    static constexpr const char* kNoMenuText = "Failed to get Validation menu.";
    static constexpr const char* kNoSuchText = "No such validation.";

    L1ValidationRunner(const ValidationMenuTree& menus, ValidationCaseHost& host) : menus_(menus), host_(host) {}
    // 1 when the test case was started (its dialog opened), 0 otherwise.
    int OnTclL1Validation(std::string_view casePath, std::string_view parameters);
    void RunValidationCase(int id, const std::vector<std::string>& parameters);

private:
    const ValidationMenuTree& menus_;
    ValidationCaseHost& host_;
};
