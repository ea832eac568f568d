#pragma once
// What the "GPRS NAS Layer" page shows: GMM timers and state, the two LLC
// SAPIs, the data speed per NSAPI, the PDP contexts and the details and
// negotiated QoS of the context chosen in the NSAPI combo box. The QoS comes
// in the readable form (the target's "sm_em_pdp_info_struct" has
// "human_readable_neg_delay_class") or the raw form of the QoS information
// element, fixed when the page gets its database.
//
//   UpperModel model(UpperModel::ReadableForm(database));
//   model.Refresh(decoder);
//   combo->setCurrentIndex(model.Selection());
#include <cstdint>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmTimerStart.h"
#include "EmValueGroups.h"

class EMInfoDecoder;
class TargetTypeDB;

class UpperModel {
public:
    enum : int {
        kAttachIdentity = 1119,
        kReadyTimer = 1116,
        kRauTimer = 1117,
        kMsState = 1118,
        kRauStatus = 1583,
        kRauStart = 1584,
        kFirstSapi1 = 1585, // 1585 to 1590
        kFirstSapi2 = 1591, // 1591 to 1596
        kNsapiCombo = 1597,
        kDetailStatus = 1598,
        kIpv4 = 1736,
        kApn = 1737,
        kCause = 1738,
        kDelayClass = 1600,
        kReliabilityClass = 1601,
        kPrecedenceClass = 1602,
        kPeakThroughput = 1603,
        kMeanThroughput = 1604,
        kDeliveryOfErrSdu = 1605,
        kDeliveryOrder = 1606,
        kTrafficClass = 1607,
        kMaxSduSize = 1608,
        kMaxBitRateUl = 1609,
        kMaxBitRateDl = 1610,
        kResidualBer = 1611,
        kSduErrorRatio = 1612,
        kTrafficHndlPriority = 1613,
        kTransferDelay = 1614,
        kGtdBitRateUl = 1615,
        kGtdBitRateDl = 1616,
        kSignallingIndication = 1617,
        kSourceStatDescriptor = 1618,
        kMaxBitRateDlExt = 1619,
        kGtdBitRateDlExt = 1620,
        kGtdBitRateUlExt = 1739,
        kMaxBitRateUlExt = 1740,
    };
    static constexpr int kSlots = 7;
    // The boxes of slot i: TCM NSAPI and data speed, SM NSAPI and status.
    static int TcmNsapiBox(int i);
    static int DataSpeedBox(int i);
    static int SmNsapiBox(int i);
    static int SmStatusBox(int i);

    struct Groups {
        GmmEmInfo gmm;
        LlcEmInfo llc;
        TcmEmContextInfo tcm;
        SmEmInfo sm;
        int32_t contextCount = 0;
        bool rawValid = false;
        std::vector<PdpContextRecord> raw;
    };

    // readable: the readable QoS form; clock: the local time (null: the
    // system's).
    explicit UpperModel(bool readable = false, EmClock clock = nullptr);
    // The database has "human_readable_neg_delay_class" in
    // "sm_em_pdp_info_struct" (false without a database).
    static bool ReadableForm(const TargetTypeDB* database);

    // The groups and contexts, copied under the decoder's lock.
    static Groups Copy(const EMInfoDecoder& decoder);
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);

    bool Readable() const { return readable_; }
    const EmFormValues& Values() const { return values_; }
    // The combo box's entries and selection (-1: none).
    const std::vector<std::string>& ComboItems() const { return comboItems_; }
    int Selection() const { return selection_; }
    // The user chose entry index of the combo box.
    void Select(int index);
    // The IPv4 address shown (empty until a context gives one).
    const std::string& Ipv4() const { return ipv4_; }

    // ------------------------------------------------ tables and rules
    // Readable QoS texts; null leaves the box as it was.
    static const char* DelayText(uint32_t v);
    static const char* ReliabilityText(uint32_t v);
    static const char* PeakText(uint32_t v);
    static const char* PrecedenceText(uint32_t v);
    static const char* MeanText(uint32_t v);
    static const char* TrafficClassText(uint32_t v);
    static const char* DeliveryOrderText(uint32_t v);
    static const char* ErrSduText(uint32_t v);
    static const char* ResidualBerText(uint32_t v);
    static const char* SduErrorText(uint32_t v);
    static const char* HandlingPriorityText(uint32_t v);
    static const char* SignallingText(uint32_t v);
    static const char* SourceStatisticsText(uint32_t v);
    // Raw texts; empty for a value not listed.
    static const char* RawTrafficClassText(uint32_t v);
    static const char* RawDeliveryOrderText(uint32_t v);
    static const char* RawErrSduText(uint32_t v);
    // Raw rules of the QoS information element.
    static int32_t RawMaxSduSize(uint8_t v);
    static int32_t RawBitRate(uint8_t v);
    static int32_t RawTransferDelay(uint8_t v);
    // Null for a status not listed.
    static const char* PdpStatusText(uint32_t v);
    static const char* DataSpeedText(uint32_t v); // empty when not listed
    static const char* MsStateText(uint32_t v);   // empty when not listed
    static const char* AttachIdentityText(uint32_t v);
    // The APN's labels joined with ".", from at most the field's 100 bytes.
    static std::string ApnText(const uint8_t* apn, size_t size);
    // "a.b.c.d" of bytes 0 to 3 when bytes 4 to 15 are all zero, else empty.
    static std::string Ipv4Text(const std::array<uint8_t, 16>& ip);

private:
    void ShowTcm(const Groups& g);
    void ShowReadable(const Groups& g);
    void ShowRaw(const Groups& g);
    void ShowGmm(const Groups& g);
    void ShowLlc(const Groups& g);
    // New combo entries: refilled when they differ, keeping the chosen NSAPI.
    void FillCombo(std::vector<std::string> items);
    void SetOrKeep(int id, const char* text);

    bool readable_;
    EmClock clock_;
    bool rauRunning_ = false;
    EmFormValues values_;
    std::vector<std::string> comboItems_;
    int selection_ = -1;
    std::string ipv4_;
};
