/*
 * Lets one notice be open at a time; further texts, or all texts without an opener, go to the
 * overflow.
 */
#include "SingleNotice.h"

SingleNotice::SingleNotice(Opener open, Overflow overflow)
    : opener_(std::move(open)), overflow_(std::move(overflow)) {}

void SingleNotice::Show(const std::string& text) {
    if (*open_ || !opener_) {
        if (overflow_)
            overflow_(text);
        return;
    }
    *open_ = true;
    // Held weakly, so a notice closed after this object is gone changes nothing.
    std::weak_ptr<bool> flag = open_;
    opener_(text, [flag] {
        if (auto open = flag.lock())
            *open = false;
    });
}
