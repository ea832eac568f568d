/*
 * Turns the PS records of one log into one capture file. RunLmgcap parses the arguments, creates
 * the extractor, derives the output name from both and calls ExtractPackets. That opens the log
 * before it creates the output, writes the file header, then walks the records in store order and
 * hands those of category 1 to the extractor, which appends to the shared output. ExtractPackets
 * reports failures through its result, and RunLmgcap ends the process on anything but kDone.
 */
#include "LmgcapProgram.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "LmgFile.h"
#include "SameFile.h"

namespace lmgcap {

LmgcapArguments ParseLmgcapArguments(int argc, const char* const* argv) {
    LmgcapArguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.empty() || a[0] != '-') {
            args.logPath = a;
            continue;
        }
        const std::string option = a.substr(1);
        if (option == "ctime") {
            args.flags |= kFlagFrameTime;
        } else if (option == "c") {
            args.flags |= kFlagNoOverwrite;
        } else if (option == "pcapng") {
            args.flags |= kFlagPcapng;
        } else if (option == "version") {
            // Returning here leaves later arguments unread, while flags and names seen earlier
            // stay set.
            args.version = true;
            return args;
        } else {
            args.extractor = option;
            args.hasExtractor = true;
        }
    }
    return args;
}

// For the log "run.lmg" and an extractor named "AbcdWxyz" the result is "run_abcd.cap". The suffix
// test is case-sensitive, so "run.LMG" gives "run.LMG_abcd.cap". An extractor name under four
// characters leaves nothing after the underscore but the extension.
std::string MakeOutputName(const std::string& logPath, const Sap& sap, int flags) {
    std::string name = sap.GetName();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    name += (flags & kFlagPcapng) ? ".pcapng" : ".cap";
    std::string base = logPath;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".lmg") == 0)
        base.resize(base.size() - 4);
    return base + "_" + name;
}

void ExtractionProgress::Step(int64_t done) {
    if (total_ < 10 || !out_)
        return;
    // Each tenth is reported once, the last when the last record is done.
    const int64_t tenths = done >= total_ ? 10 : done * 10 / total_;
    // tenths_ keeps what was already printed, so repeated calls within one tenth print nothing and
    // a call that jumps ahead prints the skipped steps too. With 25 records, record 3 gives 30 /
    // 25 = 1 and prints 10%, and record 5 prints 20%.
    while (tenths_ < tenths) {
        ++tenths_;
        fprintf(out_, "....%d%%", static_cast<int>(tenths_ * 10));
        if (tenths_ == 10)
            fputc('\n', out_);
        fflush(out_);
    }
}

