/*
 * Turns the argument list of the simulated target into a SimTargetCommandLine. One pass over argv
 * matches each option by its text, reads its value through ParseAmount, ParseCount or a check of
 * its own, and writes into the fields that already hold the defaults, so an option that is not
 * given leaves its default alone. The first problem ends the pass with false and a reason in the
 * error string; what was stored before it stays in the result, which is then not to be used. When
 * an option is repeated the last one wins.
 */
#include "SimTargetCli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// A non-negative number with an optional k/M/G suffix (powers of 1000).
bool ParseAmount(const std::string& text, double& value) {
    // value is written on success alone, so a caller may pass a field that holds its default.
    // "1.5M" gives 1500000; "1.5m" and "2 k" fail, as the rest of the text must be exactly one of
    // the suffixes.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod reports a range error through errno and does not clear it on success, so an old error
    // would refuse a good number.
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    // end still at the start means that no digits were read. strtod also accepts "inf" and "nan",
    // which isfinite turns away.
    if (errno != 0 || end == text.c_str() || !std::isfinite(v) || v < 0)
        return false;
    const std::string suffix(end);
    if (suffix == "k" || suffix == "K")
        v *= 1e3;
    else if (suffix == "M")
        v *= 1e6;
    else if (suffix == "G")
        v *= 1e9;
    else if (!suffix.empty())
        return false;
    value = v;
    return true;
}

// A whole number up to and including limit, with the same suffixes as ParseAmount. The check for a
// fraction comes after the scaling: "1.5k" is 1500 and passes, "1.5" fails.
bool ParseCount(const std::string& text, uint64_t limit, uint64_t& value) {
    double v = 0;
    if (!ParseAmount(text, v) || v != std::floor(v) || v > static_cast<double>(limit))
        return false;
    // The checks above keep this conversion in range: converting a double that uint64_t cannot
    // hold is undefined.
    value = static_cast<uint64_t>(v);
    return true;
}

} // namespace

std::string SimTargetUsage() {
    return "usage: lumbrix_simtarget [options]\n"
           "A simulated handset: creates a pseudo-terminal, prints its path on the first line,\n"
           "streams layer-1 and PS trace frames built from the target database and answers\n"
           "the tst commands of the host (version, filters, memory and variable reads,\n"
           "injection acknowledgements).\n"
           "  --device PATH        use an existing tty instead of a new pseudo-terminal\n"
           "  --db PATH            target database (default: ../data/sample_target.db beside\n"
           "                       the program); the features it declares are the target's\n"
           "                       (sample_target_bm.db: bus monitor, engineering mode per item)\n"
           "  --frames N           trace frames to send, 0 for no end (default 0)\n"
           "  --rate BYTES         stream rate in bytes per second, k/M/G suffixes; 0 (default)\n"
           "                       as fast as the port takes them\n"
           "  --loss-every N       every n-th frame is a loss indicator (default 0: none)\n"
           "  --corrupt-every N    every n-th frame has a spoiled check byte (default 0: none)\n"
           "  --sys-every N        every n-th other frame is a system trace (default 0: none)\n"
           "  --bm-every N         every n-th frame is followed by a bus-monitor record (default 0)\n"
           "  --l1-messages N      messages per layer-1 frame (1..64, default 6)\n"
           "  --start WHEN         'command' (default): stream once the first command arrives;\n"
           "                       'now': at once\n"
           "  --escape-mode M      flow-control escapes of the link: 0 (default), 1 or 2\n"
           "  --memory-base ADDR   start of the memory image memory reads see (default 0x1000)\n"
           "  --gdi-mode MODE      how GDI snapshots are answered: 'memory' (default), 'normal'\n"
           "                       (files read back by the host) or 'capture' (a JPEG file)\n"
           "  --no-wifi            no WiFi and voice driver lines (sent once a second when the\n"
           "                       stream has no end and the database has their types)\n"
           "  --no-l1-reports      no layer-1 Tx power and sleep-mode reports (sent every\n"
           "                       TDMA block when the stream has no end)\n"
           "  --duration SECONDS   stop after this time (default: until interrupted)\n"
           "  --exit-when-done     stop once the frames are out\n"
           "  --help               this text\n"
           "  --version            the program's version\n";
}

