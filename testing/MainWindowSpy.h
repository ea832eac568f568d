#pragma once
// Stands in for the main window in tests: registers itself as the main-window
// receiver, binds the main message queue to the test thread and keeps every
// message delivered to it (with the text of a std::string payload).
// Header-only; users link lumbrix_link.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "MainFrameMessages.h"
#include "Time.h"

class MainWindowSpy : public MessageReceiver {
public:
    struct Seen {
        uint32_t id;
        uintptr_t wParam;
        intptr_t lParam;
        std::string text;
    };

    MainWindowSpy() {
        MessageQueue::Main().BindToCurrentThread();
        SetMainWindowReceiver(Ref());
    }
    ~MainWindowSpy() override {
        SetMainWindowReceiver(nullptr);
        DetachReceiver();
    }
    void OnMessage(WindowMessage& m) override {
        Seen s{m.id, m.wParam, m.lParam, {}};
        if (m.payload)
            s.text = *static_cast<std::string*>(m.payload.Get());
        seen.push_back(s);
    }
    // Delivers what is queued; then the wParams of the messages with that id.
    std::vector<uintptr_t> Events(uint32_t id = UM_CHANNEL_STATUS) {
        MessageQueue::Main().Pump();
        std::vector<uintptr_t> e;
        for (const Seen& s : seen)
            if (s.id == id)
                e.push_back(s.wParam);
        return e;
    }
    // Pumps until done() holds (at most thirty seconds, however many other
    // messages come: a loaded machine is slow, never this slow).
    bool PumpUntil(const std::function<bool()>& done) {
        const uint64_t deadline = GetTickCount64() + 30000;
        while (!done() && GetTickCount64() < deadline)
            MessageQueue::Main().WaitAndPump(50);
        MessageQueue::Main().Pump();
        return done();
    }

    std::vector<Seen> seen;
};
