/*
 * Takes a scripted request from the sender to a started test case. The sender packs both texts
 * into one message and waits for its result. OnTclL1Validation splits the path into levels,
 * follows them down the menu tree and passes the item's id and the split parameters to
 * RunValidationCase, which opens the dialog, fills it and starts it. The splitting functions keep
 * no state.
 */
#include "L1ValidationRunner.h"

#include "MainFrameMessages.h"

namespace {
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

intptr_t SendL1ValidationRequest(const ReceiverRef& mainFrame, const std::string& casePath,
                                 const std::string& parameters, int64_t timeoutMs) {
    if (!mainFrame || !mainFrame->Queue())
        return 0;
    WindowMessage message;
    message.id = UM_TCL_L1VALIDATION;
    message.payload = OwnedPayload::Own(new L1ValidationRequest{casePath, parameters});
    // A send that fails and a request that is refused both give 0, so the caller cannot tell them
    // apart.
    if (!mainFrame->Queue()->Send(mainFrame, message, timeoutMs))
        return 0;
    return message.result;
}

std::vector<std::string> SplitValidationPath(std::string_view path) {
    std::vector<std::string> levels;
    path = TrimBlanks(path);
    while (!path.empty()) {
        // The search starts at 1, past the opening bracket. "[a" has no closing one and is taken
        // whole, bracket included; "[]" gives an empty level.
        const size_t close = path.front() == '[' ? path.find(']', 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            levels.emplace_back(path);
            break;
        }
        // Text inside brackets is not trimmed: "[ a ]" gives " a ", which must match the menu text
        // exactly.
        levels.emplace_back(path.substr(1, close - 1));
        path = TrimBlanks(path.substr(close + 1));
    }
    return levels;
}

std::vector<std::string> SplitValidationParameters(std::string_view parameters) {
    std::vector<std::string> result;
    parameters = TrimBlanks(parameters);
    while (!parameters.empty()) {
        const size_t open = parameters.find('"');
        if (open == std::string_view::npos)
            break;
        const size_t close = parameters.find('"', open + 1);
        if (close == std::string_view::npos)
            break;
        result.emplace_back(parameters.substr(open + 1, close - open - 1));
        parameters = TrimBlanks(parameters.substr(close + 1));
    }
    return result;
}

bool SplitValidationParameter(std::string_view parameter, std::string& name, std::string& value) {
    // The first '=' splits, so "a=b=c" gives the name a and the value b=c; "a=" gives an empty
    // value and still counts.
    const size_t eq = parameter.find('=');
    if (eq == std::string_view::npos)
        return false;
    name = std::string(TrimBlanks(parameter.substr(0, eq)));
    value = std::string(TrimBlanks(parameter.substr(eq + 1)));
    return true;
}

int L1ValidationRunner::OnTclL1Validation(std::string_view casePath, std::string_view parameters) {
    if (!host_.IsValidationMode())
        return 0;
    const std::vector<std::string> levels = SplitValidationPath(casePath);
    const std::vector<std::string> params = SplitValidationParameters(parameters);
    ValidationMenuTree::Menu top = menus_.TopLevel();
    const int topPos = top ? menus_.FindItem(top, kMenuText) : -1;
    if (topPos < 0)
        return 0;
    ValidationMenuTree::Menu menu = menus_.SubMenu(top, topPos);
    // ItemId needs the menu that holds the item, so owner trails one level behind menu. With an
    // empty path both still name the validation popup, whose id 0 fails the range check below.
    ValidationMenuTree::Menu owner = top;
    int position = topPos;
    for (const std::string& level : levels) {
        // The level before was a plain item, yet the path goes on.
        if (!menu) {
            host_.ShowMessage(kNoMenuText);
            return 0;
        }
        const int found = menus_.FindItem(menu, level);
        if (found < 0) {
            host_.ShowMessage(kNoSuchText);
            return 0;
        }
        owner = menu;
        position = found;
        menu = menus_.SubMenu(menu, found);
    }
    const int id = menus_.ItemId(owner, position);
    if (id < kFirstItemId || id > kLastItemId)
        return 0;
    RunValidationCase(id, params);
    return 1;
}

void L1ValidationRunner::RunValidationCase(int id, const std::vector<std::string>& parameters) {
    host_.RunValidationItem(id);
    if (!host_.HasValidationDialog())
        return;
    // A parameter without '=' is skipped and the others are still set. Start is pressed last, so
    // that the run sees them.
    for (const std::string& parameter : parameters) {
        std::string name, value;
        if (SplitValidationParameter(parameter, name, value))
            host_.SetParameter(name, value);
    }
    host_.PressStart();
}
