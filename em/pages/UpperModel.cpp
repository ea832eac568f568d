/*
 * Turns the decoder's GMM, LLC, TCM and session management groups into texts keyed by control id.
 * Refresh copies all groups under the decoder's lock and then formats the copy without it. Packet
 * data contexts come in one of two forms, chosen at construction: readable codes looked up in text
 * tables, or raw records whose bytes are decoded arithmetically. Both forms fill the same detail
 * boxes for the context selected in the combo box. Values, selection and timer state persist
 * between refreshes, so a box that is not written keeps its earlier text.
 */
#include "UpperModel.h"

#include <algorithm>
#include <cstring>

#include "ACriticalSection.h"
#include "EMInfoDecoder.h"
#include "TargetTypeDB.h"

namespace {
// The codes have gaps, such as 4 followed by 7, so each text is stored with its value instead of
// being found by array position.
struct UpperCode {
    uint32_t value;
    const char* text;
};

// The fallback decides what the page does with an unlisted code: nullptr makes SetOrKeep leave the
// old text, while an empty string blanks the box.
template <size_t N> const char* UpperLookUp(const UpperCode (&table)[N], uint32_t v, const char* other) {
    for (const UpperCode& c : table)
        if (c.value == v)
            return c.text;
    return other;
}

// The ids are not consecutive (1663 is followed by 1669), so they cannot be computed from the slot
// number. The position in each table is the slot.
const int kUpperTcmNsapi[UpperModel::kSlots] = {1663, 1669, 1670, 1671, 1672, 1673, 1674};
const int kUpperSmNsapi[UpperModel::kSlots] = {1154, 1675, 1676, 1677, 1678, 1679, 1680};
const int kUpperSmStatus[UpperModel::kSlots] = {1689, 1697, 1698, 1699, 1700, 1701, 1702};

// A slot out of range gives id 0 instead of reading past the table.
int UpperSlot(const int (&ids)[UpperModel::kSlots], int i) {
    return i >= 0 && i < UpperModel::kSlots ? ids[i] : 0;
}
} // namespace

int UpperModel::TcmNsapiBox(int i) {
    return UpperSlot(kUpperTcmNsapi, i);
}
int UpperModel::DataSpeedBox(int i) {
    // These ids are consecutive, so slot 3 is simply 1685; 0 again marks a slot out of range.
    return i >= 0 && i < kSlots ? 1682 + i : 0;
}
int UpperModel::SmNsapiBox(int i) {
    return UpperSlot(kUpperSmNsapi, i);
}
int UpperModel::SmStatusBox(int i) {
    return UpperSlot(kUpperSmStatus, i);
}

// An empty clock falls back to the local time of day; passing one in lets the caller control the
// start time that ShowGmm displays.
UpperModel::UpperModel(bool readable, EmClock clock)
    : readable_(readable), clock_(clock ? std::move(clock) : EmClock(EmLocalTimeOfDay)) {
    for (int id : {kReadyTimer, kRauTimer})
        values_.Set(id, "0");
    for (int i = 0; i < 6; ++i) {
        values_.Set(kFirstSapi1 + i, "0");
        values_.Set(kFirstSapi2 + i, "0");
    }
    values_.Set(kResidualBer, "0");
}

// Probes the target's type database for one readable field and takes its presence as the sign of
// the readable form. Without a database, or without the struct or the field, the answer is false,
// which stands for the raw form.
bool UpperModel::ReadableForm(const TargetTypeDB* database) {
    if (!database)
        return false;
    const DataFormat* pdp = database->FindStruct("sm_em_pdp_info_struct", false);
    return pdp && pdp->FindField("human_readable_neg_delay_class");
}

// ------------------------------------------------------------------ tables

