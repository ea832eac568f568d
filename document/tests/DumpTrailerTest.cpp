// The trailer of a raw dump: written byte for byte, read back, and read
// safely from damaged or hostile dumps.
#include <gtest/gtest.h>

#include <filesystem>

#include "DumpTrailer.h"
#include "LogTestSupport.h"

namespace {

// The five bytes stand for an existing dump, so in the tests below a trailer begins at offset 5.
// That offset must also be the number stored at the very end of the file, which is why
// expectations use kDumpBody.size() for it.
const std::vector<uint8_t> kDumpBody = {0x55, 0xAA, 0x01, 0x02, 0x03};

// One list record is an 8-byte time, a 4-byte length and the text with no terminator. An empty
// text therefore takes 12 bytes, and "first" takes 17.
void PutInfo(ByteWriter& w, uint64_t time, const std::string& text) {
    w.U64(time);
    w.U32(static_cast<uint32_t>(text.size()));
    w.Bytes(text);
}

// A dump body followed by "EXTS", the given sections and "DMPV".
std::vector<uint8_t> DumpWithTrailer(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& sections,
                                     uint32_t version = 1, int64_t startShift = 0,
                                     int32_t countOverride = -1) {
    // The defaults give a well-formed dump. The other parameters spoil one field at a time, so a
    // failing case points to a single check in the reader.
    std::vector<uint8_t> bytes = kDumpBody;
    ByteWriter w(&bytes);
    // Taken before anything is appended, because the tail has to name the position of "EXTS", not
    // of the first section.
    const uint64_t start = bytes.size();
    w.Bytes("EXTS");
    // A negative override means the true number of sections. Zero or more is written as given,
    // even if it does not match what follows.
    w.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(sections.size()));
    for (const auto& [kind, body] : sections) {
        w.U32(kind);
        w.U32(static_cast<uint32_t>(body.size()));
        w.Bytes(body.data(), body.size());
    }
    // The tail has a fixed size of 16 bytes: the mark, a 4-byte version and the 8-byte start.
    w.Bytes("DMPV");
    w.U32(version);
    // With a shift of 1000 the stored start is 1005, past the end of a small dump; with 1 it is 6,
    // inside the "EXTS" mark.
    w.U64(start + static_cast<uint64_t>(startShift));
    return bytes;
}

// The body of a kind 2 section: a 4-byte count, then the records back to back. Without records it
// is 4 bytes long, not empty.
std::vector<uint8_t> InfoList(const std::vector<std::pair<uint64_t, std::string>>& records) {
    std::vector<uint8_t> out;
    ByteWriter w(&out);
    w.U32(static_cast<uint32_t>(records.size()));
    for (const auto& [time, text] : records)
        PutInfo(w, time, text);
    return out;
}

// A record that cannot be read is left out, so it shows up as a shorter list in the comparison
// with the expected texts.
std::vector<std::string> Texts(InfoTextDB& store) {
    std::vector<std::string> texts;
    InfoText r;
    for (int64_t i = 0; i < store.GetCount(); ++i)
        if (store.GetRecord(i, r))
            texts.push_back(r.text);
    return texts;
}

class DumpTrailerTest : public LogTest {
protected:
    // The reading side gets its own engine and stores, so whatever is found there came from the
    // dump and not from the objects that wrote it. The trailer keeps to the order of declaration:
    // engine and hub must stand before it because it is built from them. The callback captures
    // this, so a Reading must stay where it was constructed.
    struct Reading {
        LumbrixTran engine;
        LoggingDB hub;
        DumpTrailer trailer{engine, hub};
        std::vector<std::string> shown;
        Reading() {
            trailer.showMessage = [this](const std::string& t) { shown.push_back(t); };
        }
    };
};

