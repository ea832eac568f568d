/*
 * Fills the six measurement event lists from the decoder's event groups, in an FDD or a TDD layout
 * chosen once at construction. Refresh copies the groups and passes them to Show, which clears the
 * grids and has MeasFill write one row per criterion through a lambda for each list. The cells of
 * each lambda stand in the order of that list's titles, so the two have to change together. Coded
 * values pass through name tables that give an empty text for unknown codes.
 */
#include "MeasModel.h"

#include "EMInfoDecoder.h"
#include "EmPageFormat.h"

namespace {
// The table's length is deduced from the array, so adding a name widens the accepted range by
// itself. The code is unsigned, which makes the one comparison enough to keep the index in bounds.
template <size_t N> std::string MeasName(const char* const (&table)[N], uint32_t code) {
    return code < N ? std::string(table[code]) : std::string();
}

// The event family's digit and the event letter; empty for a letter beyond
// the table.
std::string MeasEventType(char family, uint32_t code) {
    // Family '1' with code 0 gives "1A". Code 9 has no letter, and returning the empty text avoids
    // showing a lone digit.
    std::string letter = MeasModel::EventLetter(code);
    if (letter.empty())
        return letter;
    std::string text(1, family);
    text += letter;
    return text;
}

// An unknown code leaves the label alone, such as "fc = " with nothing after it.
std::string MeasLabelled(const char* label, const std::string& name) {
    std::string text = label;
    text += name;
    return text;
}

// The rows of a list: criterion k of at most the list's rows fills row k.
template <class Event, size_t N, class Fill>
void MeasFill(const MemeEmEventInfo<Event, N>& group, EmGridValues& grid, Fill&& fill) {
    // The smallest of the reported count, the array's size and the grid's rows bounds the loop, so
    // a reported count of 20 can overrun neither the array nor the list.
    const size_t count = std::min<size_t>({group.num_event_info, N, static_cast<size_t>(grid.Rows())});
    for (size_t k = 0; k < count; ++k) {
        // The lambda returns a whole row and each cell lands in the column of its position; it
        // must not return more cells than the list has titles.
        std::vector<std::string> cells = fill(group.em_event_info[k]);
        for (size_t c = 0; c < cells.size(); ++c)
            grid.SetCell(static_cast<int>(k), static_cast<int>(c), std::move(cells[c]));
    }
}
} // namespace

// The column count comes from the titles of the same mode, so a changed title list resizes its
// grid without further edits. The mode is fixed for the model's life, because the grids are not
// rebuilt later.
MeasModel::MeasModel(bool tdd) : tdd_(tdd) {
    for (int list = 0; list < kListCount; ++list)
        grids_[static_cast<size_t>(list)] =
            EmGridValues(kListRows[static_cast<size_t>(list)], static_cast<int>(Titles(List(list), tdd).size()));
}

// The list value indexes the outer array directly, so the six title rows must keep the order of
// the List values. Both tables are static, which keeps the returned reference valid after the
// call.
const std::vector<const char*>& MeasModel::Titles(List list, bool tdd) {
    static const std::array<std::vector<const char*>, kListCount> fdd = {{
        {"MeasID", "EventType", "W", "R", "Hyst", "TTT"},
        {"MeasID", "EventType", "UsedW", "nonUsedW", "nonUsedT", "Hyst", "TTT"},
        {"MeasID", "EventType", "ThreOwnSys", "ThreOthSys", "W", "Hyst", "TTT"},
        {"MeasID", "TrCH", "EventType", "Threshold", "TTT", "PTAT", "TXIAT"},
        {"MeasID", "TrCH", "TotalCRC", "BadCRC", "PTAT"},
        {"MeasID", "EventType", "TxThreshold", "TTT"},
    }};
    static const std::array<std::vector<const char*>, kListCount> td = {{
        {"MeasID", "EventType", "fc", "Threshold", "Hyst", "TTT"},
        {"MeasID", "EventType", "fc", "UsedT", "nonUsedT", "Hyst", "TTT"},
        {"MeasID", "EventType", "fc", "ThreOwnSys", "ThreOthSys", "Hyst", "TTT"},
        {"MeasID", "TrCH", "EventType", "Threshold", "TTT", "PTAT", "TXIAT"},
        {"MeasID", "TrCH", "TotalCRC", "BadCRC", "PTAT"},
        {"MeasID", "EventType", "fc", "TxThreshold", "TTT"},
    }};
    return (tdd ? td : fdd)[static_cast<size_t>(list)];
}

