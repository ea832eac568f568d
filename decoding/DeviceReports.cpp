// The device and tool reports of the target (ReportDecoder.h).
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "ByteStream.h"
#include "ReportDecoder.h"
#include "ReportFields.h"
#include "TargetTypeDB.h"
#include "TraceParsing.h"
#include "Utf16Text.h"

using namespace report_fields;

namespace {

// --- packets copied into a buffer of the decoder (KDWP, CTI) ---
enum PacketField { kPacketBufLength };
// The enum values index this table, so both must keep the same order; the same holds for the other
// field enums and tables here.
constexpr HeaderFieldSpec kPacketFields[] = {{"buf_length"}};

// The texts of one packet report.
struct PacketTexts {
    // The structure to look up in the database, then the error texts for a frame that is too
    // short, a length that does not fit the frame, and a length above the limit.
    const char* structName;
    const char* shortFrame;
    const char* badLength;
    const char* tooLong;
};
constexpr PacketTexts kKdwpTexts = {"tst_kdwp_packet_header_struct", "Incorrect KDWP packet frame.",
                                    "Incorrect KDWP packet.", "KDWP packet length exceeds 1024."};
constexpr PacketTexts kCtiTexts = {"tst_cti_response_header_struct", "Incorrect CTI response packet frame.",
                                   "Incorrect CTI packet.", "CTI packet length exceeds 1024."};
constexpr PacketTexts kVirtualChannelTexts = {
    "tst_vc_packet_header_struct", "Incorrect Virtual Channel packet frame.",
    "Incorrect Virtual Channel packet.", "Virtual Channel packet length exceeds 1024."};
// Upper bound for the packet copies into the decoder's and the channels' buffers, and for the
// summed RAZE lengths.
constexpr int64_t kMaxPacket = 1024;

// The packet's length from `buf_length`, checked against the bytes after
// the structure and against the packet limit; -1 after the report.
int64_t CheckedPacketLength(TraceDecoder& decoder, PsFrame& frame, PsHeaderReader& header, int field,
                            const PacketTexts& texts) {
    int64_t length = 0;
    if (!header.Required(field, length))
        return -1;
    // The packet follows the structure, so in a 100-byte frame with an 8-byte structure at most 92
    // bytes are accepted.
    if (length < 0 || length > frame.length - header.Size()) {
        decoder.ReportFrameError(frame, texts.badLength);
        return -1;
    }
    // Tested after the fit: a length of 2000 in a 500-byte frame is reported as incorrect, in a
    // 3000-byte frame as too long.
    if (length > kMaxPacket) {
        decoder.ReportFrameError(frame, texts.tooLong);
        return -1;
    }
    return length;
}

// Shared path of the KDWP and CTI packets. They exist only for their handler, so a stored frame,
// or a handler installed without its context, ends the decoding before the header is even looked
// up.
void DecodePacket(TraceDecoder& decoder, PsFrame& frame,
                  const ResponseHandlerEntry<ResponseHandlers::PacketFn>& entry, uint8_t* buffer,
                  const PacketTexts& texts, Slot slot) {
    if (!frame.Live() || !entry.InstalledWithContext())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, texts.structName, texts.shortFrame, kPacketFields, slot))
        return;
    const int64_t length = CheckedPacketLength(decoder, frame, header, kPacketBufLength, texts);
    if (length < 0)
        return;
    // The length check has already bounded this copy on both sides. The buffer is reused by the
    // next packet of its kind, so its content holds only until then.
    std::memcpy(buffer, frame.data + header.Size(), static_cast<size_t>(length));
    entry.fn(static_cast<int32_t>(length), buffer, entry.context);
}

// --- virtual channel packet (131) ---
enum VirtualChannelField { kVcChannelId, kVcBufLength };
constexpr HeaderFieldSpec kVirtualChannelFields[] = {{"channel_id"}, {"buf_length"}};

