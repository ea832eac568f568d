#pragma once
// The trace text of an exception description: the trace's format text with
// each '%' replaced by its argument (read from the argument bytes with the
// trace argument rules) and tabs widened to four blanks.
#include <cstdint>
#include <string>

class LumbrixTran;

inline constexpr char kNoTraceMessage[] = "No Message";
inline constexpr char kComposeFailed[] = "Compose trace message failed.";
inline constexpr char kComposeSizeFailed[] = "Compose trace message failed.(Incorrect arguments size)";

// "Message: " and the text; "No Message" without an engine, a format or a
// text; the failure texts above when the arguments do not fit.
std::string ComposeTraceMessage(const LumbrixTran* engine, int32_t traceId, const uint8_t* arguments, int size);
