/*
 * Decodes the reports a target sends back for memory, variable, range and acknowledgement
 * requests. DecodeReport picks a decoder by frame type; each opens a header by structure name and
 * field table, reads fields by position, checks the payload against the frame length and passes
 * the result on. Memory and variable reads also fill the channel's PS record, so they run for
 * stored frames too and stop before delivery and handlers. The range, UBDB and acknowledgement
 * decoders shown here only serve a handler, so they return at once when the frame is not live or
 * no handler is installed.
 */
#include "ReportDecoder.h"

#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "RecordIndexFormat.h"
#include "ReportFields.h"

using namespace report_fields;

namespace {

// --- memory read report (114, 156) ---
enum MemoryField { kMemToken, kMemAddress, kMemLength, kMemEncoded, kMemBuf };
// The enum above indexes this table, so both must keep the same order: kMemAddress is 1 and must
// meet "address" at position 1. The same pairing holds for the variable, range and UBDB tables
// below.
constexpr HeaderFieldSpec kMemoryFields[] = {{"token"}, {"address"}, {"length"}, {"encoded"}, {"buf"}};

// --- global-variable return (99, 102) ---
enum VariableField { kGvToken, kGvSize, kGvData };
constexpr HeaderFieldSpec kVariableFields[] = {{"token"}, {"size"}, {"data"}};

// --- memory range (116) ---
enum RangeField {
    // The first four names tell the newer forms of the range report apart from the older one. The
    // four RAM fields must stay consecutive and in this order, because DecodeMemoryRange reads
    // them as kRangeAddressInternal + i.
    kRangeMemTypeNum,
    kRangeToken,
    kRangeLast,
    kRangeNoOfSystemElement,
    kRangeAddressInternal,
    kRangeLengthInternal,
    kRangeAddressExternal,
    kRangeLengthExternal,
    kRangeBuf,
    kRangeNoOfElement,
    kRangeNoOfMcuElement,
    kRangeAddressSoftLa,
    kRangeLengthSoftLa,
    kRangePtrSoftLa,
};
constexpr HeaderFieldSpec kRangeFields[] = {
    {"mem_type_num"},
    {"token"},
    {"last"},
    {"noOfSystemElement"},
    {"address_internal_ram"},
    {"length_internal_ram"},
    {"address_external_ram"},
    {"length_external_ram"},
    {"buf"},
    {"noOfElement"},
    {"noOfMcuElement"},
    {"address_softLA"},
    {"length_softLA"},
    {"ptr_softLA"},
};
// Element tables hold 1 to 2,047 words.
constexpr int64_t kMaxRangeElements = 2047;

// C++ has no zero-length arrays, so a report whose fields are not read still gets a table of one
// entry. DecodeSecondCoreMemoryRange passes it and reads nothing through it.
constexpr HeaderFieldSpec kNoFields[] = {{""}};

// --- UBDB response (123) ---
enum UbdbField { kUbdbToken, kUbdbCommand, kUbdbLength, kUbdbBuf };
constexpr HeaderFieldSpec kUbdbFields[] = {{"token"}, {"command"}, {"length"}, {"buf"}};

constexpr HeaderFieldSpec kSimpleAckFields[] = {{"token"}};
constexpr HeaderFieldSpec kFileSaveFields[] = {{"token"}, {"action"}, {"fill_data_len"}};
constexpr HeaderFieldSpec kQueryAckFields[] = {{"token"}, {"ack_cmd_type"}, {"return_code"}};

// Reads the required fields 0 .. N-1 of the field table in order.
template <int N> bool RequiredAll(PsHeaderReader& header, int64_t (&values)[N]) {
    // N comes from the size of the values array, so that array must be as long as the field table.
    // The loop stops at the first field that fails, leaving the later values as they were.
    for (int i = 0; i < N; ++i)
        if (!header.Required(i, values[i]))
            return false;
    return true;
}

// A report of three required values for a handler (context, a, b, c).
void DecodeThreeWordReport(TraceDecoder& decoder, PsFrame& frame,
                           const ResponseHandlerEntry<ResponseHandlers::QueryAckFn>& entry,
                           const char* structName, const HeaderFieldSpec (&specs)[3], Slot slot) {
    // One function serves both handler kinds, which works only while their function types are
    // identical; a change to either signature stops the build here.
    static_assert(std::is_same_v<ResponseHandlers::QueryAckFn, ResponseHandlers::FileSaveFn>);
    if (!frame.Live() || !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    int64_t v[3] = {};
    if (!OpenReport(header, frame, structName, nullptr, specs, slot) || !RequiredAll(header, v))
        return;
    // The values go out in table order, so reordering kFileSaveFields or kQueryAckFields would
    // swap the handler's arguments without any compile error.
    entry.fn(entry.context, static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
             static_cast<int32_t>(v[2]));
}

// The range reply every form but the older one gives: no RAM values or
// element tables, the whole report.
void CallRangeWithWholeReport(const ResponseHandlers& handlers, const PsFrame& frame, int32_t token,
                              int32_t last) {
    // The callers have already checked that the handler is installed; this function calls it
    // without asking again.
    const auto& entry = handlers.memoryRangeHandler;
    const ReportBytes empty;
    ReportBytes whole;
    TakeBytes(whole, frame, 0, frame.length);
    entry.fn(entry.context, 0, 0, 0, 0, empty, empty, empty, whole, token, last);
}

} // namespace

// --- run-length data ---

bool DecodeMemoryRle(const uint8_t* source, int length, std::vector<uint8_t>& output, int& outputLength) {
    // The data is a sequence of control bytes. A control of 0 to 210 repeats the next byte that
    // many times; 211 to 255 copies control - 210 literal bytes, so 1 to 45. Example: 03 41 D4 10
    // 20 gives 41 41 41 10 20, since D4 is 212 and announces two literals; outputLength becomes 5.
    constexpr int kStep = 1024;
    constexpr unsigned kRepeatLimit = 210;
    int64_t produced = 0;
    // The buffer only grows, in steps of 1024: a need of 1025 bytes resizes it to 2048. Its size
    // is therefore not the decoded length, and bytes past outputLength are left over from growth
    // or from earlier use; callers must go by outputLength.
    auto reserve = [&output](int64_t needed) {
        if (needed > static_cast<int64_t>(output.size())) {
            const int64_t rounded = (needed + kStep - 1) / kStep * kStep;
            output.resize(static_cast<size_t>(rounded));
        }
    };
    int i = 0;
    bool complete = true;
    while (source && i < length) {
        const unsigned control = source[i++];
        int64_t count = 0;
        if (control <= kRepeatLimit) {
            count = control;
            // The same exit covers a control byte at the very end of the source and a run that
            // would push the output over kMaxMemoryRleOutput. The limit is tested before reserve,
            // so a bad run never enlarges the buffer.
            if (i >= length || produced + count > kMaxMemoryRleOutput) {
                complete = false; // the repeated byte is missing
                break;
            }
            const uint8_t value = source[i++];
            // A count of zero still uses up its value byte but writes nothing, so the pair 00 xx
            // is skipped.
            if (count == 0)
                continue;
            reserve(produced + count);
            std::memset(output.data() + produced, value, static_cast<size_t>(count));
        } else {
            count = control - kRepeatLimit;
            if (count > length - i || produced + count > kMaxMemoryRleOutput) {
                complete = false; // literal bytes beyond the source
                break;
            }
            reserve(produced + count);
            std::memcpy(output.data() + produced, source + i, static_cast<size_t>(count));
            i += static_cast<int>(count);
        }
        produced += count;
    }
    if (!complete) {
        // The -1 is what DecodeMemoryReport tests; it does not look at the return value. Bytes
        // decoded before the failure stay in output but are not to be used. A null source or a
        // length of zero does not come here: it succeeds with length 0.
        outputLength = -1;
        return false;
    }
    outputLength = static_cast<int>(produced);
    return true;
}

// --- the name of a variable read, kept with its stored frame ---
//
// The reply names no variable: its name is the one the engine sent the read
// under. A log that stores raw frames keeps it behind the reply's bytes:
// the name, its NUL, then the count of those bytes (16 bits, little-endian).
// The reply's own fields stand where they stood, so a reader that knows
// nothing of the tail still reads the value; a frame without the tail (an
// older log) gives no stored name.

namespace {

constexpr int64_t kVariableNameTailCount = 2;

// Finds the tail by reading backwards from the end of the frame. For the name abc the tail is 61
// 62 63 00 04 00: the count is 4, so the text starts 2 + 4 bytes before the end and the name is
// its first three bytes. The result is false, with name untouched, whenever the bytes do not fit
// this shape.
bool StoredVariableName(const PsFrame& frame, int64_t valueEnd, std::string& name) {
    const int64_t spare = frame.length - valueEnd;
    // At least one text byte and the two count bytes must follow the value; this also keeps the
    // reads of end[-2] and end[-1] behind it.
    if (spare < kVariableNameTailCount + 1)
        return false;
    const uint8_t* end = frame.data + frame.length;
    const int64_t counted = static_cast<int64_t>(end[-2]) | (static_cast<int64_t>(end[-1]) << 8);
    // A kept name is never empty: a count of 1 is an older frame's padding.
    if (counted < 2 || counted > spare - kVariableNameTailCount)
        return false;
    const uint8_t* text = end - kVariableNameTailCount - counted;
    // The counted text must end in a NUL and hold no earlier one, which tells a kept name from
    // other bytes that happen to follow the value.
    if (text[counted - 1] != 0 || std::memchr(text, 0, static_cast<size_t>(counted - 1)))
        return false;
    name.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(counted - 1));
    return true;
}

// Writes the tail that StoredVariableName reads, so the two layouts must change together. The
// record must already hold its raw frame, as the caller checks.
void KeepVariableNameWithFrame(PS_Trc_Prim& record, const std::string& name) {
    const size_t counted = name.size() + 1;
    const size_t length = record.rawLength + counted + kVariableNameTailCount;
    if (length > RawFrameHeader::kMaxFrameLength)
        return; // kept without it: the frame would no longer fit its entry
    // The new frame is built in a separate vector, so the record's old bytes are still intact
    // while they are copied and SetRawFrame gets a source that is not the record's own buffer.
    std::vector<uint8_t> frame(record.rawFrame.get(), record.rawFrame.get() + record.rawLength);
    frame.insert(frame.end(), name.begin(), name.end());
    frame.push_back(0);
    frame.push_back(static_cast<uint8_t>(counted & 0xFF));
    frame.push_back(static_cast<uint8_t>(counted >> 8));
    record.SetRawFrame(frame.data(), static_cast<uint32_t>(frame.size()));
}

} // namespace

