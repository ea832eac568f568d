#pragma once
// What the two GPRS TBF pages show. TbfModel: "GPRS TBF Status" (kind 6),
// the older TBF record as texts and timeslot radios. TbfNewModel: "(E) GPRS
// real time graph" (kind 8), three bar charts (coding schemes, mean BEP
// levels, allocated timeslots) with their edit boxes, the TBF mode and the
// block sequence numbers.
#include <array>
#include <cstdint>
#include <memory>

#include "EmFormValues.h"
#include "EmValueGroups.h"

class CGraph;
class EMInfoDecoder;

class TbfModel {
public:
    static const std::array<int, 8> kUlTimeslotIds;
    static const std::array<int, 8> kDlTimeslotIds;

    void Refresh(const EMInfoDecoder& decoder);
    void Show(const RrEmTbfInfo& tbf);

    // "CodingScheme %d" of value + 1 for 0 to 3, else empty.
    static std::string CodingSchemeText(uint32_t value);

    const EmFormValues& Values() const { return values_; }
    const std::array<int32_t, 8>& UlTimeslots() const { return ulTimeslots_; }
    const std::array<int32_t, 8>& DlTimeslots() const { return dlTimeslots_; }

private:
    EmFormValues values_;
    std::array<int32_t, 8> ulTimeslots_{};
    std::array<int32_t, 8> dlTimeslots_{};
};

class TbfNewModel {
public:
    enum : int {
        kTbfMode = 1365,
        kUlBsn = 1369,
        kDlBsn = 1370,
        kUlCodingScheme = 1388,
        kDlCodingScheme = 1389,
        k8pskMeanBep = 1390,
        kGmskMeanBep = 1391,
        kUlTimeslotCount = 1392,
        kDlTimeslotCount = 1393,
    };
    enum Chart { kCsChart = 0, kBepChart = 1, kSlotChart = 2 };

    // The set bits among bits 0 to 7.
    static int CountBits(uint32_t allocation);
    // A bar chart (type 0, subtype 5) of two one-point series in the chart's
    // colour.
    static std::unique_ptr<CGraph> MakeChart(Chart which);

    void Refresh(const EMInfoDecoder& decoder);
    void Show(const RrEmTbfInfo& tbf, const RrEmBlkInfo& blk);
    // The bars and y ranges of the last Show into a chart (null: skipped).
    void ApplyChart(Chart which, CGraph* chart) const;

    const EmFormValues& Values() const { return values_; }
    // The two bars of a chart (series 1 and 2).
    const std::array<int32_t, 2>& Bars(Chart which) const { return bars_[which]; }
    int32_t UlTimeslotCount() const { return ulTimeslotCount_; }
    int32_t DlTimeslotCount() const { return dlTimeslotCount_; }

private:
    EmFormValues values_;
    std::array<std::array<int32_t, 2>, 3> bars_{};
    int32_t ulTimeslotCount_ = 0;
    int32_t dlTimeslotCount_ = 0;
};
