/*
 * Moves the engine's databases and filter settings to and from byte streams and keeps a packed
 * copy of the database for log files. A stored section is a header with its version, then the
 * content, which is plain below version 5 and packed from 5 on. ReadDatabaseSection sets the block
 * version from that header before it calls ReadDatabase, which takes the parts in the order
 * WriteDatabase puts them out. A complete read rebuilds the name tables and the cached block that
 * WriteDatabaseBlock later writes. LoadDatabaseBlock reads the slave databases in the same manner.
 */
#include "LumbrixTran.h"

#include <zlib.h>

#include "ByteStream.h"
#include "DatabaseBlock.h"
#include "DatabaseStream.h"
#include "LogFileFlag.h"

namespace {

constexpr size_t kResponseBufferSize = 65536;

// A text of the auxiliary tables: a 32-bit byte count, then the bytes; the
// text ends at the first NUL (or takes all of them).
std::string ReadTableText(ByteReader& in) {
    const uint32_t n = in.U32();
    // All counted bytes are consumed even if the text ends sooner, so the next field is read from
    // the right place. A count of 5 over "ab", a NUL and two more bytes gives "ab".
    std::string_view bytes = in.View(n);
    const size_t nul = bytes.find('\0');
    return std::string(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
}

void ReadTextTables(ByteReader& in, UnionSelectorTable& a, UnionMemberTable& b) {
    a.clear();
    const uint32_t countA = in.U32();
    // Checking the reader on each turn ends the loop at the first failed read, so a damaged count
    // cannot keep it running for billions of entries.
    for (uint32_t i = 0; i < countA && in.Ok(); ++i) {
        UnionSelectorEntry e;
        e.key = ReadTableText(in);
        e.text2 = ReadTableText(in);
        e.text3 = ReadTableText(in);
        // An entry cut short by the end of the data is not added.
        if (in.Ok())
            a.emplace(e.key, std::move(e));
    }
    if (in.Failed())
        return;
    b.clear();
    const uint32_t countB = in.U32();
    for (uint32_t i = 0; i < countB && in.Ok(); ++i) {
        UnionMemberEntry e;
        e.key = ReadTableText(in);
        e.text2 = ReadTableText(in);
        e.number = in.I32();
        e.text3 = ReadTableText(in);
        if (in.Ok())
            b.emplace(e.key, std::move(e));
    }
}

// The field order must stay that of ReadTextTables, including the number between the second and
// third text of the member table.
void WriteTextTables(ByteWriter& out, const UnionSelectorTable& a, const UnionMemberTable& b) {
    out.U32(static_cast<uint32_t>(a.size()));
    for (const auto& [key, e] : a) {
        WriteLengthPrefixedString(out, key);
        WriteLengthPrefixedString(out, e.text2);
        WriteLengthPrefixedString(out, e.text3);
    }
    out.U32(static_cast<uint32_t>(b.size()));
    for (const auto& [key, e] : b) {
        WriteLengthPrefixedString(out, key);
        WriteLengthPrefixedString(out, e.text2);
        out.I32(e.number);
        WriteLengthPrefixedString(out, e.text3);
    }
}

// The packed part of a version-5 block: stored length, stored bytes, plain
// length; deciphered and inflated into plain. False (reader failed) when a
// length is out of range or the block does not inflate to its plain length.
bool ReadPackedBlock(ByteReader& in, std::vector<uint8_t>& plain) {
    const uint32_t storedLength = in.U32();
    // Each length is checked against the limit before it is used, so a damaged one cannot cause a
    // huge allocation.
    if (in.Failed() || storedLength > kDatabaseBlockMaxLength) {
        in.Fail();
        return false;
    }
    std::string_view stored = in.View(storedLength);
    const uint32_t plainLength = in.U32();
    if (in.Failed() || plainLength > kDatabaseBlockMaxLength) {
        in.Fail();
        return false;
    }
    // Deciphering works in place, so it runs on a copy and leaves the reader's own bytes
    // unchanged.
    std::vector<uint8_t> deciphered(stored.begin(), stored.end());
    DecipherDatabaseBlock(deciphered.data(), deciphered.data(), deciphered.size());
    if (!InflateDatabaseBlock(plain, plainLength, deciphered.data(), deciphered.size())) {
        in.Fail();
        return false;
    }
    return true;
}

} // namespace

// The decoders receive the addresses of this engine's own members. They would point into the old
// object if an engine were copied or moved without wiring them again.
LumbrixTran::LumbrixTran() : responseBuffer(kResponseBufferSize, 0) {
    secondaryDb.SetProcessorKind(1);
    slaveSecondaryDb.SetProcessorKind(1);
    l1Decoder.SetGroupTable(&l1Groups);
    l1Decoder.SetDatabase(&primaryDb);
    decoder.SetPrimaryDb(&primaryDb);
    decoder.SetSecondaryDb(&secondaryDb);
}

LumbrixTran::~LumbrixTran() = default;

ByteReader& LumbrixTran::ReadDatabase(ByteReader& in) {
    if (in.Failed())
        return in;
    // A log written from now on must carry this database, not an older one:
    // the old block goes whatever the outcome, and a good read builds anew.
    InvalidateDatabaseBlock();
    primaryDb.Read(in);
    secondaryDb.Read(in);
    ReadStringVector(in, TraceClassNames());
    ReadTraceFilterSet(in, filterSet);
    l1Groups.Read(in);
    if (in.Failed())
        return in;
    // The layer-1 texts are taken from the primary database's enumerations, so that database must
    // have been read by now. WriteDatabase stores them there with SaveExtraInfo.
    if (!l1Groups.LoadExtraInfo(primaryDb.Enums())) {
        in.Fail();
        return in;
    }
    ReadTraceMessageDefMap(in, decoder.TraceMessages());
    ReadNamedTypeDefs(in, globalVariables);
    // Blocks of version 1 and 2 end before the text tables. The version is process-wide state,
    // which the caller must have set to that of the block being read.
    if (DatabaseBlockVersion() > 2 && in.Ok())
        ReadTextTables(in, unionSelectorTable, unionMemberTable);
    // The name tables and the cached block are built only from a complete read. After a failure
    // the cache stays empty.
    if (in.Ok()) {
        BuildIdentifierNameTables();
        BuildDatabaseBlock();
    }
    return in;
}

bool LumbrixTran::WriteDatabase(ByteWriter& out) {
    // The layer-1 texts travel inside the primary database's enumerations.
    if (!l1Groups.SaveExtraInfo(primaryDb.MutableEnums()))
        return false;
    bool ok = primaryDb.Write(out);
    // The write stands left of && so that it runs even after an earlier failure; ok only remembers
    // that something failed.
    ok = secondaryDb.Write(out) && ok;
    WriteStringVector(out, TraceClassNames());
    WriteTraceFilterSet(out, filterSet);
    ok = l1Groups.Write(out) && ok;
    ok = WriteTraceMessageDefMap(out, decoder.TraceMessages()) && ok;
    ok = WriteNamedTypeDefs(out, globalVariables) && ok;
    WriteTextTables(out, unionSelectorTable, unionMemberTable);
    return ok;
}

void LumbrixTran::ClearDatabase() {
    primaryDb.Clear();
    filterSet.Clear();
    l1Groups.Clear();
    decoder.TraceMessages().clear();
    unionSelectorTable.clear();
    unionMemberTable.clear();
    moduleNames.clear();
    sapNames.clear();
    traceIdNames.clear();
    InvalidateDatabaseBlock();
}

bool LumbrixTran::LoadDatabaseBlock(ByteReader& in) {
    if (in.Failed())
        return false;
    DatabaseBlockHeader header;
    const bool accepted = ReadDatabaseBlockHeader(in, header);
    // The header's values are kept before the verdict is looked at, so they describe a rejected
    // block as well.
    std::copy(header.tag, header.tag + 4, blockMagic);
    blockVersion = header.version;
    blockSubVersion = header.subVersion;
    if (!accepted) {
        in.Fail();
        return false;
    }
    // The slave block is read in its own format, whatever the master's is.
    ScopedDatabaseBlockVersion scoped(header.version, header.subVersion);
    // Both forms of the block hold the same parts, so one function reads them either straight from
    // the input or from the inflated bytes.
    auto readParts = [this](ByteReader& r) {
        slavePrimaryDb.Read(r);
        slaveSecondaryDb.Read(r);
        ReadStringVector(r, TraceClassNames());
        ReadTraceFilterSet(r, slaveFilterSet);
        return r.Ok();
    };
    // The trace-class names travel in the master block too.
    InvalidateDatabaseBlock();
    if (header.version < 5)
        return readParts(in);
    std::vector<uint8_t> plain;
    if (!ReadPackedBlock(in, plain))
        return false;
    ByteReader inner(plain);
    return readParts(inner);
}

bool LumbrixTran::BuildDatabaseBlock() {
    std::vector<uint8_t> plain;
    ByteWriter writer(&plain);
    // The size limit is the one ReadPackedBlock applies to the plain length, so a block that could
    // not be read back is not built.
    if (!WriteDatabase(writer) || plain.empty() || plain.size() > kDatabaseBlockMaxLength)
        return false;
    CachedDatabaseBlock block;
    if (!PackDatabaseBlock(plain.data(), plain.size(), block.stored))
        return false;
    block.plainLength = static_cast<uint32_t>(plain.size());
    // The cache is replaced only after packing has succeeded, so a failed build leaves it as it
    // was.
    cachedBlock = std::move(block);
    return true;
}

bool LumbrixTran::WriteDatabaseBlock(ByteWriter& out) {
    // A filled cache is written as it stands, without looking at the databases again. Code that
    // changes them has to invalidate the block, or the log carries the old content.
    if (cachedBlock.Empty() && !BuildDatabaseBlock())
        return false;
    WriteDatabaseBlockHeader(out, kDatabaseBlockWriteVersion, kDatabaseBlockWriteSubVersion);
    // Stored length, stored bytes and then plain length is the order ReadPackedBlock expects.
    out.U32(static_cast<uint32_t>(cachedBlock.stored.size()));
    out.Bytes(cachedBlock.stored.data(), cachedBlock.stored.size());
    out.U32(cachedBlock.plainLength);
    return true;
}

bool LumbrixTran::WriteDatabaseBlock(FILE* file) {
    // The record is put together in memory first, so nothing reaches the file when the block
    // cannot be built.
    std::vector<uint8_t> record;
    ByteWriter writer(&record);
    if (!WriteDatabaseBlock(writer))
        return false;
    // A short write shows when the log is read back.
    (void)std::fwrite(record.data(), 1, record.size(), file);
    return true;
}

// Index 1 gives frame type 0x63, and 2 to 17 give 192 to 207 (0xC0 to 0xCF). For other indexes the
// frame type stays as it was and the result is 0.
int LumbrixTran::SetTargetIndex(int index) {
    if (index == 1)
        frameType = 0x63;
    else if (index >= 2 && index <= 17)
        frameType = static_cast<uint8_t>(index + 190);
    else
        return 0;
    return 1;
}

// Turns "TST_INJECT_AT_CMD" into "tst_inject_at_cmd_struct". Only A to Z are changed, so the
// result does not depend on the locale.
std::string LumbrixTran::GetCommandStructName(const std::string& commandName) {
    std::string name = commandName;
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name + "_struct";
}

// A command counts as supported when the primary database's enumeration has an enumerator of that
// name. Without the enumeration none is.
bool LumbrixTran::IsTstCommandSupported(const std::string& commandName) const {
    const EnumContent* e = primaryDb.FindEnum("tst_command_type");
    int32_t value = 0;
    return e && e->GetValue(commandName, value);
}

void LumbrixTran::SetLogFileFlag(bool flag) {
    logFormatFlag = flag ? 1 : 0;
    l1Decoder.SetRawFrameLog(flag);
    decoder.SetRawFrameLog(flag);
    // The record stores read the process-wide copy.
    SetRawFrameLogFlag(flag);
}

void LumbrixTran::SetRawDumpFiles(const std::string& psPath, const std::string& l1Path,
                                  const std::string& asmPath, bool decodeL1) {
    rawDumpOn = 1;
    decoder.SetRawDumpMode(true);
    psDumpPath = psPath;
    l1DumpPath = l1Path;
    asmDumpPath = asmPath;
    l1DeliveryOff = decodeL1 ? 0 : 1;
}

// A dump path switches raw dumping on and leaves the base path alone. An empty one switches it
// off, in the engine and the decoder together, and only then is the base path taken.
void LumbrixTran::SetRelayDumpFile(const std::string& dumpPath, const std::string& basePath) {
    if (!dumpPath.empty()) {
        rawDumpOn = 1;
        decoder.SetRawDumpMode(true);
        psDumpPath = dumpPath;
    } else {
        rawDumpOn = 0;
        decoder.SetRawDumpMode(false);
        relayBasePath = basePath;
    }
}

void LumbrixTran::WriteFilterSettings(ByteWriter& out) const {
    WriteFilterSetParts(out, filterSet);
}

void LumbrixTran::ReadFilterSettings(ByteReader& in) {
    ReadFilterSetParts(in, filterSet);
}

bool LumbrixTran::WriteFilterSettings(FILE* file) const {
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    WriteFilterSettings(out);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool LumbrixTran::ReadFilterSettings(FILE* file) {
    if (!file)
        return false;
    const long long start = ftello(file);
    if (start < 0)
        return false;
    // The parts are small but their size is not stored: read a growing window
    // (never the whole rest of a large log) until they parse.
    std::vector<uint8_t> window;
    size_t want = 64 * 1024;
    for (;;) {
        // Bytes already read stay in the window and only the new part is fetched, but parsing
        // starts again from the first byte. The window grows from 64 KB to 128 KB and so on.
        const size_t had = window.size();
        window.resize(want);
        const size_t got = std::fread(window.data() + had, 1, want - had, file);
        window.resize(had + got);
        // Parsing goes into a copy, so a failed attempt leaves the engine's filter set untouched.
        TraceFilterSet parsed = filterSet; // parts 3 and 4 are not in the file form
        ByteReader in(window);
        ReadFilterSetParts(in, parsed);
        if (in.Ok()) {
            filterSet = std::move(parsed);
            // The window usually reaches far beyond the parts, so the file is set back to the byte
            // after them. With a start of 1000 and 300 bytes parsed, the next read begins at 1300.
            fseeko(file, start + static_cast<long long>(in.Position()), SEEK_SET);
            return true;
        }
        if (got < want - had) { // the end of the file: the parts are cut short
            fseeko(file, start, SEEK_SET);
            return false;
        }
        want *= 2;
    }
}

bool LumbrixTran::IsLinkActive() const {
    return channels[0].started || channels[3].started;
}

uint32_t LumbrixTran::ComputeAdler32(const uint8_t* buffer, size_t length, uint32_t& value) {
    // This call returns Adler-32's starting value, 1, which is also the result for an empty
    // buffer.
    uLong a = adler32(0L, Z_NULL, 0);
    a = adler32_z(a, buffer, length);
    value = static_cast<uint32_t>(a);
    return value;
}

// The bound is the size a destination needs for CompressBuffer to succeed on length bytes. A
// negative length counts as 0.
int LumbrixTran::GetCompressBound(int length) {
    return static_cast<int>(compressBound(static_cast<uLong>(length < 0 ? 0 : length)));
}

bool LumbrixTran::CompressBuffer(uint8_t* dest, unsigned long& destLength, const uint8_t* source,
                                 unsigned long sourceLength, int level) {
    // On entry destLength is the room in dest, on return the compressed size. If the room is too
    // small, compress2 does not return Z_OK and the result is false.
    uLongf len = destLength;
    const int rc = compress2(dest, &len, source, sourceLength, level);
    destLength = len;
    return rc == Z_OK;
}

bool ReadDatabaseSection(ByteReader& in, LumbrixTran& engine) {
    DatabaseBlockHeader header;
    if (in.Failed() || !ReadDatabaseBlockHeader(in, header)) {
        in.Fail();
        return false;
    }
    // This must come before ReadDatabase, which asks for the version to decide whether text tables
    // follow. The setting remains after the return.
    SetDatabaseBlockVersion(header.version, header.subVersion);
    if (header.version < 5) {
        engine.ReadDatabase(in);
    } else {
        std::vector<uint8_t> plain;
        if (!ReadPackedBlock(in, plain))
            return false;
        ByteReader inner(plain);
        engine.ReadDatabase(inner);
        // The inflated bytes have a reader of their own, so its failure has to be passed on for
        // the caller to see it in the outer reader.
        if (inner.Failed()) {
            in.Fail();
            return false;
        }
    }
    engine.primaryDb.BuildIdentifierReverseTables();
    return in.Ok();
}