const char* UpperModel::DelayText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"},   {1, "DELAY_CLASS1"}, {2, "DELAY_CLASS2"},
                                  {3, "DELAY_CLASS3"}, {4, "DELAY_CLASS4"}, {7, "RESERVED_BIDIRECT_DELAY_CLASS"},
                                  {8, "TOT_DELAY_CLASS"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::ReliabilityText(uint32_t v) {
    static const UpperCode t[] = {
        {0, "SUBSCRIBED"},
        {1, "UNUSED_RELIABILITY_CLASS"},
        {2, "RELIABILITY_CLASS_2_GTP_UNACK_LLC_ACK_RLC_ACK_PROTECTED_DATA"},
        {3, "RELIABILITY_CLASS_3_GTP_UNACK_LLC_UNACK_RLC_ACK_PROTECTED_DATA"},
        {4, "RELIABILITY_CLASS_4_GTP_UNACK_LLC_UNACK_RLC_UNACK_PROTECTED_DATA"},
        {5, "RELIABILITY_CLASS_5_GTP_UNACK_LLC_UNACK_RLC_UNACK_UNPROTECTED_DATA"},
        {7, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

// From code 1 to 9 the rate doubles at each step: code 4 is 1000 * 2^3 = 8000. Codes 10 to 14 have
// no entry and give nullptr.
const char* UpperModel::PeakText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"},           {1, "1000_OCTET_PER_SEC"},
                                  {2, "2000_OCTET_PER_SEC"},   {3, "4000_OCTET_PER_SEC"},
                                  {4, "8000_OCTET_PER_SEC"},   {5, "16000_OCTET_PER_SEC"},
                                  {6, "32000_OCTET_PER_SEC"},  {7, "64000_OCTET_PER_SEC"},
                                  {8, "128000_OCTET_PER_SEC"}, {9, "256000_OCTET_PER_SEC"},
                                  {15, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::PrecedenceText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"},
                                  {1, "CLASS1_HIGH_PRIORITY"},
                                  {2, "CLASS2_NORMAL_PRIORITY"},
                                  {3, "CLASS3_LOW_PRIORITY"},
                                  {7, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

// Codes 19 to 29 are not listed and give nullptr, so the box keeps its text.
const char* UpperModel::MeanText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"},
                                  {1, "100_OCTET_PER_HOUR"},
                                  {2, "200_OCTET_PER_HOUR"},
                                  {3, "500_OCTET_PER_HOUR"},
                                  {4, "1000_OCTET_PER_HOUR"},
                                  {5, "2000_OCTET_PER_HOUR"},
                                  {6, "5000_OCTET_PER_HOUR"},
                                  {7, "10000_OCTET_PER_HOUR"},
                                  {8, "20000_OCTET_PER_HOUR"},
                                  {9, "50000_OCTET_PER_HOUR"},
                                  {10, "100000_OCTET_PER_HOUR"},
                                  {11, "200000_OCTET_PER_HOUR"},
                                  {12, "500000_OCTET_PER_HOUR"},
                                  {13, "1000000_OCTET_PER_HOUR"},
                                  {14, "2000000_OCTET_PER_HOUR"},
                                  {15, "5000000_OCTET_PER_HOUR"},
                                  {16, "10000000_OCTET_PER_HOUR"},
                                  {17, "20000000_OCTET_PER_HOUR"},
                                  {18, "50000000_OCTET_PER_HOUR"},
                                  {30, "RESERVEDMEAN"},
                                  {31, "BEST_EFFORT"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::TrafficClassText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"},        {1, "CONVERSATIONAL_CLASS"}, {2, "STREAMING_CLASS"},
                                  {3, "INTERACTIVE_CLASS"}, {4, "BACKGROUND_CLASS"},     {7, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::DeliveryOrderText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"}, {1, "YES"}, {2, "NO"}, {3, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::ErrSduText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"}, {1, "NO_DETECT"}, {2, "YES"}, {3, "NO"}, {7, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::ResidualBerText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"}, {1, "5*10^(-2)"}, {2, "1*10^(-2)"}, {3, "5*10^(-3)"},
                                  {4, "4*10^(-3)"},  {5, "1*10^(-3)"}, {6, "1*10^(-4)"}, {7, "1*10^(-5)"},
                                  {8, "1*10^(-6)"},  {9, "6*10^(-8)"}, {15, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::SduErrorText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"}, {1, "1*10^(-2)"}, {2, "7*10^(-3)"},
                                  {3, "1*10^(-3)"},  {4, "1*10^(-4)"}, {5, "1*10^(-5)"},
                                  {6, "1*10^(-6)"},  {7, "1*10^(-1)"}, {15, "RESERVED"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::HandlingPriorityText(uint32_t v) {
    static const UpperCode t[] = {{0, "SUBSCRIBED"}, {1, "PRIORITY_1"}, {2, "PRIORITY_2"}, {3, "PRIORITY_3"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::SignallingText(uint32_t v) {
    static const UpperCode t[] = {{0, "NOT_OPTIMISED_FOR_SIGNALING_TRAFFIC"}, {1, "OPTIMISED_FOR_SIGNALING_TRAFFIC"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::SourceStatisticsText(uint32_t v) {
    static const UpperCode t[] = {{0, "UNKNOWN_SOURCE_STATISTICS_DESCRIPTOR"},
                                  {1, "SPEECH_SOURCE_STATISTICS_DESCRIPTOR"}};
    return UpperLookUp(t, v, nullptr);
}

// The three raw lookups return an empty string for an unlisted code, including 0, so their boxes
// are blanked where the readable form would show "SUBSCRIBED" or keep the old text.
const char* UpperModel::RawTrafficClassText(uint32_t v) {
    static const UpperCode t[] = {{1, "Conversational"}, {2, "Streaming"}, {3, "Interactive"}, {4, "Background"}};
    return UpperLookUp(t, v, "");
}

const char* UpperModel::RawDeliveryOrderText(uint32_t v) {
    static const UpperCode t[] = {{1, "YES"}, {2, "NO"}};
    return UpperLookUp(t, v, "");
}

const char* UpperModel::RawErrSduText(uint32_t v) {
    static const UpperCode t[] = {{1, "NO Detect"}, {2, "YES"}, {3, "NO"}};
    return UpperLookUp(t, v, "");
}

// Codes 1 to 150 count in tens, so 150 means 1500. The next three are single sizes that do not fit
// that step, and 0 or anything above 153 gives 0.
int32_t UpperModel::RawMaxSduSize(uint8_t v) {
    if (v >= 1 && v <= 150)
        return v * 10;
    switch (v) {
    case 151:
        return 1502;
    case 152:
        return 1510;
    case 153:
        return 1520;
    default:
        return 0;
    }
}

// Three ranges with growing steps that join without overlap: 63 gives 63, 64 gives 64, 127 gives
// 64 + 63 * 8 = 568, 128 gives 576 and 254 gives 576 + 126 * 64 = 8640. Codes 0 and 255 lie
// outside the ranges and give 0.
int32_t UpperModel::RawBitRate(uint8_t v) {
    if (v >= 1 && v <= 63)
        return v;
    if (v >= 64 && v <= 127)
        return 64 + (v - 64) * 8;
    if (v >= 128 && v <= 254)
        return 576 + (v - 128) * 64;
    return 0;
}

// The step grows from 10 to 50 to 100: 15 gives 150, 16 gives 200, 31 gives 200 + 15 * 50 = 950,
// 32 gives 1000 and 63 gives 4100. Code 0 and codes from 64 up give 0.
int32_t UpperModel::RawTransferDelay(uint8_t v) {
    if (v >= 1 && v <= 15)
        return v * 10;
    if (v >= 16 && v <= 31)
        return 200 + (v - 16) * 50;
    if (v >= 32 && v <= 63)
        return 1000 + (v - 32) * 100;
    return 0;
}

// A code above 4 gives nullptr. ShowReadable then disables the slot's status box, but leaves the
// detail status as it was.
const char* UpperModel::PdpStatusText(uint32_t v) {
    static const UpperCode t[] = {{0, "PDP-INACTIVE"},
                                  {1, "PDP-ACTIVE-PENDING"},
                                  {2, "PDP-INACTIVE-PENDING"},
                                  {3, "PDP-ACTIVE"},
                                  {4, "PDP-MODIFY-PENDING"}};
    return UpperLookUp(t, v, nullptr);
}

const char* UpperModel::DataSpeedText(uint32_t v) {
    static const UpperCode t[] = {{0, "NONE"},  {1, "GPRS"},  {2, "EDGE"},       {3, "UMTS"},
                                  {4, "HSDPA"}, {5, "HSUPA"}, {6, "HSDPA/HSUPA"}};
    return UpperLookUp(t, v, "");
}

const char* UpperModel::MsStateText(uint32_t v) {
    static const UpperCode t[] = {{0, "NULL"}, {1, "READY"}, {2, "STANDBY"}, {3, "FORCE TO STANDBY"}};
    return UpperLookUp(t, v, "");
}

const char* UpperModel::AttachIdentityText(uint32_t v) {
    return v == 1 ? "IMSI" : v == 4 ? "P-TMSI" : "NONE";
}

// Reads length-prefixed labels and joins them with dots: the bytes 3 'a' 'b' 'c' 2 'd' 'e' 0 give
// "abc.de". A null pointer or a leading zero gives an empty text.
std::string UpperModel::ApnText(const uint8_t* apn, size_t size) {
    std::string text;
    if (!apn)
        return text;
    // The length of the zero-terminated text, within the field.
    const size_t textLength = static_cast<size_t>(std::find(apn, apn + size, 0) - apn);
    size_t pos = 0;
    bool first = true;
    while (pos < size) {
        const size_t length = apn[pos];
        // A zero length ends the name. A length of 128 or more, or one longer than the whole text,
        // cannot be a label here: plain "internet" without prefixes starts with 'i' (105), which
        // exceeds its text length of 8, so nothing is shown.
        if (length == 0 || length >= 128 || length > textLength)
            break;
        if (!first)
            text += '.';
        first = false;
        // A last label that claims more bytes than the field has left is cut at the field's end,
        // which keeps the append within the array.
        const size_t end = std::min(size, pos + 1 + length);
        text.append(reinterpret_cast<const char*>(apn + pos + 1), end - (pos + 1));
        pos = end;
    }
    return text;
}

std::string UpperModel::Ipv4Text(const std::array<uint8_t, 16>& ip) {
    if (std::any_of(ip.begin() + 4, ip.end(), [](uint8_t b) { return b != 0; }))
        return {};
    return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
           std::to_string(ip[3]);
}

// ------------------------------------------------------------------ refresh

UpperModel::Groups UpperModel::Copy(const EMInfoDecoder& decoder) {
    Groups g;
    // One lock covers the groups, the context count, the valid flag and the raw records, so Show
    // never combines a count with records from another moment.
    ALockGuard guard(decoder.Lock());
    decoder.WithGroups([&g](const EmValueGroups& v) {
        g.gmm = v.gmm;
        g.llc = v.llc;
        g.tcm = v.tcmContext;
        g.sm = v.sm;
    });
    g.contextCount = decoder.MaxPdpContexts();
    g.rawValid = decoder.PdpContextsReceived();
    g.raw = decoder.CopyPdpContexts();
    return g;
}

void UpperModel::Refresh(const EMInfoDecoder& decoder) {
    Show(Copy(decoder));
}

// Any index outside the combo list, including -1, clears the selection. Only the index changes
// here; the detail boxes follow at the next Show.
void UpperModel::Select(int index) {
    selection_ = index >= 0 && index < static_cast<int>(comboItems_.size()) ? index : -1;
}

// A null text means the code was not in its table; the box then keeps what it showed before.
void UpperModel::SetOrKeep(int id, const char* text) {
    if (text)
        values_.Set(id, text);
}

// Replaces the list but follows the selected text, not its position: with {"5", "6"} and "6"
// selected, a new list {"6", "7"} moves the selection from 1 to 0. If the text is gone or nothing
// was selected, the first item is taken, and an empty list gives -1. An unchanged list returns
// early, so a cleared selection stays cleared.
void UpperModel::FillCombo(std::vector<std::string> items) {
    if (items == comboItems_)
        return;
    // Must be copied before the list is replaced, as the index refers to the old items. Indexing
    // is valid because Select and this method keep selection_ at -1 or within comboItems_.
    const std::string chosen = selection_ >= 0 ? comboItems_[static_cast<size_t>(selection_)] : std::string();
    comboItems_ = std::move(items);
    const auto found = std::find(comboItems_.begin(), comboItems_.end(), chosen);
    selection_ = comboItems_.empty() ? -1
                 : found != comboItems_.end() && !chosen.empty() ? static_cast<int>(found - comboItems_.begin())
                                                                 : 0;
}

void UpperModel::Show(const Groups& g) {
    // The context step runs just one of the two forms, since both write the same detail boxes and
    // would overwrite each other.
    ShowTcm(g);
    if (readable_)
        ShowReadable(g);
    else
        ShowRaw(g);
    ShowGmm(g);
    ShowLlc(g);
}

void UpperModel::ShowTcm(const Groups& g) {
    for (int i = 0; i < kSlots; ++i) {
        // Entries at or beyond the reported count are not read as data; their boxes are disabled
        // with an empty text. A count above kSlots does no harm, because the loop sets the limit.
        const bool valid = i < g.tcm.num_of_valid_entries;
        const TcmEmDataSpeed& e = g.tcm.dataSpeed[static_cast<size_t>(i)];
        const std::string nsapi = valid ? std::to_string(e.nsapi) : std::string();
        // An unlisted speed code gives an empty text, which disables the speed box while the
        // slot's NSAPI stays visible.
        const std::string speed = valid ? DataSpeedText(e.data_speed_value) : "";
        values_.SetOrDisable(TcmNsapiBox(i), !nsapi.empty(), nsapi);
        values_.SetOrDisable(DataSpeedBox(i), !speed.empty(), speed);
    }
}

void UpperModel::ShowReadable(const Groups& g) {
    // The count comes from the target, so it is limited before it serves as an index bound: a
    // negative count becomes 0, and one above kSlots becomes kSlots.
    const int count = std::clamp<int32_t>(g.contextCount, 0, kSlots);
    for (int i = 0; i < kSlots; ++i) {
        const SmEmPdpContext& c = g.sm.pdp[static_cast<size_t>(i)];
        const std::string nsapi = i < count ? std::to_string(c.nsapi) : std::string();
        const char* status = i < count ? PdpStatusText(c.pdp_context_status) : nullptr;
        values_.SetOrDisable(SmNsapiBox(i), !nsapi.empty(), nsapi);
        values_.SetOrDisable(SmStatusBox(i), status != nullptr, status ? status : "");
    }
    // The combo box lists the contexts' NSAPIs once all of them are known.
    const bool complete = count > 0 && std::all_of(g.sm.pdp.begin(), g.sm.pdp.begin() + count,
                                                   [](const SmEmPdpContext& c) { return c.nsapi != 0; });
    // While some NSAPI is still 0, or there are no contexts, the earlier list and selection
    // remain, so the combo box does not flicker through half-filled lists.
    if (complete) {
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i)
            items.push_back(std::to_string(g.sm.pdp[static_cast<size_t>(i)].nsapi));
        FillCombo(std::move(items));
    }
    // Because the earlier list can remain, the selection may lie beyond the current count: with
    // item 2 selected and one context left, the method stops here and the details keep their last
    // texts.
    if (selection_ < 0 || selection_ >= count)
        return;
    // The combo items are built in context order, so the selected position is also the index into
    // pdp.
    const SmEmPdpContext& c = g.sm.pdp[static_cast<size_t>(selection_)];
    SetOrKeep(kDetailStatus, PdpStatusText(c.pdp_context_status));
    const std::string ip = Ipv4Text(c.ip);
    // An address that is not in IPv4 form leaves ipv4_ at its last value.
    if (!ip.empty())
        ipv4_ = ip;
    values_.Set(kApn, ApnText(c.apn.data(), c.apn.size()));
    values_.Set(kCause, std::to_string(c.sm_cause));
    SetOrKeep(kDelayClass, DelayText(c.human_readable_neg_delay_class));
    SetOrKeep(kReliabilityClass, ReliabilityText(c.human_readable_neg_reliability_class));
    SetOrKeep(kPeakThroughput, PeakText(c.human_readable_neg_peak_throughput));
    SetOrKeep(kPrecedenceClass, PrecedenceText(c.human_readable_neg_precedence_class));
    SetOrKeep(kMeanThroughput, MeanText(c.human_readable_neg_mean_throughput));
    SetOrKeep(kTrafficClass, TrafficClassText(c.human_readable_neg_traffic_class));
    SetOrKeep(kDeliveryOrder, DeliveryOrderText(c.human_readable_neg_delivery_order));
    SetOrKeep(kDeliveryOfErrSdu, ErrSduText(c.human_readable_neg_delivery_of_err_sdu));
    values_.Set(kMaxSduSize, std::to_string(c.human_readable_neg_max_sdu_size));
    // The bit rates are signed 32-bit values of the target.
    const auto rate = [](uint32_t v) { return std::to_string(static_cast<int32_t>(v)); };
    // The lambda's cast makes 4294967295 appear as -1.
    values_.Set(kMaxBitRateUl, rate(c.human_readable_neg_max_bitrate_up_lnk));
    values_.Set(kMaxBitRateDl, rate(c.human_readable_neg_max_bitrate_down_lnk));
    SetOrKeep(kResidualBer, ResidualBerText(c.human_readable_neg_residual_bit_err_rate));
    SetOrKeep(kSduErrorRatio, SduErrorText(c.human_readable_neg_sdu_err_ratio));
    values_.Set(kTransferDelay, std::to_string(c.human_readable_neg_transfer_delay));
    SetOrKeep(kTrafficHndlPriority, HandlingPriorityText(c.human_readable_neg_traffic_hndl_priority));
    values_.Set(kGtdBitRateUl, rate(c.human_readable_neg_guarntd_bit_rate_up_lnk));
    values_.Set(kGtdBitRateDl, rate(c.human_readable_neg_guarntd_bit_rate_down_lnk));
    SetOrKeep(kSignallingIndication, SignallingText(c.human_readable_neg_signalling_indication));
    SetOrKeep(kSourceStatDescriptor, SourceStatisticsText(c.human_readable_neg_source_statistics_descriptor));
    values_.Set(kMaxBitRateDlExt, rate(c.human_readable_neg_ext_max_bitrate_down_lnk));
    values_.Set(kGtdBitRateDlExt, rate(c.human_readable_neg_ext_guarntd_bit_rate_down_lnk));
    values_.Set(kMaxBitRateUlExt, rate(c.human_readable_neg_ext_max_bitrate_up_lnk));
    values_.Set(kGtdBitRateUlExt, rate(c.human_readable_neg_ext_guarntd_bit_rate_up_lnk));
}

void UpperModel::ShowRaw(const Groups& g) {
    // Limited by the size of the raw array, not by kSlots, since the records in g.raw are what
    // gets indexed.
    const int count = std::clamp<int32_t>(g.contextCount, 0, static_cast<int32_t>(g.raw.size()));
    // Until contexts have been received the list is left alone. After that it is rebuilt even for
    // a count of 0, which empties it and sets the selection to -1, unlike the readable form.
    if (g.rawValid) {
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i)
            items.push_back(std::to_string(g.raw[static_cast<size_t>(i)].nsapi));
        FillCombo(std::move(items));
    }
    if (selection_ < 0 || selection_ >= count)
        return;
    const PdpContextRecord& c = g.raw[static_cast<size_t>(selection_)];
    const auto n = [](int32_t v) { return std::to_string(v); };
    // Raw records number their states differently from PdpStatusText: 2 is active here, while
    // there 2 is "PDP-INACTIVE-PENDING" and 3 is active.
    values_.Set(kDetailStatus, c.pdp_context_status == 2 ? "Active" : "Inactive");
    // The classes are shown as plain code numbers in this form; texts are used just for the
    // traffic class and the two delivery fields below.
    values_.Set(kDelayClass, n(c.delay_class));
    values_.Set(kReliabilityClass, n(c.reliability_class));
    values_.Set(kPeakThroughput, n(c.peak_throughput));
    values_.Set(kPrecedenceClass, n(c.precedence_class));
    values_.Set(kMeanThroughput, n(c.mean_throughput));
    values_.Set(kTrafficClass, RawTrafficClassText(c.traffic_class));
    values_.Set(kDeliveryOrder, RawDeliveryOrderText(c.delivery_order));
    values_.Set(kDeliveryOfErrSdu, RawErrSduText(c.delivery_of_err_sdu));
    values_.Set(kMaxSduSize, n(RawMaxSduSize(c.max_sdu_size)));
    values_.Set(kMaxBitRateUl, n(RawBitRate(c.max_bitrate_up_lnk)));
    values_.Set(kMaxBitRateDl, n(RawBitRate(c.max_bitrate_down_lnk)));
    values_.Set(kResidualBer, n(c.residual_bit_err_rate));
    values_.Set(kSduErrorRatio, n(c.sdu_err_ratio));
    values_.Set(kTransferDelay, n(RawTransferDelay(c.transfer_delay)));
    values_.Set(kTrafficHndlPriority, n(c.traffic_hndl_priority));
    values_.Set(kGtdBitRateUl, n(RawBitRate(c.guarntd_bit_rate_up_lnk)));
    values_.Set(kGtdBitRateDl, n(RawBitRate(c.guarntd_bit_rate_down_lnk)));
    values_.Set(kSignallingIndication, n(c.signalling_indication));
    values_.Set(kSourceStatDescriptor, n(c.source_statistics_descriptor));
    // The extended rates are printed as the stored number and do not pass through RawBitRate,
    // unlike the plain rates above.
    values_.Set(kMaxBitRateDlExt, n(c.ext_max_bitrate_down_lnk));
    values_.Set(kGtdBitRateDlExt, n(c.ext_guarntd_bit_rate_down_lnk));
    // The raw records carry no extended uplink rates: those boxes stay empty.
}

void UpperModel::ShowGmm(const Groups& g) {
    values_.Set(kAttachIdentity, AttachIdentityText(g.gmm.attach_req_mobile_identity));
    values_.Set(kReadyTimer, std::to_string(g.gmm.ready_timer));
    values_.Set(kRauTimer, std::to_string(g.gmm.rau_timer));
    values_.Set(kMsState, MsStateText(g.gmm.ms_state));
    // The start time is taken when the page sees the timer start.
    if (g.gmm.is_rau_timer_running && !rauRunning_) {
        // Remembering the state makes this run once per observed start. Without it, each refresh
        // would read the clock again and rewrite the start time while the timer runs.
        rauRunning_ = true;
        values_.Set(kRauStatus, "RUNNING");
        values_.Set(kRauStart, FormatTimerStartTime(clock_(), g.gmm.rau_timer_passed_time));
    } else if (!g.gmm.is_rau_timer_running && rauRunning_) {
        // Reached only after a start was seen, so a timer that has not run since construction
        // leaves the status box unwritten.
        rauRunning_ = false;
        values_.Set(kRauStatus, "NOT_RUNNING");
        values_.Set(kRauStart, "0");
    }
}

void UpperModel::ShowLlc(const Groups& g) {
    for (int s = 0; s < 2; ++s) {
        const LlcSapiInfo& e = g.llc.sapi_info[static_cast<size_t>(s)];
        const int first = s == 0 ? kFirstSapi1 : kFirstSapi2;
        // The order here assigns the boxes: entry i goes to id first + i, so num_fcs_error lands
        // at first + 5. The constructor presets the same six ids for each SAPI, so a new entry
        // needs both loops changed.
        const uint32_t values[] = {e.sapi_id, e.n201_ui, e.n201_i, e.kU, e.kD, e.num_fcs_error};
        for (int i = 0; i < 6; ++i)
            values_.Set(first + i, std::to_string(values[i]));
    }
}