TEST_F(DumpTrailerTest, AppendedTrailerMatchesTheLayoutByteForByte) {
    const std::string dump = dir.File("d.dmp");
    WriteFileBytes(dump, kDumpBody);
    // Two full copy blocks and five bytes more, so the copy has to go round more than once and
    // also handle a short last block.
    std::vector<uint8_t> codec(2 * kCodecCopyBlockSize + 5);
    for (size_t i = 0; i < codec.size(); ++i)
        codec[i] = static_cast<uint8_t>(i * 7);
    WriteFileBytes(dir.File("codec.so"), codec);

    LoggingDB hub;
    InfoText a;
    // Eight different bytes, so a swapped byte order or a truncated time would change the file.
    a.time = 0x0102030405060708;
    a.text = "first";
    hub.GetSecondInfoDB().Insert(a);
    InfoText empty;
    empty.time = 9;
    hub.GetSecondInfoDB().Insert(empty);
    hub.GetInfoDB().Insert(a); // the first store is not carried
    DumpTrailer trailer(engine, hub);
    trailer.codecCopyPath = dir.File("codec.so");
    ASSERT_TRUE(trailer.Append(dump));

    std::vector<uint8_t> expected = kDumpBody;
    ByteWriter w(&expected);
    w.Bytes("EXTS");
    w.U32(3);
    // Checked for being non-empty, as otherwise the comparison of section 0 would prove nothing
    // about the database.
    const std::vector<uint8_t> block = DatabaseBlock();
    ASSERT_FALSE(block.empty());
    w.U32(0);
    w.U32(static_cast<uint32_t>(block.size()));
    w.Bytes(block.data(), block.size());
    w.U32(1);
    w.U32(static_cast<uint32_t>(codec.size()));
    w.Bytes(codec.data(), codec.size());
    // The list keeps insertion order and the empty text: 4 bytes of count, 17 for "first" and 12
    // for the empty one make 33.
    const std::vector<uint8_t> list = InfoList({{0x0102030405060708, "first"}, {9, ""}});
    w.U32(2);
    w.U32(static_cast<uint32_t>(list.size()));
    w.Bytes(list.data(), list.size());
    w.Bytes("DMPV");
    w.U32(1);
    w.U64(kDumpBody.size());
    // Comparing the whole file also shows that the original five bytes are unchanged and that
    // nothing follows the tail.
    EXPECT_EQ(FileBytes(dump), expected);
}

// A codec copy that cannot be found does not make Append fail. Section 1 is still written, with
// length 0, so the sequence of kinds stays 0, 1, 2.
TEST_F(DumpTrailerTest, WithoutCodecCopyTheLibrarySectionIsEmpty) {
    const std::string dump = dir.File("d.dmp");
    WriteFileBytes(dump, kDumpBody);
    LoggingDB hub;
    DumpTrailer trailer(engine, hub);
    trailer.codecCopyPath = dir.File("missing.so");
    ASSERT_TRUE(trailer.Append(dump));
    const std::vector<uint8_t> bytes = FileBytes(dump);
    // The sum skips the body, then "EXTS" with the count (8 bytes), then the kind and length of
    // section 0 (8 bytes) and its block.
    const size_t section1 = kDumpBody.size() + 8 + 8 + DatabaseBlock().size();
    ByteReader r(bytes);
    r.Seek(section1);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 4u); // an empty list: its count only
    EXPECT_EQ(r.U32(), 0u);
}

TEST_F(DumpTrailerTest, RoundTripRestoresTextsIntoBothStoresWithTheNote) {
    const std::string dump = dir.File("d.dmp");
    WriteFileBytes(dump, kDumpBody);
    LoggingDB hub;
    // Times 100, 101 and 102, with an empty text in the middle to show that it is restored as a
    // record of its own and not dropped.
    for (int i = 0; i < 3; ++i) {
        InfoText t;
        t.time = 100 + i;
        t.text = i == 1 ? "" : "text " + std::to_string(i);
        hub.GetSecondInfoDB().Insert(t);
    }
    DumpTrailer writer(engine, hub);
    ASSERT_TRUE(writer.Append(dump));

    Reading reading;
    EXPECT_EQ(reading.trailer.Read(dump), DumpTrailerStatus::kRestored);
    // Only the second store was written, yet both stores receive the texts, followed by one note.
    const std::vector<std::string> expected = {"text 0", "", "text 2", kRestoredTextsNote};
    EXPECT_EQ(Texts(reading.hub.GetInfoDB()), expected);
    EXPECT_EQ(Texts(reading.hub.GetSecondInfoDB()), expected);
    InfoText note;
    // The note is the fourth record, index 3, and carries the time of the last restored text, 102.
    ASSERT_TRUE(reading.hub.GetInfoDB().GetRecord(3, note));
    EXPECT_EQ(note.time, 102);
    EXPECT_TRUE(reading.shown.empty());
}