bool ParseSimTargetCommandLine(int argc, const char* const* argv, SimTargetCommandLine& out,
                               std::string& error) {
    // argv[0] is the program's own name. value() below moves i on as well, so an option and its
    // value are used up in one turn of the loop.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like: in "--device --db" the text "--db"
        // becomes the device.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = "missing value of " + arg;
                return false;
            }
            v = argv[++i];
            return true;
        };
        // Returns false so that a branch can set the reason and leave in one statement.
        auto bad = [&](const std::string& v) {
            error = "bad value of " + arg + ": " + v;
            return false;
        };
        std::string v;
        uint64_t n = 0;
        if (arg == "--help" || arg == "-h") {
            // The loop goes on after --help, so a bad option behind it still makes the parse fail.
            out.help = true;
        } else if (arg == "--exit-when-done") {
            out.exitWhenDone = true;
        } else if (arg == "--no-wifi") {
            out.options.wifiLines = false;
        } else if (arg == "--no-l1-reports") {
            out.options.l1Reports = false;
        } else if (arg == "--device") {
            if (!value(v))
                return false;
            // An empty path is refused here, while --db below lets one through, since an empty
            // databasePath has a meaning of its own.
            if (v.empty())
                return bad(v);
            out.device = v;
        } else if (arg == "--db") {
            if (!value(v))
                return false;
            out.databasePath = v;
        } else if (arg == "--frames") {
            if (!value(v))
                return false;
            // Half the range, because UINT64_MAX as a double rounds up to 2^64: a count of that
            // size would pass the limit and then not fit the conversion in ParseCount.
            if (!ParseCount(v, UINT64_MAX / 2, n))
                return bad(v);
            out.options.frames = n;
        } else if (arg == "--rate") {
            if (!value(v))
                return false;
            // Written straight into the option: fractions are welcome in a rate, and a failed
            // parse leaves the field as it was.
            if (!ParseAmount(v, out.options.bytesPerSecond))
                return bad(v);
        } else if (arg == "--loss-every" || arg == "--corrupt-every" || arg == "--sys-every") {
            if (!value(v))
                return false;
            // The three options share their check; the conditional expression below yields the
            // field itself, so the count is assigned to whichever option was named.
            if (!ParseCount(v, UINT32_MAX, n))
                return bad(v);
            (arg == "--loss-every"      ? out.options.lossEvery
             : arg == "--corrupt-every" ? out.options.corruptEvery
                                        : out.options.sysEvery) = static_cast<uint32_t>(n);
        } else if (arg == "--bm-every") {
            if (!value(v))
                return false;
            if (!ParseCount(v, UINT32_MAX, n))
                return bad(v);
            out.options.busMonitorEvery = static_cast<uint32_t>(n);
        } else if (arg == "--l1-messages") {
            if (!value(v))
                return false;
            // ParseCount has an upper limit only, so zero is refused separately.
            if (!ParseCount(v, 64, n) || n == 0)
                return bad(v);
            out.options.l1Messages = static_cast<uint32_t>(n);
        } else if (arg == "--start") {
            if (!value(v))
                return false;
            if (v != "now" && v != "command")
                return bad(v);
            out.options.startOnCommand = v == "command";
        } else if (arg == "--escape-mode") {
            if (!value(v))
                return false;
            if (!ParseCount(v, 2, n))
                return bad(v);
            out.options.escapeMode = static_cast<uint8_t>(n);
        } else if (arg == "--memory-base") {
            if (!value(v))
                return false;
            char* end = nullptr;
            errno = 0;
            // Base 0 takes "0x1000", decimal and octal with a leading 0. No k/M/G suffix is known
            // here, as the text must end where the number does.
            const unsigned long long a = std::strtoull(v.c_str(), &end, 0);
            // The limit leaves room for the whole image below the end of the 32-bit address space.
            // An empty text needs its own test, since strtoull stops at its terminator and the
            // *end test would pass.
            if (v.empty() || errno != 0 || *end != '\0' || a > UINT32_MAX - out.options.memorySize)
                return bad(v);
            out.options.memoryBase = static_cast<uint32_t>(a);
        } else if (arg == "--gdi-mode") {
            if (!value(v))
                return false;
            if (v == "memory")
                out.options.gdiMode = SimGdiMode::Memory;
            else if (v == "normal")
                out.options.gdiMode = SimGdiMode::Normal;
            else if (v == "capture")
                out.options.gdiMode = SimGdiMode::Capture;
            else
                return bad(v);
        } else if (arg == "--duration") {
            if (!value(v))
                return false;
            if (!ParseAmount(v, out.durationSeconds))
                return bad(v);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::string DefaultSampleDatabasePath(const char* argv0) {
    std::error_code ec;
    // The link leads to the running executable even when argv[0] is a bare name found through
    // PATH.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        exe = std::filesystem::path(argv0 ? argv0 : "");
    // Two steps up, from the program to its folder and on to the folder above: /b/bin/prog gives
    // /b/data/sample_target.db. A bare "prog" from argv0 gives the relative data/sample_target.db.
    return (exe.parent_path().parent_path() / "data" / "sample_target.db").string();
}