// --- GDI snapshot (124) ---
enum GdiField {
    // The values from status to clip_length must stay consecutive, as DecodeGdiSnapshot reads them
    // in one loop and indexes its array by the distance from status.
    kGdiFrameNumber,
    kGdiSfn,
    kGdiTimeStamp,
    kGdiStatus,
    kGdiLayerCount,
    kGdiDriveIndex,
    kGdiClipIndex,
    kGdiToken,
    kGdiClipLength,
    kGdiBuf
};
constexpr HeaderFieldSpec kGdiFields[] = {{"frame_number"}, {"sfn"},         {"time_stamp"}, {"status"},
                                          {"layer_count"},  {"drive_index"}, {"clip_index"}, {"token"},
                                          {"clip_length"},  {"buf"}};

// --- sleep mode (125) ---
enum SleepField { kSleepFrameNumber, kSleepSfn, kSleepToken, kSleepTimeStamp, kSleepStatus };
constexpr HeaderFieldSpec kSleepFields[] = {{"frame_number"}, {"sfn"}, {"token"}, {"time_stamp"}, {"status"}};

// --- file transfer (126) ---
enum TransferField {
    kTransferFrameNumber,
    kTransferSfn,
    kTransferToken,
    kTransferTimeStamp,
    kTransferStartAddress,
    kTransferPathLength,
    kTransferDataLength
};
constexpr HeaderFieldSpec kTransferFields[] = {{"frame_number"}, {"sfn"},           {"token"},
                                               {"time_stamp"},   {"start_address"}, {"path_length"},
                                               {"data_length"}};

// --- dynamic stack statistics (127) ---
enum StackField { kStackFrameNumber, kStackSfn, kStackTimeStamp, kStackBufLength, kStackBuf };
constexpr HeaderFieldSpec kStackFields[] = {
    {"frame_number"}, {"sfn"}, {"time_stamp"}, {"buf_length"}, {"buf"}};

// --- software tracer (128) ---
enum SoftTracerField {
    // The values from start_time1 to buffer_wrap_around must stay consecutive and in this order:
    // they are read in a loop and passed to the handler by position.
    kStFrameNumber,
    kStTimeStamp,
    kStStartTime1,
    kStStartTime2,
    kStBufferStart,
    kStBufferEnd,
    kStBufferCurrent,
    kStTimeScale,
    kStWrapAround
};
constexpr HeaderFieldSpec kSoftTracerFields[] = {{"frame_number"},
                                                 {"time_stamp"},
                                                 {"start_time1"},
                                                 {"start_time2"},
                                                 {"buffer_start_addr"},
                                                 {"buffer_end_addr"},
                                                 {"buffer_current_index_addr"},
                                                 {"time_scale_for_one_sec"},
                                                 {"buffer_wrap_around"}};

// --- RAZE header (146) ---
constexpr HeaderFieldSpec kRazeFields[] = {{"main_desc_len"}, {"addon_desc_len"}, {"init_blk_len"}};
// The three 32-bit length fields that end the structure.
constexpr int kRazeLengthFieldBytes = 12;

// --- buffer monitor (147) ---
enum BufMonitorField { kBmToken, kBmAckType, kBmPathLength, kBmBuf };
constexpr HeaderFieldSpec kBufMonitorFields[] = {{"token"}, {"ack_type"}, {"path_length"}, {"buf"}};
// The path text's room, its NUL included.
constexpr size_t kMaxPathBytes = 512;

// --- loop-back (152) ---
constexpr HeaderFieldSpec kLoopbackFields[] = {{"token"}, {"data_len"}};
// Exclusive limit: the longest accepted loop-back block has 1023 bytes.
constexpr uint32_t kMaxLoopbackData = 1024;

// --- quick screen capture (155) ---
enum CaptureField { kCapRes, kCapToken, kCapTime, kCapDataLen, kCapData };
constexpr HeaderFieldSpec kCaptureFields[] = {{"res"}, {"token"}, {"time"}, {"data_len"}, {"data"}};