ExtractResult ExtractPackets(const std::string& logPath, const std::string& outputName, Sap& sap,
                             FILE* messages, uint64_t* packets) {
    // The capture named after the log may be the log itself through a link:
    // truncating it would lose the log.
    if (IsSameFile(logPath, outputName)) {
        fprintf(messages, "The output file \"%s\" is the input log file: nothing was extracted.\n",
                outputName.c_str());
        return ExtractResult::kOutputIsInput;
    }
    fprintf(messages, "Opening %s log file...\n", "Lumbrix");
    fflush(messages);
    auto reader = std::make_unique<LmgFile>();
    bool opened = false;
    // A log that is too new comes back as false and other failures as an exception; both end in
    // the same message and result.
    try {
        opened = reader->Open_Lmgcap(logPath);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        fprintf(messages, "Fail to open log file !\n");
        return ExtractResult::kOpenFailed;
    }
    fprintf(messages, "Extract IP packets from %s\n", sap.GetName());
    fflush(messages);
    // This truncates an existing file, so it comes after the log has opened: a log that cannot be
    // read leaves an earlier capture untouched.
    FILE* file = fopen(outputName.c_str(), "w+b");
    if (!file) {
        fprintf(messages, "Unable to write the file \"%s\".\n", outputName.c_str());
        return ExtractResult::kCreateFailed;
    }
    // The packets go out in writes of a megabyte instead of the FILE's few
    // kilobytes (a system call each).
    constexpr size_t kCaptureBufferSize = size_t{1} << 20;
    // setvbuf must come before the first read or write on the stream. With a null buffer the
    // library allocates the space itself, so nothing here has to outlive fclose.
    std::setvbuf(file, nullptr, _IOFBF, kCaptureBufferSize);
    CaptureOutput out(file);
    // The reader serves as the source of message ids, and its names come from the log's own
    // database, so it must be open by now and the ids registered before the first record is
    // processed.
    sap.RegisterIds(*reader);
    if (sap.Flags() & kFlagPcapng) {
        WritePcapngSectionHeader(out);
        WritePcapngInterface(out, sap.LinkType());
    } else {
        WritePcapHeader(out, sap.LinkType());
    }
    // The base is process-wide. Without this reset, a second extraction in the same process would
    // count its frames from the first log's base.
    ProcessPacketTimeBase() = PacketTimeBase();
    const int64_t n = reader->PsRecordCount();
    ExtractionProgress progress(n, messages);
    auto area = std::make_unique<uint8_t[]>(kPeerCopyAreaSize);
    PacketRecord record;
    // A failed write ends the walk early, since the output drops all writes after it.
    for (int64_t j = 0; j < n && !out.Failed(); ++j) {
        int category = 0;
        // The category is asked first because it can often be had without decoding; only category
        // 1 records are then fetched in full. A record that cannot be fetched is skipped and still
        // counts as progress.
        if (reader->GetPsRecordCategory(j, category) && category == 1 && reader->FillPacketRecord(j, record))
            sap.ProcessRecord(record, static_cast<int32_t>(j), area.get(), out);
        progress.Step(j + 1);
    }
    reader.reset();
    // Up to a megabyte may still sit in the buffer, so a full disk may show only at this flush.
    // fclose is a separate statement so that the file is closed even when writing has failed.
    const bool written = !out.Failed() && fflush(file) == 0 && !ferror(file);
    const bool closed = fclose(file) == 0;
    if (packets)
        *packets = out.PacketCount();
    if (!written || !closed) {
        fprintf(messages, "Unable to write the file \"%s\".\n", outputName.c_str());
        return ExtractResult::kWriteFailed;
    }
    // This is not a failure: the file stays behind with its header alone and the result is kDone.
    if (out.PacketCount() == 0)
        fprintf(messages, "No IP packets found: \"%s\" holds no packets.\n", outputName.c_str());
    return ExtractResult::kDone;
}

namespace {
// Someone at a terminal is given time to read the message; a script, whose
// standard input may stay open without ever sending a line, is not held.
[[noreturn]] void Fatal() {
    if (isatty(STDIN_FILENO)) {
        printf("Press Enter key to continue...\n");
        fflush(stdout);
        (void)getchar();
    }
    fflush(stdout);
    // exit does not unwind the stack, so local objects of RunLmgcap are not destroyed. On POSIX
    // systems the shell sees -1 as status 255.
    exit(-1);
}
} // namespace

int RunLmgcap(int argc, const char* const* argv) {
    // Takes the locale from the environment, which tolower in MakeOutputName then follows.
    setlocale(LC_ALL, "");
    if (argc < 2) {
        printf("Usage: %s -r8generic [-pcapng] log\n", argc > 0 ? argv[0] : "Lmgcap");
        Fatal();
    }
    const LmgcapArguments args = ParseLmgcapArguments(argc, argv);
    if (args.version) {
        printf("Build time: %s, %s\n", __DATE__, __TIME__);
        fflush(stdout);
        return -1;
    }
    if (!args.hasExtractor) {
        printf("No corresponding SAP!\n");
        Fatal();
    }
    std::unique_ptr<Sap> sap = CreateSap(args.extractor);
    // An unusable extractor name is recognised by the name of the object returned, not by a null
    // pointer.
    if (std::string_view(sap->GetName()) == "NULL") {
        printf("Wrong argument!\n");
        Fatal();
    }
    sap->SetFlags(args.flags);
    const std::string output = MakeOutputName(args.logPath, *sap, args.flags);
    // Without this flag an existing capture is overwritten. The test runs before the log is
    // opened, so a refusal costs no reading.
    if (args.flags & kFlagNoOverwrite) {
        if (FILE* existing = fopen(output.c_str(), "rb")) {
            fclose(existing);
            printf("File \"%s\" is already existed !\n", output.c_str());
            Fatal();
        }
    }
    if (ExtractPackets(args.logPath, output, *sap, stdout) != ExtractResult::kDone)
        Fatal();
    fflush(stdout);
    return 0;
}

} // namespace lmgcap
