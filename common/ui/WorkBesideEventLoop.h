#pragma once
// Work that would hold the user-interface thread runs on a thread of its own
// while the calling thread goes on serving its event loop (timers, posted
// calls, repaints; no user input, so no command starts meanwhile); step runs
// on the calling thread every periodMs and once before the work (a progress
// window). Returns when the work has ended. Off the application's thread, or
// with no application, the work runs in the caller.
//
//   RunBesideEventLoop([&] { loaded = Load(path); }, [&] { ShowProgress(); }, 100);
#include <functional>

void RunBesideEventLoop(const std::function<void()>& work, const std::function<void()>& step = {},
                        int periodMs = 100);