// --- RARU configuration (157) ---
enum RaruField { kRaruCnt, kRaruStartTime1, kRaruStartTime2, kRaruTimeScale, kRaruSamplingPeriod };
// The last four entries must stay consecutive after cnt, because DecodeRaruConfig reads them by
// counting up from start_time1.
constexpr HeaderFieldSpec kRaruFields[] = {
    {"cnt"}, {"start_time1"}, {"start_time2"}, {"time_scale_for_one_sec"}, {"sampling_period"}};
constexpr const char* kRaruStruct = "ST_TARSK_ASM_LoggingHeader";
// The configuration buffer holds at most this many field values.
constexpr int64_t kMaxRaruFields = 52;

// The text of `length` bytes at data up to the first NUL.
std::string_view CText(const uint8_t* data, size_t length) {
    // The search stays within the given length, so a text without a NUL is taken whole. The view
    // points into the frame and must not outlive its bytes.
    const void* nul = std::memchr(data, 0, length);
    return {reinterpret_cast<const char*>(data),
            nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : length};
}

// The version texts of the database: the field-name texts of the typedef
// entries (no alias chain followed); empty when absent.
std::string_view VersionText(const TargetTypeDB* db, std::string_view entry) {
    // The view points into the database's own entry, so it holds only while the database keeps
    // that entry.
    if (!db)
        return {};
    const FieldFormat* f = db->Typedefs().Find(entry);
    return f ? std::string_view(f->fieldName) : std::string_view();
}

} // namespace

// --- version ---

void ReportDecoder::DecodeVersionReport(TraceDecoder& decoder, PsFrame& frame) {
    // This report is read by fixed positions instead of a database structure: two 16-bit
    // little-endian lengths, then the hardware and software texts. It can therefore be read even
    // when the database belongs to another target.
    const uint8_t* p = frame.data;
    const int64_t n = frame.length;
    // The two lengths take four bytes, so a shorter frame cannot be measured at all.
    if (n <= 3) {
        decoder.ReportFrameError(frame, ReportTexts::kVersionSizeError);
        return;
    }
    const int64_t hwLength = p[0] | p[1] << 8;
    const int64_t swLength = p[2] | p[3] << 8;
    // With lengths 6 and 10 the texts end at byte 20, and a shorter frame is refused before they
    // are touched.
    const int64_t texts = 4 + hwLength + swLength;
    if (n < texts) {
        decoder.ReportFrameError(frame, ReportTexts::kVersionSizeError);
        return;
    }
    const std::string_view hw = CText(p + 4, static_cast<size_t>(hwLength));
    const std::string_view sw = CText(p + 4 + hwLength, static_cast<size_t>(swLength));
    std::string line = "Target version   -- HW: ";
    // Shows the first six characters, the same part that the database comparison below uses.
    line.append(hw.substr(0, 6));
    line += ", SW: ";
    line.append(sw);
    line += '.';
    decoder.ReportFrameInfo(frame, line, true);

    // Bytes after the two texts must form one more length and text. A frame ending exactly here
    // has no internal version and goes straight to the database comparison.
    if (n > texts) {
        // A single extra byte cannot hold the 16-bit length; -1 sends that case to the error
        // below.
        const int64_t internalLength = n >= texts + 2 ? (p[texts] | p[texts + 1] << 8) : -1;
        // The third text must end exactly at the frame's end: with texts = 20 and an internal
        // length of 5 the frame must have 27 bytes. The target version line has already been
        // reported by now, but the database comparison is skipped.
        if (internalLength < 0 || n != texts + 2 + internalLength) {
            decoder.ReportFrameError(frame, ReportTexts::kVersionSizeError);
            return;
        }
        std::string internal = "Internal SW version of Target: ";
        internal.append(CText(p + texts + 2, static_cast<size_t>(internalLength)));
        internal += '.';
        decoder.ReportFrameInfo(frame, internal, true);
    }

    // Does the database belong to this target?
    const std::string_view dbHw = VersionText(frame.db, "TARGET_HW_VERSION_FOR_LUMBRIX");
    const std::string_view dbSw = VersionText(frame.db, "TARGET_SW_VERSION_FOR_LUMBRIX");
    // A database without both version texts counts as a mismatch here, whereas
    // CheckCodecLibraryVersion accepts that case. The software texts must be equal in full, the
    // hardware texts in their first six characters.
    const bool matches = !dbHw.empty() && !dbSw.empty() && sw == dbSw && hw.substr(0, 6) == dbHw.substr(0, 6);
    // Even on a mismatch there is no warning while the decoder's trace messages are empty.
    if (matches || decoder.TraceMessages().empty())
        return;
    std::string warning = TraceTexts::kWrongDatabase;
    warning += "Target Version:\r\n";
    // The warning carries the whole hardware text, not the six characters shown in the version
    // line.
    warning.append(hw);
    warning += "\r\n";
    warning.append(sw);
    decoder.ReportFrameError(frame, warning);
}

