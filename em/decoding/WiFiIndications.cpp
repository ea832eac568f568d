// The WiFi driver's indications: the scan and site-survey results (the BSS
// list) and the statistic counters, read field by field by name from the
// bound target database. A field is read only when it lies wholly inside the
// record's bytes.
#include <algorithm>
#include <array>
#include <cstdio>

#include "TargetTypeDB.h"
#include "TypedValue.h"
#include "WiFiEngineerDB.h"

namespace {
// Turns raw indication records into the BSS list and the counter members of WiFiEngineerDB, using
// structure layouts looked up at run time. An indication method finds the outer structure, locates
// the nested data and passes a pointer and byte count to a decoder, which wraps them in a Block
// and copies fields by name. Counters are written straight into shared members under lock, so a
// field missing from the layout leaves the earlier value standing. A BSS list can span several
// indications, with bssListRestart carrying the state between them. The nested decoders take lock
// again, so it has to be re-entrant.
bool Inside(const FieldFormat& f, size_t size) {
    // The signs are tested first because the casts would hide them: offset -1 with size 1 would
    // wrap to a sum of 0 and pass. Offset 8 with size 4 fits a 12-byte record but not an 11-byte
    // one.
    return f.offset >= 0 && f.byteSize >= 0 &&
           static_cast<uint64_t>(f.offset) + static_cast<uint64_t>(f.byteSize) <= size;
}

// A structure's fields over size bytes at data.
class Block {
public:
    // Borrows the layout and the bytes without copying, so both must outlive the Block. A null
    // format is accepted and makes each lookup come back empty.
    Block(const DataFormat* format, const uint8_t* data, size_t size) : format_(format), data_(data), size_(size) {}

    // The field when the structure has it and it lies within the bytes.
    const FieldFormat* Field(std::string_view name) const {
        // Absent and cut-off fields give the same null here. Code that must tell them apart, as
        // DecodeBssIndication does, asks the format directly and calls Inside itself.
        const FieldFormat* f = format_ ? format_->FindField(name) : nullptr;
        return f && Inside(*f, size_) ? f : nullptr;
    }
    // Does no bounds check of its own: the caller must have established that the field lies inside
    // the bytes, or the pointer and the remaining size computed here would be wrong.
    bool Read(const FieldFormat& f, TypedValue& value) const {
        value = TypedValue{};
        return GetFieldValue(f, data_ + f.offset, size_ - static_cast<size_t>(f.offset), value);
    }
    // Member = the field's 32-bit (8-bit) value; an absent field leaves it.
    void Int(std::string_view name, int32_t& member) const {
        TypedValue v;
        if (const FieldFormat* f = Field(name)) {
            Read(*f, v);
            member = v.ToInt32();
        }
    }
    void Byte(std::string_view name, uint8_t& member) const {
        TypedValue v;
        if (const FieldFormat* f = Field(name)) {
            Read(*f, v);
            member = v.ToUInt8();
        }
    }
    // The array's elements (its first dimension), each read into value;
    // false when the field is absent or not an array.
    template <class F> bool Elements(std::string_view name, F&& each) const {
        // Field checks the array as a whole, which covers the elements too, since they are carved
        // out of that same range.
        const FieldFormat* f = Field(name);
        const int32_t n = f ? f->GetDimension(0) : -1;
        if (n <= 0)
            return false;
        FieldFormat element;
        // The synthetic element keeps just the signedness of the array, so that narrow values are
        // extended the right way when they are widened.
        element.flags = f->flags & FieldFormat::kUnsigned;
        // The element size is derived, not looked up: a 24-byte field with first dimension 6 gives
        // 4-byte elements at offsets 0, 4, 8 and so on from the field's start. With 4 bytes and
        // dimension 6 the division gives 0, which the next test rejects.
        element.byteSize = f->byteSize / n;
        // More elements than bytes: a database that cannot be read.
        if (element.byteSize <= 0)
            return false;
        for (int32_t i = 0; i < n; ++i) {
            element.offset = f->offset + i * element.byteSize;
            TypedValue v;
            // A failed read hands the callback an empty value instead of skipping it, so the index
            // i stays in step with the array position.
            if (!Read(element, v))
                v = TypedValue{};
            // The callback returns false to stop early. That still counts as success, because the
            // array itself was found.
            if (!each(i, v))
                break;
        }
        return true;
    }
    // Every element as a two-digit upper-case hexadecimal byte, ": " between.
    std::string HexBytes(std::string_view name) const {
        std::string text;
        // Bytes 0x0A and 0xFF become "0A: FF". An absent field or one that is not an array leaves
        // the text empty.
        Elements(name, [&text](int32_t i, const TypedValue& v) {
            // Two digits and the terminating null need three characters; ToUInt8 keeps the value
            // from printing wider.
            char pair[4];
            std::snprintf(pair, sizeof pair, "%02X", v.ToUInt8());
            if (i > 0)
                text += ": ";
            text += pair;
            return true;
        });
        return text;
    }

private:
    const DataFormat* format_;
    const uint8_t* data_;
    size_t size_;
};

// Member element i = array element i, for at most the member's length.
template <size_t N> void IntArray(const Block& b, std::string_view name, std::array<int32_t, N>& member) {
    // Works in both directions of mismatch: the length test stops a longer target array before it
    // writes past the member, and a shorter one leaves the member's tail elements as they were.
    b.Elements(name, [&member](int32_t i, const TypedValue& v) {
        if (static_cast<size_t>(i) >= N)
            return false;
        member[static_cast<size_t>(i)] = v.ToInt32();
        return true;
    });
}
} // namespace