std::string MeasModel::EventLetter(uint32_t code) {
    static const char* const names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    return MeasName(names, code);
}

std::string MeasModel::Frequency(uint32_t code) {
    // The codes are not the numbers in the names throughout: 0 to 9 match, but code 10 is "fc11"
    // and code 14 is "fc19".
    static const char* const names[] = {"fc0", "fc1",  "fc2",  "fc3",  "fc4",  "fc5",  "fc6",  "fc7",
                                        "fc8", "fc9",  "fc11", "fc13", "fc15", "fc17", "fc19"};
    return MeasName(names, code);
}

std::string MeasModel::Quantity(uint32_t code) {
    static const char* const names[] = {"ECN0", "RSCP", "pathloss"};
    return MeasName(names, code);
}

std::string MeasModel::TrafficVolume(uint32_t code) {
    // The steps are uneven, so a table is needed: code 7 is "1024", code 8 is "2k" and code 25,
    // the last, is "768k".
    static const char* const names[] = {"8",   "16",  "32",  "64",  "128", "256",  "512",  "1024", "2k",
                                        "3k",  "4k",  "6k",  "8k",  "12k", "16k",  "24k",  "32k",  "48k",
                                        "64k", "96k", "128k", "192k", "256k", "384k", "512k", "768k"};
    return MeasName(names, code);
}

std::string MeasModel::PendingTime(uint32_t code) {
    // Each code doubles the time before it, from code 0 at 250 ms to code 6 at 16 s.
    static const char* const names[] = {"250ms", "500ms", "1s", "2s", "4s", "8s", "16s"};
    return MeasName(names, code);
}

MeasModel::Groups MeasModel::Copy(const EMInfoDecoder& decoder) {
    Groups g;
    // The six groups are taken in one callback, and Show then works on this copy alone, without
    // the decoder.
    decoder.WithGroups([&g](const EmValueGroups& all) {
        g.event1 = all.memeEvent1;
        g.event2 = all.memeEvent2;
        g.event3 = all.memeEvent3;
        g.event4 = all.memeEvent4;
        g.event5 = all.memeEvent5;
        g.event6 = all.memeEvent6;
    });
    return g;
}

void MeasModel::Refresh(const EMInfoDecoder& decoder) {
    Show(Copy(decoder));
}