// --- packets ---

void ReportDecoder::DecodeKdwpPacket(TraceDecoder& decoder, PsFrame& frame) {
    DecodePacket(decoder, frame, decoder.Handlers().kdwpHandler, decoder.Buffers().kdwp, kKdwpTexts,
                 kKdwpSlot);
}

void ReportDecoder::DecodeCtiResponse(TraceDecoder& decoder, PsFrame& frame) {
    DecodePacket(decoder, frame, decoder.Handlers().ctiHandler, decoder.Buffers().cti, kCtiTexts, kCtiSlot);
}

void ReportDecoder::DecodeVirtualChannelPacket(TraceDecoder& decoder, PsFrame& frame) {
    // The packet goes to a live client: never sent again from a stored frame.
    if (!frame.Live())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, kVirtualChannelTexts.structName, kVirtualChannelTexts.shortFrame,
                    kVirtualChannelFields, kVirtualChannelSlot))
        return;
    int64_t id = 0;
    if (!header.Required(kVcChannelId, id))
        return;
    // Only the low byte selects the channel: a field value of 0x105 addresses channel 5.
    id &= 0xFF;
    PsVirtualChannelTable& table = decoder.VirtualChannels();
    if (static_cast<size_t>(id) >= table.size())
        return;
    PsVirtualChannel& channel = table[static_cast<size_t>(id)];
    // A channel without a complete endpoint and buffer drops its packet silently. As this comes
    // before the length check, a bad length for such a channel is not reported either.
    if (!channel.endpoint.data || !channel.endpoint.context || !channel.buffer)
        return;
    const int64_t length = CheckedPacketLength(decoder, frame, header, kVcBufLength, kVirtualChannelTexts);
    if (length < 0)
        return;
    // Each channel copies into its own buffer, so a packet for one channel leaves another
    // channel's last packet intact.
    std::memcpy(channel.buffer.get(), frame.data + header.Size(), static_cast<size_t>(length));
    channel.endpoint.data(static_cast<int>(id), static_cast<int>(length), channel.buffer.get(),
                          channel.endpoint.context);
}

// --- records ---

void ReportDecoder::DecodeGdiSnapshot(TraceDecoder& decoder, PsFrame& frame) {
    PsHeaderReader header(decoder, frame);
    // buf is left out of the field mask because just its offset is used: it marks where the image
    // bytes begin.
    if (!OpenReport(header, frame, "tst_gdi_snapshot_report_struct", nullptr, kGdiFields, kGdiSlot,
                    AllBut(kGdiBuf)))
        return;
    // The record belongs to the frame's work area and is reused, so a value that is not set here
    // may come from an earlier frame.
    PS_Trc_Prim& r = frame.channel->ps;
    if (!ReadRecordStamp(header, r, kGdiFrameNumber, kGdiTimeStamp, kGdiSfn))
        return;
    // Six values, status (3) to clip_length (8); a field's place in the array is its enum value
    // minus 3.
    int64_t v[kGdiClipLength - kGdiStatus + 1] = {};
    for (int i = kGdiStatus; i <= kGdiClipLength; ++i)
        if (!header.Required(i, v[i - kGdiStatus]))
            return;
    if (!RequireOffsetField(header, kGdiBuf))
        return;
    r.kind = kPsScreenImage;
    // The snapshot's values travel in general-purpose members of the record. A reader of a
    // kPsScreenImage record has to use the same mapping: layer count in destModId, drive index in
    // sapId, clip index in srcModId and token in traceId.
    r.msgId = static_cast<uint32_t>(v[kGdiStatus - kGdiStatus]);
    r.destModId = static_cast<uint32_t>(v[kGdiLayerCount - kGdiStatus]);
    r.sapId = static_cast<uint32_t>(v[kGdiDriveIndex - kGdiStatus]);
    r.srcModId = static_cast<uint32_t>(v[kGdiClipIndex - kGdiStatus]);
    r.traceId = static_cast<uint32_t>(v[kGdiToken - kGdiStatus]);
    // The image bytes start at the offset of buf, and clip_length gives their number.
    TakeLocalParam(r, frame, header.Offset(kGdiBuf), v[kGdiClipLength - kGdiStatus]);
    DeliverStamped(decoder, frame);
}

