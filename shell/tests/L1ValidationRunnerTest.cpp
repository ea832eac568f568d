/*
 * Checks how a validation request is taken apart, looked up in the menu and carried out, and how
 * it travels between threads. The splitting helpers turn a path into levels and a quoted text into
 * name and value pairs. The runner then walks the levels through a menu tree, runs the item found,
 * fills in the parameters and presses start. FakeMenus supplies that tree and FakeCaseHost logs
 * the actions in order, so the tests compare whole call lists. The last test sends a request from
 * a second thread while the test thread pumps the queue.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "L1ValidationRunner.h"
#include "MainFrameMessages.h"

namespace {

// A ']' ends a level only when a '[' opened it, so "Case 1]x" stays one text, and a '[' that is
// never closed stays in the text. Blanks around the levels add no level of their own.
TEST(ValidationPath, SplitsLevels) {
    const struct {
        const char* path;
        std::vector<std::string> levels;
    } cases[] = {
        {"[GSM][Idle]Cell reselection", {"GSM", "Idle", "Cell reselection"}},
        {"[GSM]Case 1]x", {"GSM", "Case 1]x"}},
        {"[GSM][Case 1]x", {"GSM", "Case 1", "x"}},
        {"  [GSM]  [Idle]  ", {"GSM", "Idle"}},
        {"plain", {"plain"}},
        {"[open only", {"[open only"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitValidationPath(c.path), c.levels) << c.path;
}

TEST(ValidationParameters, SplitsQuotedTexts) {
    const struct {
        const char* text;
        std::vector<std::string> parameters;
    } cases[] = {
        {"\"a = 1\" \"b=2\" ", {"a = 1", "b=2"}},
        {"\"a=\" \"unmatched", {"a="}},
        {"outside \"x=1\" ignored", {"x=1"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitValidationParameters(c.text), c.parameters) << c.text;

    std::string name, value;
    ASSERT_TRUE(SplitValidationParameter("a = 1", name, value));
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "1");
    // An empty value is valid and differs from a text without '=', which is refused.
    ASSERT_TRUE(SplitValidationParameter("a=", name, value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(SplitValidationParameter("novalue", name, value));
}

// A menu tree of nodes: text, id (0 for a popup), children.
struct Node {
    std::string text;
    int id = 0;
    std::vector<Node> children;
    bool popup = false;
};

class FakeMenus : public ValidationMenuTree {
public:
    Node root{"", 0, {}, true};
    // A menu handle is the address of a Node inside this object's tree. Handles therefore hold
    // only while the object lives and its children vectors stay unchanged.
    Menu TopLevel() const override { return &root; }
    // The comparison is exact, which is why the path level "idle" does not find "Idle". Of equal
    // texts the first one wins.
    int FindItem(Menu menu, const std::string& text) const override {
        const auto& items = static_cast<const Node*>(menu)->children;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    // The position is used as an index without a check, so it must come from a FindItem that did
    // not return -1. A null result tells the caller that the item is a leaf.
    Menu SubMenu(Menu menu, int position) const override {
        const Node& n = static_cast<const Node*>(menu)->children[position];
        return n.popup ? &n : nullptr;
    }
    int ItemId(Menu menu, int position) const override {
        return static_cast<const Node*>(menu)->children[position].id;
    }
};

class FakeCaseHost : public ValidationCaseHost {
public:
    bool IsValidationMode() const override { return mode4; }
    void ShowMessage(const std::string& text) override { calls.push_back("message " + text); }
    void RunValidationItem(int id) override {
        calls.push_back("run " + std::to_string(id));
        // The dialog appears only through running an item, so the runner must ask
        // HasValidationDialog after this call and not before.
        dialog = createsDialog;
    }
    bool HasValidationDialog() const override { return dialog; }
    void SetParameter(const std::string& n, const std::string& v) override { calls.push_back("set " + n + "=" + v); }
    void PressStart() override { calls.push_back("start"); }
    bool mode4 = true;
    bool createsDialog = true;
    bool dialog = false;
    std::vector<std::string> calls;
};

FakeMenus ValidationMenu() {
    FakeMenus menus;
    Node idle{"Idle", 0, {{"Cell reselection", 50003}}, true};
    Node gsm{"GSM", 0, {idle, {"Case 1", 50002}}, true};
    menus.root.children = {{"&File", 0, {{"Open", 57601}}, true}, {"&Validation", 0, {gsm, {"Top", 50001}}, true}};
    return menus;
}

// The refusals differ on purpose. "[GSM]" ends on a popup and yields 0 without a message; "Case 1"
// used as a level is an item with no submenu and reports the menu failure; an unknown last level
// reports that there is no such validation. In the first row "flag" has no '=' and is left out,
// while "b=" sets an empty value.
TEST(L1ValidationRunner, WalksTheMenuTable) {
    const struct {
        const char* path;
        const char* params;
        bool mode4;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"[GSM][Idle]Cell reselection", "\"rate = 5\" \"flag\" \"b=\"", true, 1,
         {"run 50003", "set rate=5", "set b=", "start"}},
        {"Top", "", true, 1, {"run 50001", "start"}},
        {"[GSM]", "", true, 0, {}},
        {"", "", true, 0, {}},
        {"[GSM][Idle]Cell reselection", "", false, 0, {}},
        {"[GSM][Case 1]x", "", true, 0, {"message Failed to get Validation menu."}},
        {"[GSM]Nothing", "", true, 0, {"message No such validation."}},
        {"[GSM][idle]Cell reselection", "", true, 0, {"message No such validation."}},
    };
    for (const auto& c : cases) {
        FakeMenus menus = ValidationMenu();
        FakeCaseHost host;
        host.mode4 = c.mode4;
        L1ValidationRunner runner(menus, host);
        EXPECT_EQ(runner.OnTclL1Validation(c.path, c.params), c.result) << c.path;
        EXPECT_EQ(host.calls, c.calls) << c.path;
    }
}

TEST(L1ValidationRunner, NoValidationMenuOrNoDialog) {
    FakeMenus menus;
    FakeCaseHost host;
    L1ValidationRunner runner(menus, host);
    EXPECT_EQ(runner.OnTclL1Validation("Top", ""), 0);
    EXPECT_TRUE(host.calls.empty());

    FakeMenus full = ValidationMenu();
    host.createsDialog = false;
    L1ValidationRunner runner2(full, host);
    EXPECT_EQ(runner2.OnTclL1Validation("Top", "\"a=1\""), 1);
    // The item was run, so the result is 1, but without a dialog neither the parameter nor start
    // is passed on.
    EXPECT_EQ(host.calls, std::vector<std::string>{"run 50001"});
}

// The request travels as the message's own payload over a bounded send.
class RequestReceiver : public MessageReceiver {
public:
    explicit RequestReceiver(MessageQueue* queue) : MessageReceiver(queue) {}
    // Detached here because, once the base destructor runs, the strings are gone and OnMessage no
    // longer reaches this override.
    ~RequestReceiver() override { DetachReceiver(); }
    void OnMessage(WindowMessage& message) override {
        auto* request = static_cast<L1ValidationRequest*>(message.payload.Get());
        if (message.id == UM_TCL_L1VALIDATION && request) {
            path = request->casePath;
            parameters = request->parameters;
            message.result = 1;
        }
    }
    std::string path, parameters;
};

TEST(L1ValidationRequest, SendCarriesTheTextsAndIsBounded) {
    MessageQueue queue;
    RequestReceiver receiver(&queue);
    intptr_t result = -1;
    // The send waits for its answer, so it needs a thread of its own while this one pumps.
    std::thread sender([&] { result = SendL1ValidationRequest(receiver.Ref(), "[GSM]x", "\"a=1\"", 5000); });
    // Pumps until the request has come (bounded by the loop's deadline).
    for (int i = 0; i < 100 && queue.WaitAndPump(100) == 0; ++i) {
    }
    // Joining first makes the sender's write to result visible here.
    sender.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(receiver.path, "[GSM]x");
    EXPECT_EQ(receiver.parameters, "\"a=1\"");
    // Nobody pumps: the send gives up after its time-out.
    intptr_t late = -1;
    std::thread unanswered([&] { late = SendL1ValidationRequest(receiver.Ref(), "x", "", 50); });
    unanswered.join();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(receiver.path, "[GSM]x");
    queue.Pump(); // the abandoned request is never delivered
    EXPECT_EQ(receiver.path, "[GSM]x");
    EXPECT_EQ(SendL1ValidationRequest(nullptr, "x", "", 50), 0);
}

} // namespace