// --- dispatch ---

void ReportDecoder::DecodeReport(TraceDecoder& decoder, PsFrame& frame) {
    // Types 114 and 156 share one decoder and differ only in the flag, which adds the second
    // handler for 156. A type without a case is ignored and no error is reported.
    switch (frame.type) {
    case 99:
    case 102:
        DecodeVariableReport(decoder, frame);
        return;
    case 114:
        DecodeMemoryReport(decoder, frame, false);
        return;
    case 156:
        DecodeMemoryReport(decoder, frame, true);
        return;
    case 116:
        DecodeMemoryRange(decoder, frame);
        return;
    case 145:
        DecodeSecondCoreMemoryRange(decoder, frame);
        return;
    case 123:
        DecodeUbdbResponse(decoder, frame);
        return;
    case 130:
        DecodeSimpleAck(decoder, frame);
        return;
    case 136:
        DecodeFileSaveReport(decoder, frame);
        return;
    case 144:
        DecodeQueryAck(decoder, frame);
        return;
    case 118:
        DecodeKdwpPacket(decoder, frame);
        return;
    case 119:
        DecodeCtiResponse(decoder, frame);
        return;
    case 120:
        DecodeVersionReport(decoder, frame);
        return;
    case 124:
        DecodeGdiSnapshot(decoder, frame);
        return;
    case 125:
        DecodeSleepModeReport(decoder, frame);
        return;
    case 126:
        DecodeFileTransferReport(decoder, frame);
        return;
    case 127:
        DecodeStackStatistics(decoder, frame);
        return;
    case 128:
        DecodeSoftTracerReport(decoder, frame);
        return;
    case 131:
        DecodeVirtualChannelPacket(decoder, frame);
        return;
    case 146:
        DecodeRazeHeaderReport(decoder, frame);
        return;
    case 147:
        DecodeBufferMonitorReport(decoder, frame);
        return;
    case 152:
        DecodeLoopbackReport(decoder, frame);
        return;
    case 155:
        DecodeScreenCapture(decoder, frame);
        return;
    case 157:
        DecodeRaruConfig(decoder, frame);
        return;
    default:
        return;
    }
}