void ReportDecoder::DecodeSleepModeReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().sleepModeHandler;
    // A live report without a handler is dropped whole, its record included. A stored frame is
    // decoded regardless, because its reader wants the record and not the handler call.
    if (frame.Live() && !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_sleep_mode_report_struct", nullptr, kSleepFields, kSleepModeSlot))
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    int64_t token = 0, status = 0;
    if (!header.Required(kSleepToken, token) ||
        !ReadRecordStamp(header, r, kSleepFrameNumber, kSleepTimeStamp, kSleepSfn) ||
        !header.Required(kSleepStatus, status))
        return;
    r.kind = kPsSleepMode;
    r.msgId = static_cast<uint32_t>(status);
    // For a stored frame the filled record in the work area is the result; delivery, handler call
    // and time base belong to live frames.
    if (!frame.Live())
        return;
    // The receiver gets the record before the handler runs, and the time base moves last, from the
    // record's own frame number and time stamp.
    decoder.DeliverPs(frame);
    entry.fn(static_cast<int32_t>(token & 0xFF), static_cast<int32_t>(status), entry.context);
    decoder.UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}

void ReportDecoder::DecodeFileTransferReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().fileTransferHandler;
    if (frame.Live() && !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_file_transfer_report_header_struct", nullptr, kTransferFields,
                    kFileTransferSlot))
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    int64_t token = 0, start = 0, pathLength = 0, dataLength = 0;
    if (!header.Required(kTransferToken, token) ||
        !ReadRecordStamp(header, r, kTransferFrameNumber, kTransferTimeStamp, kTransferSfn) ||
        !header.Required(kTransferStartAddress, start) || !header.Required(kTransferPathLength, pathLength) ||
        !header.Required(kTransferDataLength, dataLength))
        return;
    // Both lengths are cut to 16 bits, the width that the record's setters take: 0x10010 becomes
    // 0x0010.
    pathLength &= 0xFFFF;
    dataLength &= 0xFFFF;
    const int64_t pathAt = header.Size();
    // The data follows the path without a gap. With a 24-byte structure, a path of 10 and 100 data
    // bytes, the path starts at 24, the data at 34, and the frame must reach byte 134.
    const int64_t dataAt = pathAt + pathLength;
    // One test over the joined lengths covers both blocks, so the two setters and the handler
    // below stay inside the frame.
    if (!Fits(frame, pathAt, pathLength + dataLength)) {
        decoder.ReportFrameError(frame, ReportTexts::kIncorrectBufferLength);
        return;
    }
    r.kind = kPsFileTransfer;
    r.msgId = static_cast<uint32_t>(start);
    // The path goes into the local parameter and the file data into the peer message, which keeps
    // the two blocks apart in one record.
    r.SetLocalParam(frame.data + pathAt, static_cast<uint16_t>(pathLength));
    r.SetPeerMsg(frame.data + dataAt, static_cast<uint16_t>(dataLength));
    if (!frame.Live())
        return;
    decoder.DeliverPs(frame);
    // The handler receives a pointer into the frame itself, not a copy, together with the low byte
    // of the token.
    entry.fn(static_cast<int32_t>(token & 0xFF), static_cast<int32_t>(dataLength), frame.data + dataAt,
             entry.context);
    decoder.UpdateTimeBase(frame, r.frameNumber, r.timeStamp);
}