// Hand-made dumps: what is restored and how the reading ends.
TEST_F(DumpTrailerTest, HandMadeAndHostileTrailers) {
    // Longer than a restored text may be. The record after it in the "long text cut" case shows
    // that the reader skips the rest of the long text and finds the next record.
    const std::string longText(2000, 'x');
    std::vector<uint8_t> oldForm = kDumpBody;
    {
        ByteWriter w(&oldForm);
        // The older form has no sections: the list follows the body directly, and a 12-byte tail
        // of "BASC" and the list's offset, here 5, ends the file.
        const uint64_t listAt = oldForm.size();
        const std::vector<uint8_t> list = InfoList({{5, "old"}});
        w.Bytes(list.data(), list.size());
        w.Bytes("BASC");
        w.U64(listAt);
    }
    // The first section's header ends at offset 21. Taken as signed, its length would lead to 21 -
    // 16 = 5, the "EXTS" mark itself, so the reader has to refuse it instead of moving there.
    std::vector<uint8_t> negative = kDumpBody;
    {
        ByteWriter w(&negative);
        w.Bytes("EXTS");
        w.U32(2);
        w.U32(0);
        w.U32(0xFFFFFFF0); // -16: would step back into the trailer
        w.Bytes("DMPV");
        w.U32(1);
        w.U64(kDumpBody.size());
    }
    // A valid list of one record whose four count bytes are then overwritten, so the count claims
    // far more records than the section holds.
    std::vector<uint8_t> hugeCount = InfoList({{1, "a"}});
    hugeCount[0] = 0xFF;
    hugeCount[1] = 0xFF;
    hugeCount[2] = 0xFF;
    hugeCount[3] = 0x7F;
    // The first record is complete. The second claims a huge length but has five bytes left, and
    // is not restored even in part.
    std::vector<uint8_t> hugeText;
    {
        ByteWriter w(&hugeText);
        w.U32(2);
        PutInfo(w, 1, "ok");
        w.U64(2);
        w.U32(0x7FFFFFFF); // far more than the file holds
        w.Bytes("short");
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DumpTrailerStatus status;
        std::vector<std::string> texts;
        bool message = false;
    };
    // Two kinds of damage are told apart by the expected texts. When the start or a section length
    // is wrong, nothing is restored. When a count or a text length runs past its data, the
    // complete records before that point are kept and the note is still added, though the status
    // is kDamaged.
    const std::vector<Case> cases = {
        {"no trailer", kDumpBody, DumpTrailerStatus::kNone, {}},
        {"empty file", {}, DumpTrailerStatus::kNone, {}},
        {"sections 0, 1, 2",
         DumpWithTrailer({{0, {1, 2, 3}}, {1, {}}, {2, InfoList({{7, "a"}, {8, ""}})}}),
         DumpTrailerStatus::kRestored,
         {"a", "", kRestoredTextsNote}},
        {"empty list adds no note", DumpWithTrailer({{2, InfoList({})}}), DumpTrailerStatus::kRestored, {}},
        {"unknown kind skipped",
         DumpWithTrailer({{9, {1, 2}}, {2, InfoList({{1, "b"}})}}),
         DumpTrailerStatus::kRestored,
         {"b", kRestoredTextsNote}},
        {"newer version",
         DumpWithTrailer({{2, InfoList({{1, "c"}})}}, 2),
         DumpTrailerStatus::kTooNew,
         {},
         true},
        {"older BASC form", oldForm, DumpTrailerStatus::kRestored, {"old", kRestoredTextsNote}},
        {"negative section length", negative, DumpTrailerStatus::kDamaged, {}},
        {"start beyond the file",
         DumpWithTrailer({{2, InfoList({{1, "d"}})}}, 1, 1000),
         DumpTrailerStatus::kDamaged,
         {}},
        {"start not at EXTS",
         DumpWithTrailer({{2, InfoList({{1, "d"}})}}, 1, 1),
         DumpTrailerStatus::kDamaged,
         {}},
        {"section count beyond the sections",
         DumpWithTrailer({{2, InfoList({{1, "e"}})}}, 1, 0, 1000000),
         DumpTrailerStatus::kDamaged,
         {"e", kRestoredTextsNote}},
        {"list count beyond its section",
         DumpWithTrailer({{2, hugeCount}}),
         DumpTrailerStatus::kDamaged,
         {"a", kRestoredTextsNote}},
        {"text length beyond the file",
         DumpWithTrailer({{2, hugeText}}),
         DumpTrailerStatus::kDamaged,
         {"ok", kRestoredTextsNote}},
        {"long text cut",
         DumpWithTrailer({{2, InfoList({{1, longText}, {2, "next"}})}}),
         DumpTrailerStatus::kRestored,
         {std::string(kMaxRestoredInfoText, 'x'), "next", kRestoredTextsNote}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dump = dir.File("case.dmp");
        WriteFileBytes(dump, c.bytes);
        // Built anew for each case, so texts and messages of an earlier case cannot be counted
        // again.
        Reading reading;
        EXPECT_EQ(reading.trailer.Read(dump), c.status);
        EXPECT_EQ(Texts(reading.hub.GetInfoDB()), c.texts);
        EXPECT_EQ(Texts(reading.hub.GetSecondInfoDB()), c.texts);
        if (c.message)
            EXPECT_EQ(reading.shown, (std::vector<std::string>{kDumpVersionTooNew}));
        else
            EXPECT_TRUE(reading.shown.empty());
        EXPECT_EQ(FileBytes(dump), c.bytes); // reading never writes
    }
}

// Append does not create a dump that is not there, and Read reports kNoFile, which differs from
// the kNone of an existing file without a trailer.
TEST_F(DumpTrailerTest, MissingFileIsLeftAlone) {
    LoggingDB hub;
    DumpTrailer trailer(engine, hub);
    EXPECT_FALSE(trailer.Append(dir.File("none.dmp")));
    EXPECT_EQ(trailer.Read(dir.File("none.dmp")), DumpTrailerStatus::kNoFile);
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.dmp")));
}

} // namespace