PsReportParser& DefaultReportParser() {
    // Built on the first call and then shared by all callers, so the parser should keep no
    // per-frame state; the decoders below keep theirs in the frame's channel or in locals.
    static ReportDecoder parser;
    return parser;
}

// --- memory and variable reads ---

void ReportDecoder::DecodeMemoryReport(TraceDecoder& decoder, PsFrame& frame, bool secondForm) {
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_read_memory_addr_report_struct", nullptr, kMemoryFields, kMemorySlot,
                    AllBut(kMemBuf)))
        return;
    int64_t token = 0, address = 0, length = 0, encoded = 0;
    if (!header.Required(kMemToken, token) || !header.Required(kMemAddress, address) ||
        !header.Required(kMemLength, length))
        return;
    header.Optional(kMemEncoded, encoded);
    if (!RequireOffsetField(header, kMemBuf))
        return;
    // Only the low byte decides: 0x01 selects run-length data, while 0x100 counts as plain.
    encoded &= 0xFF;
    const int64_t start = header.Offset(kMemBuf);
    const int64_t remaining = frame.length - start;

    const uint8_t* data = nullptr;
    int64_t dataLength = 0;
    if (encoded != 0) {
        if (remaining < 0)
            return;
        // The decoded bytes live in the channel's buffer, which the next encoded report on that
        // channel overwrites. A handler given this pointer must copy what it wants to keep.
        std::vector<uint8_t>& out = frame.channel->reportData;
        int produced = 0;
        DecodeMemoryRle(frame.data + start, static_cast<int>(remaining), out, produced);
        data = out.data();
        dataLength = produced;
    } else {
        // Plain data must hold at least the announced length, and surplus bytes are ignored: with
        // length 16 and 20 bytes remaining, 16 are used. A negative length passes this test and is
        // rejected by the dataLength check below.
        if (remaining < length) {
            decoder.ReportFrameError(frame, ReportTexts::kIncorrectMemoryFrame);
            return;
        }
        data = frame.data + start;
        dataLength = length;
    }
    if (dataLength < 0) {
        decoder.ReportFrameError(frame, ReportTexts::kIncorrectMemoryFrame);
        return;
    }

    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsRawData;
    // The record keeps at most kMaxRecordBytes of the data, while the handlers further down
    // receive the full length.
    r.SetLocalParam(dataLength > 0 ? data : nullptr,
                    static_cast<uint16_t>(dataLength < kMaxRecordBytes ? dataLength : kMaxRecordBytes));
    // Eleven bytes hold "0x", eight hex digits and the NUL, the longest 32-bit address. The whole
    // array is stored, so a shorter text such as 0x1234 is followed by zeros from the initializer.
    char label[11] = {};
    std::snprintf(label, sizeof label, "0x%x", static_cast<unsigned>(address));
    r.SetPeerMsg(label, sizeof label);
    // A re-decoded frame ends here with its record complete; going on would deliver it a second
    // time and answer a request long finished.
    if (!frame.Live())
        return;
    decoder.DeliverPs(frame, true);
    const ResponseHandlers& handlers = decoder.Handlers();
    const auto t = static_cast<int32_t>(token & 0xFF);
    const auto n = static_cast<int32_t>(dataLength);
    if (handlers.memoryReadHandler.Installed())
        handlers.memoryReadHandler.fn(t, n, data, handlers.memoryReadHandler.context);
    if (secondForm && handlers.sdDumpReadHandler.Installed())
        handlers.sdDumpReadHandler.fn(t, n, data, handlers.sdDumpReadHandler.context);
}