// ------------------------------------------------------------------ BSS list

void WiFiEngineerDB::DecodeBssIndication(const char* structName, const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    if (!database)
        return;
    const DataFormat* format = database->FindStruct(structName, false);
    if (!format)
        return;
    // The flag was left by the previous indication. Clearing here, and not when the last part
    // arrives, keeps a finished list readable until the next one begins.
    if (bssListRestart)
        bssList.clear();
    const Block b(format, data, size);
    int64_t entries = 0;
    // A layout without this field gives zero entries, yet the restart flag below is still updated.
    // A field that the record cuts off abandons the indication with the flag unchanged.
    if (const FieldFormat* num = format->FindField("num")) {
        TypedValue v;
        if (!Inside(*num, size))
            return;
        b.Read(*num, v);
        entries = v.ToInt32();
    }
    if (const FieldFormat* more = format->FindField("more_flag")) {
        TypedValue v;
        if (!Inside(*more, size))
            return;
        b.Read(*more, v);
        // Zero means that this part completes the list. With flags 1, 1, 0 the three parts
        // accumulate, and the fourth indication starts by clearing.
        bssListRestart = v.ToUInt8() == 0 ? 1 : 0;
    } else {
        bssListRestart = 1;
    }
    const FieldFormat* info = format->FindField("bss_info");
    if (!info)
        return;
    const DataFormat* entry = database->FindStruct(info->typeName, false);
    // A zero stride would decode one place over and over.
    if (!entry || entry->byteSize <= 0 || info->offset < 0)
        return;
    // The step between entries is the size of the type that bss_info names in the database, so it
    // follows the target's layout.
    const auto stride = static_cast<uint64_t>(entry->byteSize);
    uint64_t offset = static_cast<uint64_t>(info->offset);
    // The count comes from the record, not from the declared dimension of bss_info. A negative
    // count runs no iteration, and a count too large is stopped by the size test below.
    for (int64_t i = 0; i < entries; ++i, offset += stride) {
        // Partial entries are dropped. With offset 8, stride 100 and 250 bytes, entries at 8 and
        // 108 are decoded; the next would end at 308. Entries already appended stay in the list.
        if (offset + stride > size)
            return;
        DecodeBssInfo(data + offset, static_cast<size_t>(stride));
    }
}

