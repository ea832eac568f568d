#pragma once
// At most one notice of a kind open at a time: notices that outside peers can
// cause as often as they like (a malformed sync record from the hub) must not
// pile boxes on the window, nor hold the peer's answer while one is open.
//
// Show opens a notice through the opener, which must return at once (a box
// that does not block) and call closed() when the notice goes; while one is
// open, the next texts go to the overflow (the information view, the debug
// output). User-interface thread only.
#include <functional>
#include <memory>
#include <string>

class SingleNotice {
public:
    using Opener = std::function<void(const std::string& text, std::function<void()> closed)>;
    using Overflow = std::function<void(const std::string& text)>;

    SingleNotice(Opener open, Overflow overflow);
    SingleNotice(const SingleNotice&) = delete;
    SingleNotice& operator=(const SingleNotice&) = delete;

    void Show(const std::string& text);
    bool IsOpen() const { return *open_; }

private:
    Opener opener_;
    Overflow overflow_;
    // Shared with the closed() callbacks, which may outlive this object.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(false);
};
