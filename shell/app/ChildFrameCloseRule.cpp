/*
 * Maps a view key to the cleanup its frame needs; keys outside the ranges, such as 99, keep the
 * all-false default.
 */
#include "ChildFrameCloseRule.h"

ChildFrameCloseAction ChildFrameCloseRule(int viewKey, bool closable) {
    ChildFrameCloseAction a;
    if (viewKey >= 23 && viewKey <= 98) {
        a = {true, true, false, true};
    } else if (viewKey >= 100) {
        a = {true, false, true, true};
    } else if (viewKey >= 3 && viewKey <= 22 && closable) {
        a = {true, true, false, true};
    }
    return a;
}