void ReportDecoder::DecodeStackStatistics(TraceDecoder& decoder, PsFrame& frame) {
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_dynamic_stack_statistics", nullptr, kStackFields,
                    kStackStatisticsSlot, AllBut(kStackBuf)))
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    int64_t length = 0;
    if (!ReadRecordStamp(header, r, kStackFrameNumber, kStackTimeStamp, kStackSfn) ||
        !header.Required(kStackBufLength, length))
        return;
    if (!RequireOffsetField(header, kStackBuf))
        return;
    r.kind = kPsStackStatistics;
    // The length counts with its low 16 bits, and the statistics start at the offset of buf.
    TakeLocalParam(r, frame, header.Offset(kStackBuf), length & 0xFFFF);
    DeliverStamped(decoder, frame);
}

void ReportDecoder::DecodeSoftTracerReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().softTracerHandler;
    if (frame.Live() && !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_st_report_struct", nullptr, kSoftTracerFields, kSoftTracerSlot))
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    // The structure has no sfn field; -1 stands in for its index.
    if (!ReadRecordStamp(header, r, kStFrameNumber, kStTimeStamp, -1))
        return;
    // Seven values, start_time1 (2) to buffer_wrap_around (8), so v[6] is the wrap-around flag, of
    // which the low byte counts.
    int64_t v[kStWrapAround - kStStartTime1 + 1] = {};
    for (int i = kStStartTime1; i <= kStWrapAround; ++i)
        if (!header.Required(i, v[i - kStStartTime1]))
            return;
    // The buffer values answer the engine's stop command: only a live report
    // may end its wait.
    if (frame.Live())
        entry.fn(entry.context, static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]),
                 static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[3]), static_cast<uint32_t>(v[4]),
                 static_cast<uint32_t>(v[5]), (v[6] & 0xFF) != 0);
    r.kind = kPsSoftTracer;
    // The record keeps the raw bytes from start_time1 to the structure's end. With that field at
    // offset 8 in a 36-byte structure, this is 28 bytes.
    const int64_t from = header.Offset(kStStartTime1);
    TakeLocalParam(r, frame, from, header.Size() - from);
    DeliverStamped(decoder, frame);
}

void ReportDecoder::DecodeScreenCapture(TraceDecoder& decoder, PsFrame& frame) {
    PsHeaderReader header(decoder, frame);
    // At first the mask names just the result, because a live report of a failed capture is
    // finished without its other fields.
    if (!OpenReport(header, frame, "tst_quick_capture_screen_report_struct", nullptr, kCaptureFields,
                    kScreenCaptureSlot, 1u << kCapRes))
        return;
    int64_t result = 0;
    if (!header.Required(kCapRes, result))
        return;
    const auto& entry = decoder.Handlers().screenCaptureHandler;
    // A non-zero result on a live frame goes to the handler and produces no record. On a stored
    // frame decoding carries on and fills the record.
    if (result != 0 && frame.Live()) {
        if (entry.Installed())
            entry.fn(entry.context, static_cast<int32_t>(result));
        return;
    }
    int64_t token = 0, time = 0, length = 0;
    // The remaining fields are checked now that they are needed; the first check covered the
    // result alone.
    if (!FieldsInside(header, frame, "tst_quick_capture_screen_report_struct", std::size(kCaptureFields),
                      AllBut(kCapData)) ||
        !header.Required(kCapToken, token) || !header.Required(kCapTime, time) ||
        !header.Required(kCapDataLen, length))
        return;
    if (!RequireOffsetField(header, kCapData))
        return;
    PS_Trc_Prim& r = frame.channel->ps;
    r.kind = kPsScreenImage;
    r.traceId = static_cast<uint32_t>(token);
    r.timeStamp = static_cast<uint32_t>(time);
    // A GDI snapshot of the same kind keeps its status in this member; a capture puts this fixed
    // value there instead.
    r.msgId = 0xFFFFFFFFu;
    // The capture has no such values, and the reused record could still hold those of an earlier
    // snapshot.
    r.srcModId = 0;
    r.destModId = 0;
    r.sapId = 0;
    TakeLocalParam(r, frame, header.Offset(kCapData), length & 0xFFFF);
    if (!frame.Live())
        return;
    // Unlike in the sleep and file reports, a missing handler does not stop the record, and the
    // handler is told before the receiver gets it.
    if (entry.Installed())
        entry.fn(entry.context, static_cast<int32_t>(result));
    decoder.DeliverPs(frame);
}