void ReportDecoder::DecodeVariableReport(TraceDecoder& decoder, PsFrame& frame) {
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_gv_return", nullptr, kVariableFields, kVariableSlot, AllBut(kGvData)))
        return;
    int64_t token = 0, size = 0;
    if (!header.Required(kGvToken, token) || !header.Required(kGvSize, size))
        return;
    if (!RequireOffsetField(header, kGvData))
        return;
    // Narrowing to 32 bits turns a size of 0xFFFFFFFF into -1, which the size < 0 test then
    // rejects.
    size = static_cast<int32_t>(size);
    const int64_t start = header.Offset(kGvData);
    // This is the sum of the field widths, which can be less than the offset of data. With widths
    // of 4 and 2, data at offset 8 and size 4, an 11-byte frame passes the first test (5 bytes
    // left) but fails Fits, as the value would end at 12.
    const int64_t headerWidth = header.ByteSize(kGvToken) + header.ByteSize(kGvSize);
    // The value must also lie inside the payload where the structure puts it
    // (padding before `data` would otherwise carry the read past the end).
    if (frame.length - headerWidth < size || size < 0 || !Fits(frame, start, size)) {
        decoder.ReportFrameError(frame, ReportTexts::kIncorrectGvFrame);
        return;
    }

    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsRawData;
    const uint8_t* data = frame.data + start;
    TakeLocalParam(r, frame, start, size);
    // A stored frame keeps the name it was read under; the engine's pending
    // name belongs to the last read sent, not to this one.
    std::string label;
    if (frame.Live() || !StoredVariableName(frame, start + size, label))
        label = decoder.PendingReadLabel();
    const size_t labelBytes = label.size() + 1 < kMaxRecordBytes ? label.size() + 1 : kMaxRecordBytes;
    r.SetPeerMsg(label.c_str(), static_cast<uint16_t>(labelBytes));
    if (!frame.Live())
        return;
    // The name is appended only when the record holds the complete frame, because the reader
    // expects the tail behind the value at the end of the bytes. It must happen before DeliverPs
    // so that the delivered record already carries it.
    if (decoder.RawFrameLog() && r.rawFrame && r.rawLength == static_cast<uint32_t>(frame.length))
        KeepVariableNameWithFrame(r, label);
    decoder.DeliverPs(frame, true);
    const auto& entry = decoder.Handlers().memoryReadHandler;
    if (entry.Installed())
        entry.fn(static_cast<int32_t>(token & 0xFF), static_cast<int32_t>(size), data, entry.context);
}