void WiFiEngineerDB::DecodeBssInfo(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    WiFiBssInfo bss;
    // The layout is found by this fixed name, while the caller took the stride from the type of
    // bss_info. Block checks fields against the stride passed as size, so a larger layout here
    // cannot read into the next entry.
    const DataFormat* format = database ? database->FindStruct("wndrv_supc_bss_info_struct", false) : nullptr;
    if (format) {
        const Block b(format, data, size);
        bss.bssid = b.HexBytes("bssid");
        b.Byte("privacy", bss.privacy);
        b.Byte("ssid_len", bss.ssid_len);
        // ssid_len has to be read before this copy is taken, because the callback uses it as its
        // limit. The SSID ends at ssid_len or at the array's end, whichever comes first.
        const size_t ssidLength = bss.ssid_len;
        b.Elements("ssid", [&bss, ssidLength](int32_t i, const TypedValue& v) {
            if (static_cast<size_t>(i) >= ssidLength)
                return false;
            bss.ssid.push_back(static_cast<char>(v.ToUInt8()));
            return true;
        });
        b.Int("rssi", bss.rssi);
        b.Int("linkQuality", bss.linkQuality);
        // "name (enum value)": the enumerator of the field's enumeration.
        auto enumText = [&b, this](std::string_view name) {
            const FieldFormat* f = b.Field(name);
            if (!f)
                return std::string();
            TypedValue v;
            b.Read(*f, v);
            const int32_t value = v.ToInt32();
            std::string enumerator;
            const EnumContent* e = database->FindEnum(f->typeName);
            // The two spellings tell the cases apart: lower-case "invalid" means that the
            // enumeration type was not found, upper-case "Invalid" that it has no name for the
            // value. Either way the number follows, as in "Invalid Enum (enum 7)".
            if (!e)
                enumerator = "invalid Enum";
            else if (!e->GetName(value, enumerator))
                enumerator = "Invalid Enum";
            char number[24];
            std::snprintf(number, sizeof number, "%d", value);
            std::string text = enumerator;
            text += " (enum ";
            text += number;
            text += ")";
            return text;
        };
        bss.modulation_type = enumText("modulation_type");
        b.Int("channel_number", bss.channel_number);
        bss.network_type = enumText("network_type");
        b.Byte("max_rate", bss.max_rate);
        b.Byte("wpa_ie_len", bss.wpa_ie_len);
        // HexBytes takes no length, so the text covers the whole declared array and wpa_ie_len
        // does not shorten it. The same holds for rsn_ie below.
        bss.wpa_ie = b.HexBytes("wpa_ie");
        b.Byte("rsn_ie_len", bss.rsn_ie_len);
        bss.rsn_ie = b.HexBytes("rsn_ie");
    }
    // Stands outside the format test: without a layout a default entry is still appended, so the
    // list grows by one per call.
    bssList.push_back(std::move(bss));
}

// ------------------------------------------------------------------ statistics

void WiFiEngineerDB::DecodeStatisticIndication(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    if (!database)
        return;
    const DataFormat* format = database->FindStruct("wndrv_statistic_indication_struct", false);
    if (!format)
        return;
    using Decode = void (WiFiEngineerDB::*)(const uint8_t*, size_t);
    // The order matters because a cut-off block stops the loop: blocks later in this table are
    // then not decoded, whatever their offsets, while earlier ones keep their new values.
    static constexpr std::pair<std::string_view, Decode> kBlocks[] = {
        {"supc_stat", &WiFiEngineerDB::DecodeSupcStatistics},
        {"wep_stat", &WiFiEngineerDB::DecodeWepStatistics},
        {"hw_stat", &WiFiEngineerDB::DecodeHwStatistics},
        {"rx_stat", &WiFiEngineerDB::DecodeRxStatus},
        {"conn_stat", &WiFiEngineerDB::DecodeConnectionStatistics},
    };
    // A block missing from the target's structure is merely skipped, so targets with fewer blocks
    // still deliver the rest.
    for (const auto& [name, decode] : kBlocks) {
        const FieldFormat* f = format->FindField(name);
        if (!f)
            continue;
        // A block cut off by the record's end ends the indication.
        if (!Inside(*f, size))
            return;
        (this->*decode)(data + f->offset, size - static_cast<size_t>(f->offset));
    }
}

// Like the other block decoders, it finds its own layout by name and returns without touching a
// counter when there is none. The size it gets runs to the end of the record, not to the end of
// the block.
void WiFiEngineerDB::DecodeSupcStatistics(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    const DataFormat* format = database ? database->FindStruct("wndrv_supc_statistics_struct", false) : nullptr;
    if (!format)
        return;
    const Block b(format, data, size);
    b.Int("rssi", rssi);
    b.Int("linkQuality", linkQuality);
    b.Byte("current_data_rate", current_data_rate);
    b.Int("transmitted_fragment_count", transmitted_fragment_count);
    b.Int("multicast_transmitted_frame_count", multicast_transmitted_frame_count);
    b.Int("failed_count", failed_count);
    b.Int("retry_count", retry_count);
    b.Int("multiple_retry_count", multiple_retry_count);
    b.Int("RTS_success_count", RTS_success_count);
    b.Int("RTS_failure_count", RTS_failure_count);
    b.Int("ACK_failure_count", ACK_failure_count);
    b.Int("frame_duplicate_count", frame_duplicate_count);
    b.Int("received_fragment_count", received_fragment_count);
    b.Int("multicast_received_frame_count", multicast_received_frame_count);
    b.Int("FCS_error_count", FCS_error_count);
    b.Int("TKIP_local_MIC_failures", TKIP_local_MIC_failures);
    b.Int("TKIP_remote_MIC_errors", TKIP_remote_MIC_errors);
    b.Int("TKIP_ICV_errors", TKIP_ICV_errors);
    b.Int("TKIP_counter_measures_invoked", TKIP_counter_measures_invoked);
    b.Int("TKIP_replays", TKIP_replays);
    b.Int("CCMP_format_errors", CCMP_format_errors);
    b.Int("CCMP_replays", CCMP_replays);
    b.Int("CCMP_decrypt_errors", CCMP_decrypt_errors);
    b.Int("four_way_handshake_failures", four_way_handshake_failures);
}