// --- logging set-up and tool replies ---

void ReportDecoder::DecodeRazeHeaderReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().razeHeaderHandler;
    if (!frame.Live() || !entry.InstalledWithContext())
        return;
    PsHeaderReader header(decoder, frame);
    constexpr const char* kShort = "Incorrect RAZE Config frame.";
    if (!OpenReport(header, frame, "tst_raze_query_header_report", kShort, kRazeFields, kRazeSlot))
        return;
    // Main description, add-on description and initial block length, in the order of kRazeFields.
    int64_t lengths[3] = {};
    for (int i = 0; i < 3; ++i)
        if (!header.Required(i, lengths[i]))
            return;
    // The sum as the target's 32-bit arithmetic gives it.
    const auto sum =
        static_cast<int32_t>(static_cast<uint32_t>(lengths[0]) + static_cast<uint32_t>(lengths[1]) +
                             static_cast<uint32_t>(lengths[2]));
    const int size = header.Size();
    // A negative sum can pass this test, but the unsigned comparison that follows catches it: -1
    // becomes 0xFFFFFFFF, far above 1024.
    if (frame.length < static_cast<int64_t>(size) + sum) {
        decoder.ReportFrameError(frame, "Incorrect RAZE Config packet.");
        return;
    }
    if (static_cast<uint32_t>(sum) > static_cast<uint32_t>(kMaxPacket)) {
        decoder.ReportFrameError(frame, "RAZE Config length exceeds 1024 or less than 0.");
        return;
    }
    // The copy starts with the three length fields that end the structure.
    if (size < kRazeLengthFieldBytes) {
        decoder.ReportFrameError(frame, kShort);
        return;
    }
    uint8_t* buffer = decoder.Buffers().razeHeader;
    // The handler gets the length fields and the blocks after them in one piece: lengths of 100,
    // 200 and 50 give 12 + 350 = 362 bytes.
    const size_t copied = static_cast<size_t>(kRazeLengthFieldBytes + sum);
    // The source starts 12 bytes before the structure's end; the size test above keeps that start
    // from falling before the frame.
    std::memcpy(buffer, frame.data + size - kRazeLengthFieldBytes, copied);
    entry.fn(static_cast<int32_t>(copied), buffer, entry.context);
}

void ReportDecoder::DecodeBufferMonitorReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().bufMonitorHandler;
    if (!frame.Live() || !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, "tst_query_buf_monitor_report_struct", nullptr, kBufMonitorFields,
                    kBufMonitorSlot, AllBut(kBmBuf)))
        return;
    int64_t token = 0, ackType = 0, pathLength = 0;
    if (!header.Required(kBmToken, token) || !header.Required(kBmAckType, ackType) ||
        !header.Required(kBmPathLength, pathLength))
        return;
    // Uses the fields' widths from the database instead of the structure's size, which may also
    // count padding and buf.
    const int64_t widths =
        header.ByteSize(kBmToken) + header.ByteSize(kBmAckType) + header.ByteSize(kBmPathLength);
    // The text follows the structure: it must lie inside the payload there.
    if (frame.length - widths < pathLength || !Fits(frame, header.Size(), pathLength)) {
        decoder.ReportFrameError(frame, ReportTexts::kIncorrectBufMonitorFrame);
        return;
    }
    if (!RequireOffsetField(header, kBmBuf))
        return;
    // The UTF-16 path is converted with at most 511 bytes of output, which leaves one byte of the
    // path's room for the NUL.
    const std::string path =
        Utf16LeToUtf8(frame.data + header.Size(), pathLength, Utf16Limits{SIZE_MAX, kMaxPathBytes - 1});
    entry.fn(entry.context, static_cast<int32_t>(token & 0xFF), static_cast<int32_t>(ackType), path);
}

