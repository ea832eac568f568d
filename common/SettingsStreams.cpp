/*
 * Writes and reads the length-prefixed or counted records of the settings files. The writers check
 * their limits before the first byte goes out, so a refusal leaves the stream unchanged. The
 * readers report trouble through the state of the ByteReader they return, which lets calls be
 * chained and tested once at the end.
 */
#include "SettingsStreams.h"

#include "RegData.h"

bool WriteCStringToStream(ByteWriter& out, std::string_view text) {
    if (!IsStorableSettingsString(text))
        return false;
    out.I32(static_cast<int32_t>(text.size()));
    out.Bytes(text);
    return true;
}

ByteReader& ReadCStringFromStream(ByteReader& in, std::string& text) {
    if (in.Failed())
        return in;
    const int32_t length = in.I32();
    // The sign is tested before the cast, since a negative length would turn into a huge size_t.
    if (in.Failed() || length < 0 || static_cast<size_t>(length) > kMaxSettingsStringLength) {
        in.Fail();
        return in;
    }
    const std::string_view bytes = in.View(static_cast<size_t>(length));
    // When fewer bytes are left than the length promises, text keeps its old value.
    if (in.Ok())
        text.assign(bytes);
    return in;
}

bool WriteIntVector(ByteWriter& out, const std::vector<int32_t>& values) {
    if (values.size() > static_cast<size_t>(kMaxSettingsStreamCount))
        return false;
    out.I32(static_cast<int32_t>(values.size()));
    for (int32_t v : values)
        out.I32(v);
    return true;
}

// A negative count passes the limit test and gives an empty vector, as the loop does not run. If
// the data ends early, the values read so far stay in the vector.
ByteReader& ReadIntVector(ByteReader& in, std::vector<int32_t>& values) {
    if (in.Failed())
        return in;
    values.clear();
    const int32_t count = in.I32();
    if (in.Failed() || count > kMaxSettingsStreamCount) {
        in.Fail();
        return in;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = in.I32();
        if (in.Failed())
            return in;
        values.push_back(v);
    }
    return in;
}

int IntVectorGetAt(const std::vector<int32_t>& values, int index, int32_t& value) {
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return 0;
    value = values[static_cast<size_t>(index)];
    return 1;
}

void IntVectorSetAt(std::vector<int32_t>& values, int index, int32_t value) {
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return;
    values[static_cast<size_t>(index)] = value;
}

bool WriteNamedStringList(ByteWriter& out, const NamedStringList& list) {
    // Check everything first so that a refused list leaves nothing behind.
    if (!IsStorableSettingsString(list.name) || !IsStorableSettingsString(list.text) ||
        list.listA.size() > static_cast<size_t>(kMaxSettingsStreamCount))
        return false;
    for (size_t i = 0; i < list.listA.size(); ++i) {
        if (!IsStorableSettingsString(list.listA[i]) ||
            (i < list.listB.size() && !IsStorableSettingsString(list.listB[i])))
            return false;
    }
    // The results can be ignored because the checks above cover each string written here. Entries
    // of listB beyond the length of listA are not stored.
    WriteCStringToStream(out, list.name);
    WriteCStringToStream(out, list.text);
    out.I32(static_cast<int32_t>(list.listA.size()));
    for (size_t i = 0; i < list.listA.size(); ++i) {
        WriteCStringToStream(out, list.listA[i]);
        WriteCStringToStream(out,
                             i < list.listB.size() ? std::string_view(list.listB[i]) : std::string_view());
    }
    return true;
}

ByteReader& ReadNamedStringList(ByteReader& in, NamedStringList& list, int32_t version) {
    if (in.Failed())
        return in;
    ReadCStringFromStream(in, list.name);
    ReadCStringFromStream(in, list.text);
    const int32_t count = in.I32();
    if (in.Failed() || count > kMaxSettingsStreamCount) {
        in.Fail();
        return in;
    }
    // Both strings are read before the test, so the two lists grow together and a broken pair is
    // not added. In version 126, the second entry gets "1" as its B text.
    for (int32_t i = 0; i < count; ++i) {
        std::string a, b;
        ReadCStringFromStream(in, a);
        if (version >= 127)
            ReadCStringFromStream(in, b);
        else
            b = std::to_string(i);
        if (in.Failed())
            return in;
        list.listA.push_back(std::move(a));
        list.listB.push_back(std::move(b));
    }
    return in;
}