void WiFiEngineerDB::DecodeWepStatistics(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    const DataFormat* format = database ? database->FindStruct("wndrv_wep_statistics_struct", false) : nullptr;
    if (!format)
        return;
    const Block b(format, data, size);
    b.Int("wepIcvErrorCount", wepIcvErrorCount);
    b.Int("wepExcludedCount", wepExcludedCount);
    b.Int("wepUndecryptableCount", wepUndecryptableCount);
}

void WiFiEngineerDB::DecodeHwStatistics(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    const DataFormat* format = database ? database->FindStruct("wndrv_hw_statistics_struct", false) : nullptr;
    if (!format)
        return;
    const Block b(format, data, size);
    b.Int("length", length);
    b.Int("rxFcsErrorCount", rxFcsErrorCount);
    b.Int("rxFifoFullCount", rxFifoFullCount);
    b.Int("rxPacketCount", rxPacketCount);
    b.Int("channelIdleCount", channelIdleCount);
    b.Int("ccaActiveCount", ccaActiveCount);
    b.Int("ccaSampledActiveCount", ccaSampledActiveCount);
    b.Int("rtsRetryCount", rtsRetryCount);
    b.Int("frameRetryCount", frameRetryCount);
    b.Int("txFrameCount", txFrameCount);
    b.Int("txBeaconCount", txBeaconCount);
}

void WiFiEngineerDB::DecodeRxStatus(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    const DataFormat* format = database ? database->FindStruct("wndrv_test_rx_status_struct", false) : nullptr;
    if (!format)
        return;
    const Block b(format, data, size);
    b.Int("intRxOk", intRxOk);
    b.Int("intCrcErr", intCrcErr);
    b.Int("intShort", intShort);
    b.Int("intLong", intLong);
    b.Int("pauRxPktCount", pauRxPktCount);
    b.Int("pauCrcErrCount", pauCrcErrCount);
    b.Int("pauRxFifoFullCount", pauRxFifoFullCount);
    b.Int("pauCCACount", pauCCACount);
    b.Int("intLongPreambleNum", intLongPreambleNum);
    b.Int("intShortPreambleNum", intShortPreambleNum);
    // A target array longer than the member fills the member; the rest is
    // ignored.
    IntArray(b, "intRateOkNum", intRateOkNum);
    IntArray(b, "intRateCrcErrNum", intRateCrcErrNum);
    b.Int("intRssiMax", intRssiMax);
    b.Int("intRssiMin", intRssiMin);
    b.Int("intRssiMean", intRssiMean);
    b.Int("intRssiVariance", intRssiVariance);
    IntArray(b, "packetSize", packetSize);
    IntArray(b, "packetType", packetType);
}

void WiFiEngineerDB::DecodeConnectionStatistics(const uint8_t* data, size_t size) {
    ALockGuard guard(lock);
    const DataFormat* format =
        database ? database->FindStruct("wndrv_connection_statistics_struct", false) : nullptr;
    if (!format)
        return;
    const Block b(format, data, size);
    b.Int("associateCount", associateCount);
    b.Int("reassociateCount", reassociateCount);
    b.Int("authenticationCount", authenticationCount);
    b.Int("deauthenticationCount", deauthenticationCount);
    b.Byte("associationType", associationType);
    b.Int("associateDuration", associateDuration);
    b.Int("lastScanDuration", lastScanDuration);
    b.Int("lastBssFrameRxTime", lastBssFrameRxTime);
}