// --- memory ranges ---

void ReportDecoder::DecodeMemoryRange(TraceDecoder& decoder, PsFrame& frame) {
    const ResponseHandlers& handlers = decoder.Handlers();
    if (!frame.Live() || !handlers.memoryRangeHandler.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_query_memory_range_report_struct", nullptr, kRangeFields, kRangeSlot,
                    AllBut(kRangeBuf)))
        return;
    int64_t v = 0;
    // The presence of a field in the target's structure selects the form. This one can split its
    // answer over several reports: it passes on token and last, and a report without a last field
    // counts as the final one.
    if (header.Has(kRangeMemTypeNum)) {
        int32_t token = 0;
        int32_t last = 1;
        if (header.Optional(kRangeToken, v))
            token = static_cast<int32_t>(v & 0xFF);
        if (header.Optional(kRangeLast, v))
            last = static_cast<int32_t>(v & 0xFF);
        CallRangeWithWholeReport(handlers, frame, token, last);
        return;
    }
    if (header.Has(kRangeNoOfSystemElement)) {
        CallRangeWithWholeReport(handlers, frame, 0, 1);
        return;
    }

    int64_t ram[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!header.Required(kRangeAddressInternal + i, ram[i]))
            return;
    ReportBytes systemElements, softLa, mcuElements;
    int64_t elements = 0, mcu = 0, softLength = 0;
    // A count outside 1 to 2047 is treated as no table, not as an error. `buf` is demanded only
    // when at least one table is present.
    const bool hasElements =
        header.Optional(kRangeNoOfElement, elements) && elements >= 1 && elements <= kMaxRangeElements;
    const bool hasMcu = header.Optional(kRangeNoOfMcuElement, mcu) && mcu >= 1 && mcu <= kMaxRangeElements;
    if ((hasElements || hasMcu) && !RequireOffsetField(header, kRangeBuf))
        return;
    // The tables follow `buf`; only the whole words inside the payload are
    // taken.
    const int64_t start = header.Offset(kRangeBuf);
    // Rounds down to whole words: if 5 words are announced but 14 bytes remain, 12 bytes are
    // taken, so the handler may get fewer words than the count said.
    auto takeWords = [&frame](ReportBytes& out, int64_t offset, int64_t words) {
        TakeBytes(out, frame, offset, BytesInside(frame, offset, 4 * words) / 4 * 4);
    };
    if (hasElements)
        takeWords(systemElements, start, elements);
    // The second table's place follows from the announced size of the first, not from the bytes
    // actually taken: with 3 system elements it starts 12 bytes after `buf`, and without any it
    // starts at `buf` itself.
    if (hasMcu)
        takeWords(mcuElements, start + (hasElements ? 4 * elements : 0), mcu);
    if (header.Optional(kRangeLengthSoftLa, softLength) && softLength != 0) {
        const uint32_t words[3] = {static_cast<uint32_t>(header.Value(kRangeAddressSoftLa)),
                                   static_cast<uint32_t>(softLength),
                                   static_cast<uint32_t>(header.Value(kRangePtrSoftLa))};
        // The three words are packed low byte first whatever the host's byte order: a length of
        // 0x1234 fills bytes 4 to 7 with 34 12 00 00. With a length of zero or no length field,
        // softLa stays empty.
        softLa.resize(12);
        for (int w = 0; w < 3; ++w)
            for (int b = 0; b < 4; ++b)
                softLa[static_cast<size_t>(4 * w + b)] = static_cast<char>(words[w] >> (8 * b));
    }
    const auto& entry = handlers.memoryRangeHandler;
    // This older form sends the four RAM values and the tables with an empty whole report, the
    // reverse of CallRangeWithWholeReport, and is complete in one report (token 0, last 1).
    entry.fn(entry.context, static_cast<uint32_t>(ram[0]), static_cast<uint32_t>(ram[1]),
             static_cast<uint32_t>(ram[2]), static_cast<uint32_t>(ram[3]), systemElements, softLa,
             mcuElements, ReportBytes(), 0, 1);
}

