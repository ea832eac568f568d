#pragma once
// What the "(E) GPRS TBF status" page shows: the newer TBF record, the block
// information per direction and timeslot, and the nine GPRS general values.
// A value the report did not carry (255, or 65535 for the 16-bit fields) is a
// disabled, empty box.
#include <array>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

class BlkModel {
public:
    enum : int {
        kTbfMode = 1108,
        kUlTbfStatus = 1106,
        kUlRelCause = 1107,
        kDlBsn1 = 1203,
    };
    // The ids of the timeslot radios "0" to "7" of each direction.
    static const std::array<int, 8> kUlTimeslotIds;
    static const std::array<int, 8> kDlTimeslotIds;
    // The ids of the nine GPRS general values (T3192 ... bep_period).
    static const std::array<int, 9> kGprsGeneralIds;

    struct Groups {
        RrEmTbfInfo tbf;
        RrEmBlkInfo blk;
        RrEmGprsGeneralInfo general;
    };

    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);

    const EmFormValues& Values() const { return values_; }
    // Radio state i: 0 when checked (bit i set), -1 when not.
    const std::array<int32_t, 8>& UlTimeslots() const { return ulTimeslots_; }
    const std::array<int32_t, 8>& DlTimeslots() const { return dlTimeslots_; }

    static const char* UplinkStatusName(uint32_t v);
    static const char* DownlinkStatusName(uint32_t v);
    static const char* RlcModeName(uint32_t v);
    static const char* MacModeName(uint32_t v);
    // A release cause: its enumerator name, or the number without one.
    static std::string RelCauseText(const std::string& name, uint8_t value);
    // The radio states of the timeslots "0" to "7": 0 (checked) for each set
    // bit of the allocation, -1 for the others.
    static std::array<int32_t, 8> TimeslotRadios(uint32_t allocation);

private:
    EmFormValues values_;
    std::array<int32_t, 8> ulTimeslots_{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, 8> dlTimeslots_{-1, -1, -1, -1, -1, -1, -1, -1};
};