void MeasModel::Show(const Groups& g) {
    // MeasFill writes only the rows that have a criterion. Clearing first keeps a list that
    // shrinks from four events to two from still showing the old third and fourth.
    for (EmGridValues& grid : grids_)
        grid.ClearRows(0, 0);
    const auto u = EmFormat::Unsigned;
    const auto d = EmFormat::Signed;
    if (!tdd_) {
        // The FDD lists have no fc column, so the frequency and quantity are shown once as texts,
        // taken from the first criterion of each group. In TDD these texts are not set here, since
        // the frequency is a column of its own.
        texts_.Set(kFc1, MeasLabelled("fc = ", Frequency(g.event1.em_event_info[0].fc)));
        texts_.Set(kQuantity1, MeasLabelled("meas quantity = ", Quantity(g.event1.em_event_info[0].MeasQuantity)));
        texts_.Set(kFc2, MeasLabelled("fc = ", Frequency(g.event2.em_event_info[0].fc)));
        texts_.Set(kQuantity2, MeasLabelled("meas quantity = ", Quantity(g.event2.em_event_info[0].MeasQuantity)));
        texts_.Set(kFc3, MeasLabelled("fc = ", Frequency(g.event3.em_event_info[0].fc)));
        texts_.Set(kFc6, MeasLabelled("fc = ", Frequency(g.event6.em_event_info[0].fc)));
        // W, R and the hysteresis are formatted as signed numbers, while the identity and the
        // trigger time are unsigned. The lambdas may capture by reference because MeasFill runs
        // them before it returns.
        MeasFill(g.event1, grids_[kEvent1], [&](const MemeEvent1& e) {
            return std::vector<std::string>{u(e.MeasId), MeasEventType('1', e.EventType), d(e.W),
                                            d(e.R),      d(e.Hystersis),                  u(e.TimeToTrigger)};
        });
        MeasFill(g.event2, grids_[kEvent2], [&](const MemeEvent2& e) {
            return std::vector<std::string>{u(e.MeasId),    MeasEventType('2', e.EventType), d(e.UsedW),
                                            d(e.nonUsedW),  d(e.nonUsedT),                   d(e.Hystersis),
                                            u(e.TimeToTrigger)};
        });
        MeasFill(g.event3, grids_[kEvent3], [&](const MemeEvent3& e) {
            return std::vector<std::string>{u(e.MeasId),
                                            MeasEventType('3', e.EventType),
                                            d(e.ThresholdOwnSystem),
                                            d(e.ThresholdOtherSystem),
                                            d(e.W),
                                            d(e.Hystersis),
                                            u(e.TimeToTrigger)};
        });
        MeasFill(g.event6, grids_[kEvent6], [&](const MemeEvent6& e) {
            return std::vector<std::string>{u(e.MeasId), MeasEventType('6', e.EventType), d(e.TxThreshold),
                                            u(e.TimeToTrigger)};
        });
    } else {
        // TDD rows read other fields of the same event structure: the criterion's own fc and
        // Threshold take the place of W and R, so the row still has six cells.
        MeasFill(g.event1, grids_[kEvent1], [&](const MemeEvent1& e) {
            return std::vector<std::string>{u(e.MeasId),      MeasEventType('1', e.EventType), Frequency(e.fc),
                                            d(e.Threshold),   d(e.Hystersis),                  u(e.TimeToTrigger)};
        });
        MeasFill(g.event2, grids_[kEvent2], [&](const MemeEvent2& e) {
            return std::vector<std::string>{u(e.MeasId),   MeasEventType('2', e.EventType), Frequency(e.fc),
                                            d(e.UsedT),    d(e.nonUsedT),                   d(e.Hystersis),
                                            u(e.TimeToTrigger)};
        });
        // Here fc comes third and W is left out, so FDD and TDD both have seven columns but with
        // different meanings from the third on.
        MeasFill(g.event3, grids_[kEvent3], [&](const MemeEvent3& e) {
            return std::vector<std::string>{u(e.MeasId),
                                            MeasEventType('3', e.EventType),
                                            Frequency(e.fc),
                                            d(e.ThresholdOwnSystem),
                                            d(e.ThresholdOtherSystem),
                                            d(e.Hystersis),
                                            u(e.TimeToTrigger)};
        });
        MeasFill(g.event6, grids_[kEvent6], [&](const MemeEvent6& e) {
            return std::vector<std::string>{u(e.MeasId), MeasEventType('6', e.EventType), Frequency(e.fc),
                                            d(e.TxThreshold), u(e.TimeToTrigger)};
        });
    }
    // Events 4 and 5 have the same titles in both modes, so they are filled once, outside the
    // branch.
    MeasFill(g.event4, grids_[kEvent4], [&](const MemeEvent4& e) {
        return std::vector<std::string>{u(e.MeasId),
                                        u(e.TrCHId),
                                        MeasEventType('4', e.EventType),
                                        TrafficVolume(e.Threshold),
                                        u(e.TimeToTrigger),
                                        PendingTime(e.PendingTimeAfterTrigger),
                                        PendingTime(e.TxInteruptionAfterTrigger)};
    });
    // This list has no event type column; the CRC counts follow the channel directly.
    MeasFill(g.event5, grids_[kEvent5], [&](const MemeEvent5& e) {
        return std::vector<std::string>{u(e.MeasId), u(e.TrCHId), u(e.TotalCRC), u(e.BadCRC),
                                        PendingTime(e.PendingTimeAfterTrigger)};
    });
}