void ReportDecoder::DecodeLoopbackReport(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().loopbackHandler;
    if (!frame.Live() || !entry.Installed())
        return;
    PsHeaderReader header(decoder, frame);
    int64_t token = 0, length = 0;
    if (!OpenReport(header, frame, "tst_lumbrix_data_loopback_header_struct", nullptr, kLoopbackFields,
                    kLoopbackSlot) ||
        !header.Required(0, token) || !header.Required(1, length))
        return;
    // The unsigned comparison also rejects negative lengths, as they turn into huge values. An
    // unfitting length is dropped without an error report.
    if (static_cast<uint32_t>(length) >= kMaxLoopbackData)
        return;
    ReportBytes data;
    // The bytes are taken into a local object that ends with this function, so a handler that
    // needs them later has to keep its own copy.
    TakeBytes(data, frame, header.Size(), length);
    entry.fn(entry.context, static_cast<int32_t>(token), data);
}

void ReportDecoder::DecodeRaruConfig(TraceDecoder& decoder, PsFrame& frame) {
    const auto& entry = decoder.Handlers().raruConfigHandler;
    // A database is required because the array elements are located by name, one at a time,
    // further down.
    if (!frame.Live() || !entry.InstalledWithContext() || !frame.db)
        return;
    PsHeaderReader header(decoder, frame);
    if (!OpenReport(header, frame, kRaruStruct, "Incorrect RARU Config frame.", kRaruFields, kRaruSlot))
        return;
    int64_t count = 0;
    if (!header.Required(kRaruCnt, count))
        return;
    // This limit also protects the fixed array below; it has to hold before the first word is
    // stored.
    if (count < 0 || count > kMaxRaruFields) {
        decoder.ReportFrameError(frame, ReportTexts::kRaruCountError);
        return;
    }
    // Room for the count, up to 52 field values and the four closing values: 57 words or 228
    // bytes.
    uint8_t words[4 * (kMaxRaruFields + 5)];
    StoreLe32(words, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        char path[24];
        std::snprintf(path, sizeof path, "fields[%d]", i);
        FieldFormat field;
        // The field's description is not used further. The lookup separates a name that the
        // database lacks from one whose offset cannot be found, and each has its own error text.
        if (!frame.db->FindFieldByPath(path, kRaruStruct, field, 0)) {
            decoder.ReportFrameError(frame, "There isn't field \"fields\" in ST_TARSK_ASM_LoggingHeader.");
            return;
        }
        const int32_t offset = frame.db->GetFieldOffset(path, kRaruStruct, 0);
        if (offset < 0) {
            decoder.ReportFrameError(
                frame, "Failed to get offset of the field \"fields\" in ST_TARSK_ASM_LoggingHeader.");
            return;
        }
        // A whole 32-bit word is read at the offset, so all four bytes must lie inside the frame.
        // The database may describe an array longer than the frame that arrived.
        if (!Fits(frame, offset, 4)) {
            decoder.ReportFrameError(frame, "Incorrect RARU Config frame.");
            return;
        }
        // Word 0 holds the count, so element i lands in word 1 + i.
        StoreLe32(words + 4 * (1 + i), header.WordAt(offset));
    }
    int64_t tail[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!header.Required(kRaruStartTime1 + i, tail[i]))
            return;
    // The closing values follow the last element directly: with a count of 3 they fill words 4 to
    // 7.
    for (int i = 0; i < 4; ++i)
        StoreLe32(words + 4 * (1 + count + i), static_cast<uint32_t>(tail[i]));
    // The 20 bytes are the count and the four closing values; a count of 3 gives 32 bytes, or
    // eight words. The array lives on the stack, so the handler must finish with it before
    // returning.
    entry.fn(static_cast<int32_t>(4 * count + 20), words, entry.context);
}
