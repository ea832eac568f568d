#pragma once
// The debugger-output channel: texts that no user sees. By default they go to
// standard error when LUMBRIX_DEBUG is set in the environment; a program or a
// test may install its own sink.
#include <functional>
#include <string_view>

void OutputDebugString(std::string_view text);
// Installs a sink (an empty function restores the default). Thread-safe.
void SetDebugOutputSink(std::function<void(std::string_view)> sink);