void ReportDecoder::DecodeSecondCoreMemoryRange(TraceDecoder& decoder, PsFrame& frame) {
    const ResponseHandlers& handlers = decoder.Handlers();
    if (!frame.Live() || !handlers.memoryRangeHandler.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_query_fcore_memory_range_report_struct", nullptr, kNoFields,
                    kSecondCoreRangeSlot))
        return;
    CallRangeWithWholeReport(handlers, frame, 0, 1);
}

// --- UBDB and acknowledgements ---

void ReportDecoder::DecodeUbdbResponse(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().ubdbHandler;
    if (!frame.Live() || !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_ubdb_response_struct", nullptr, kUbdbFields, kUbdbSlot,
                    AllBut(kUbdbBuf)))
        return;
    int64_t token = 0, command = 0, length = 0;
    if (!header.Required(kUbdbToken, token) || !header.Required(kUbdbCommand, command) ||
        !header.Required(kUbdbLength, length))
        return;
    command &= 0xFF;
    length = static_cast<int32_t>(length);
    ReportBytes data;
    // Only commands 2 and 5 carry data; for any other command the handler still gets its token,
    // with empty data.
    if (command == 2 || command == 5) {
        const int64_t remaining =
            frame.length -
            (header.ByteSize(kUbdbToken) + header.ByteSize(kUbdbCommand) + header.ByteSize(kUbdbLength));
        // The announced length only serves to reject a short frame. What is then requested is the
        // whole remainder: with 9 bytes left and a length of 4, TakeBytes is asked for 9.
        if (remaining < length) {
            decoder.ReportFrameError(frame, ReportTexts::kIncorrectUbdbFrame);
            return;
        }
        if (!RequireOffsetField(header, kUbdbBuf))
            return;
        TakeBytes(data, frame, header.Offset(kUbdbBuf), remaining);
    }
    entry.fn(entry.context, static_cast<int32_t>(token & 0xFF), data);
}

void ReportDecoder::DecodeSimpleAck(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().simpleAckHandler;
    if (!frame.Live() || !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    int64_t token = 0;
    if (!OpenReport(header, frame, "tst_simple_ack_struct", nullptr, kSimpleAckFields, kSimpleAckSlot) ||
        !header.Required(0, token))
        return;
    // This token keeps 16 bits, unlike the memory, range and UBDB replies, which pass on only the
    // low 8: 0x12345 arrives as 0x2345.
    entry.fn(entry.context, static_cast<uint16_t>(token));
}

void ReportDecoder::DecodeFileSaveReport(TraceDecoder& decoder, PsFrame& frame) {
    DecodeThreeWordReport(decoder, frame, decoder.Handlers().fileSaveHandler,
                          "tst_file_save_report_headerstruct", kFileSaveFields, kFileSaveSlot);
}

void ReportDecoder::DecodeQueryAck(TraceDecoder& decoder, PsFrame& frame) {
    DecodeThreeWordReport(decoder, frame, decoder.Handlers().queryAckHandler,
                          "tst_general_query_cmd_ack_report_struct", kQueryAckFields, kQueryAckSlot);
}
