/*
 * Looks up the trace's definition, checks that the argument bytes reach its declared length, then
 * walks the format once, with cursor, remaining and next carrying the position from one argument
 * to the next.
 */
#include "ComposeTraceMessage.h"

#include "LumbrixTran.h"
#include "TraceParsing.h"

std::string ComposeTraceMessage(const LumbrixTran* engine, int32_t traceId, const uint8_t* arguments, int size) {
    if (!engine)
        return kNoTraceMessage;
    const TraceMessageDefMap& map = engine->decoder.TraceMessages();
    const auto it = map.find(traceId);
    if (it == map.end())
        return kNoTraceMessage;
    const TraceMessageDef& def = it->second;
    if (size < 0 || static_cast<int64_t>(size) < static_cast<int64_t>(def.paramLength))
        return kComposeSizeFailed;
    const TraceArgContext context = TraceArgContext::From(&engine->primaryDb);
    const uint8_t* cursor = arguments;
    int remaining = arguments ? size : 0;
    size_t next = 0;
    std::string text;
    for (char c : def.format) {
        if (c == '\t') {
            text += "    ";
        } else if (c == '%') {
            // Each '%' takes one argument and what follows is copied as it stands, so "%d" would
            // give the value and then "d". A failure discards the text built so far.
            if (next >= def.args.size() || !FormatTraceArgument(text, def.args[next], cursor, remaining, context))
                return kComposeFailed;
            ++next;
        } else {
            text += c;
        }
    }
    if (text.empty())
        return kNoTraceMessage;
    return "Message: " + text;
}
