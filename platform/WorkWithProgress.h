#pragma once
// Long work run on a thread of its own while the calling thread shows how far
// it has come: step runs on the calling thread once before the work and then
// every periodMs until the work has ended (a progress window repaints
// there). The calling thread processes nothing else meanwhile, so no timer,
// posted call or command reaches what the work fills.
//
//   RunWithProgressSteps([&] { loaded = Load(path, &progress); }, [&] { Show(progress); }, 100);
#include <functional>

void RunWithProgressSteps(const std::function<void()>& work, const std::function<void()>& step = {},
                          int periodMs = 100);
