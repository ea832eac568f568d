#pragma once
// What the "CC/MM/RR Information" page shows: mobility management, the
// call-control channel and call, and the MM/RR PLMN lists with their two
// grids. The T3212 start time is computed once, when the timer is seen
// starting, from the local clock (injected for tests).
#include "EmFormValues.h"
#include "EmTimerStart.h"
#include "EmValueGroups.h"

class EMInfoDecoder;
class TargetTypeDB;

class OthersModel {
public:
    enum : int {
        kIdentity = 1059,
        kT3212Timer = 1591,
        kT3212Start = 1592,
        kTmsi0 = 1089,
        kTmsi1 = 1095,
        kTmsi2 = 1096,
        kTmsi3 = 1097,
        kCommonAccess = 1062,
        kCsAccess = 1063,
        kPsAccess = 1064,
        kPaging = 1065,
        kRegistration = 1066,
        kLrAccess = 1068,
        kChannelMode = 1093,
        kChannelType = 1052,
        kEqPlmnGrid = 1087,
        kForbidPlmnGrid = 1100,
    };
    using TimeOfDay = EmTimeOfDay;
    using Clock = EmClock;

    struct Groups {
        MmEmInfo mm;
        CcEmChannelInfo ccChannel;
        CcEmCallInfo ccCall;
        MmrrEmPlmnInfo plmn;
    };

    // tdd: the target is a TD-SCDMA one; the access-class and PPAC fields are
    // then hidden and never written. clock: the local time (null: the
    // system's).
    explicit OthersModel(bool tdd = false, Clock clock = nullptr);
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g, const TargetTypeDB* database);

    bool Tdd() const { return tdd_; }
    const EmFormValues& Values() const { return values_; }
    const EmGridValues& EqPlmn() const { return eqPlmn_; }
    const EmGridValues& ForbidPlmn() const { return forbidPlmn_; }

    static const char* BarringText(uint32_t v);
    static const char* DomainText(uint32_t v);
    static const char* IdentityText(uint32_t v);
    // The start of a timer that has run passed minutes at the time now.
    static std::string StartTime(TimeOfDay now, int32_t passedMinutes) {
        return FormatTimerStartTime(now, passedMinutes);
    }

    // The ids of the access-class and PPAC fields (hidden on TDD targets).
    static const std::vector<int>& AccessFieldIds();

private:
    bool tdd_;
    Clock clock_;
    bool t3212Running_ = false;
    EmFormValues values_;
    EmGridValues eqPlmn_{5, 6};
    EmGridValues forbidPlmn_{4, 6};
};
