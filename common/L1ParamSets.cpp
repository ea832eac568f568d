/*
 * Stores named parameter sets in a length-prefixed binary form and reads them back under the same
 * limits. Writers check the whole input before the first byte goes out, while readers check each
 * count or length as it arrives and mark the stream failed on a bad one. The set functions build
 * on the data functions, so a format change must be made on both sides, and skipping follows by
 * itself.
 */
#include "L1ParamSets.h"

#include "SettingsStreams.h"

namespace {

bool IsStorableName(const std::string& name) {
    return name.size() <= kMaxL1ParamNameLength;
}

bool IsStorableData(const L1ParamData& data) {
    if (data.size() > static_cast<size_t>(kMaxSettingsStreamCount))
        return false;
    for (const auto& [name, values] : data) {
        if (!IsStorableName(name) || values.size() > static_cast<size_t>(kMaxSettingsStreamCount))
            return false;
    }
    return true;
}

void WriteName(ByteWriter& out, const std::string& name) {
    out.I32(static_cast<int32_t>(name.size()));
    out.Bytes(name);
}

// A count of 0 to 1024; anything else fails the reader.
int32_t ReadCount(ByteReader& in) {
    const int32_t count = in.I32();
    if (in.Failed() || count < 0 || count > kMaxSettingsStreamCount) {
        in.Fail();
        // The 0 keeps the callers' loops from running after a failure.
        return 0;
    }
    return count;
}

bool ReadName(ByteReader& in, std::string& name) {
    const int32_t length = in.I32();
    // A length of 254 passes and 255 fails, matching IsStorableName, so what the writer accepts
    // the reader takes back.
    if (in.Failed() || length < 0 || static_cast<size_t>(length) > kMaxL1ParamNameLength) {
        in.Fail();
        return false;
    }
    const std::string_view bytes = in.View(static_cast<size_t>(length));
    if (in.Failed())
        return false;
    name.assign(bytes);
    return true;
}

} // namespace

const L1ParamData* FindL1ParamData(const L1ParamTable& sets, const std::string& name) {
    const auto it = sets.find(name);
    return it == sets.end() ? nullptr : &it->second;
}

L1ParamData* FindL1ParamData(L1ParamTable& sets, const std::string& name) {
    const auto it = sets.find(name);
    return it == sets.end() ? nullptr : &it->second;
}

bool WriteL1ParamData(ByteWriter& out, const L1ParamData& data) {
    if (!IsStorableData(data))
        return false;
    out.I32(static_cast<int32_t>(data.size()));
    for (const auto& [name, values] : data) {
        WriteName(out, name);
        WriteIntVector(out, values);
    }
    return true;
}

bool WriteL1ParamSets(ByteWriter& out, const L1ParamTable& sets) {
    if (sets.size() > static_cast<size_t>(kMaxSettingsStreamCount))
        return false;
    // Every set is checked before the count is written, because a refusal halfway would leave a
    // count with too few sets behind it. This is also why the result of WriteL1ParamData below
    // needs no test.
    for (const auto& [name, data] : sets) {
        if (!IsStorableName(name) || !IsStorableData(data))
            return false;
    }
    out.I32(static_cast<int32_t>(sets.size()));
    for (const auto& [name, data] : sets) {
        WriteName(out, name);
        WriteL1ParamData(out, data);
    }
    return true;
}

ByteReader& ReadL1ParamData(ByteReader& in, L1ParamData& data) {
    // Returning before the clear keeps the target's contents when the reader had already failed on
    // entry.
    if (in.Failed())
        return in;
    data.clear();
    const int32_t count = ReadCount(in);
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        std::string name;
        IntVec values;
        // The name must be read first, and a failure there skips the values.
        if (!ReadName(in, name) || ReadIntVector(in, values).Failed())
            break;
        data.emplace(std::move(name), std::move(values));
    }
    return in;
}

ByteReader& ReadL1ParamSets(ByteReader& in, L1ParamTable& sets) {
    if (in.Failed())
        return in;
    sets.clear();
    const int32_t count = ReadCount(in);
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        std::string name;
        L1ParamData data;
        // A set that fails partway is dropped with its local data, so the target holds only sets
        // that were read completely.
        if (!ReadName(in, name) || ReadL1ParamData(in, data).Failed())
            break;
        sets.emplace(std::move(name), std::move(data));
    }
    return in;
}

// The form carries no total size, so the end is found only by parsing everything. Malformed sets
// therefore fail the reader here too.
ByteReader& SkipL1ParamSets(ByteReader& in) {
    L1ParamTable dropped;
    return ReadL1ParamSets(in, dropped);
}
