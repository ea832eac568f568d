#pragma once
// What the "3G Measurement Parameters" page shows: the measurement reporting
// criteria of events 1 to 6, one list each with a fixed number of rows,
// coded values through fixed name tables (a code beyond its table shows an
// empty cell). In the FDD layout the frequency and measurement quantity of
// each event family's first criterion stand above its list; in the
// TD-SCDMA layout each row names its own frequency.
#include <array>
#include <string>
#include <vector>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class EMInfoDecoder;

class MeasModel {
public:
    // Statics above the lists (FDD).
    enum : int { kFc1 = 1599, kQuantity1 = 1600, kFc2 = 1602, kQuantity2 = 1603, kFc3 = 1605, kFc6 = 1606 };
    // The lists in event order 1 to 6 and their rows.
    enum List : int { kEvent1, kEvent2, kEvent3, kEvent4, kEvent5, kEvent6, kListCount };
    static constexpr std::array<int, kListCount> kListIds = {1601, 1604, 1421, 1422, 1607, 1423};
    static constexpr std::array<int, kListCount> kListRows = {6, 6, 4, 4, 2, 4};

    struct Groups {
        MemeEmEvent1Info event1;
        MemeEmEvent2Info event2;
        MemeEmEvent3Info event3;
        MemeEmEvent4Info event4;
        MemeEmEvent5Info event5;
        MemeEmEvent6Info event6;
    };

    explicit MeasModel(bool tdd);
    static Groups Copy(const EMInfoDecoder& decoder);
    void Refresh(const EMInfoDecoder& decoder);
    void Show(const Groups& g);

    bool Tdd() const { return tdd_; }
    const EmFormValues& Texts() const { return texts_; }
    const EmGridValues& Grid(List list) const { return grids_[list]; }
    static const std::vector<const char*>& Titles(List list, bool tdd);

    // The name tables; empty for a code beyond the table.
    static std::string EventLetter(uint32_t code);
    static std::string Frequency(uint32_t code);
    static std::string Quantity(uint32_t code);
    static std::string TrafficVolume(uint32_t code);
    static std::string PendingTime(uint32_t code);

private:
    const bool tdd_;
    EmFormValues texts_;
    std::array<EmGridValues, kListCount> grids_;
};
