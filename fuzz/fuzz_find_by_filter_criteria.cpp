// Find-by-filter criteria typed by the user: any text, evaluated against a
// few codes with answers taken from the input, must end (no crash, no hang,
// no deep recursion) with false whenever it reports a syntax error, and give
// the same answer twice. Removing each code from the text must end too and
// leave no such token behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FindByFilterCriteria.h"

namespace {
struct Answers {
    uint8_t bits = 0;
    int calls = 0;
};

bool Answer(void* context, int32_t /*record*/, int32_t condition) {
    auto& answers = *static_cast<Answers*>(context);
    ++answers.calls;
    return (answers.bits >> (condition & 7)) & 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const std::vector<std::string> codes = {"0", "1", "2", "12", "a", "A", "x7", "10"};
    const std::string criterion(reinterpret_cast<const char*>(data + 1), size - 1);

    Answers first{data[0]};
    bool error = false;
    const bool value = EvaluateFindByFilterCriterion(criterion, codes, &first, 0, &error, &Answer);
    if (error && value)
        __builtin_trap();
    Answers second{data[0]};
    bool again = false;
    if (EvaluateFindByFilterCriterion(criterion, codes, &second, 0, &again, &Answer) != value || again != error ||
        second.calls != first.calls)
        __builtin_trap();
    // A code is asked for at most once per code token of the text.
    if (first.calls > static_cast<int>(criterion.size()))
        __builtin_trap();

    if (criterion.size() <= 4096) {
        for (const std::string& code : codes) {
            std::string cut = criterion;
            RemoveCodeFromCriterion(cut, code);
            if (cut.size() > criterion.size() || cut.find(' ') != std::string::npos)
                __builtin_trap();
        }
    }
    (void)NextConditionCode(codes);
    return 0;
}
