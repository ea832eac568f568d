/*
 * Gathers a debug-information image as plain fields and lists, then serialises it in one pass. The
 * calls that add functions and source files return the builder, so a whole image can be written as
 * one chained expression. Nothing is checked or sorted: entries come out in the order they were
 * added, and every field may be changed until Bytes is called. Bytes and FileName only read the
 * fields, so both can be called repeatedly.
 */
#pragma once
// Builds a "LUMI" debug-information database in memory: the header, the
// function table right after it and the file table after that, each ended
// by an empty name. Used by the tests and the benchmarks of the caller-address
// conversion.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ByteStream.h"

struct DbgInfoFileBuilder {
    int32_t major = 1;
    int32_t minor = 0;
    std::string project = "P";
    std::string second = "S";
    std::string version = "V1.2";
    std::string buildTime = "2010/09/30 14:03";
    struct Function {
        std::string name;
        uint32_t start, end;
    };
    struct File {
        std::string name;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    std::vector<Function> functions;
    std::vector<File> files;

    DbgInfoFileBuilder& Fn(std::string name, uint32_t start, uint32_t end) {
        functions.push_back({std::move(name), start, end});
        return *this;
    }
    DbgInfoFileBuilder& Src(std::string name, std::vector<std::pair<uint32_t, uint32_t>> ranges) {
        files.push_back({std::move(name), std::move(ranges)});
        return *this;
    }

    // The file name the checks accept: "DbgInfo_<project>_<version>_<time>".
    std::string FileName() const {
        // The defaults give "DbgInfo_P_V1_2_2010_09_30_14_03"; the field named second takes no
        // part.
        std::string name = "DbgInfo_" + project + "_" + version + "_" + buildTime;
        for (char& c : name)
            if (c == '.' || c == '/' || c == ':' || c == ' ')
                c = '_';
        return name;
    }

    // Both table positions are unknown while the header is written, so eight zero bytes hold their
    // place and are filled in last. With the defaults and no entries the placeholders start at
    // offset 38, the function table at 46 and the file table at 47.
    std::string Bytes() const {
        std::vector<uint8_t> out;
        ByteWriter w(&out);
        auto text = [&](const std::string& s) {
            w.Bytes(s);
            w.U8(0);
        };
        w.Bytes("LUMI");
        w.I32(major);
        w.I32(minor);
        text(project);
        text(second);
        text(version);
        text(buildTime);
        const size_t positions = out.size();
        w.U32(0);
        w.U32(0);
        const auto functionTable = static_cast<uint32_t>(out.size());
        for (const Function& f : functions) {
            text(f.name);
            w.U32(f.start);
            w.U32(f.end);
        }
        // An entry with an empty name starts with this same zero byte, so it would read as the end
        // of its table.
        w.U8(0);
        const auto fileTable = static_cast<uint32_t>(out.size());
        for (const File& f : files) {
            text(f.name);
            w.U32(static_cast<uint32_t>(f.ranges.size()));
            for (const auto& [first, last] : f.ranges) {
                w.U32(first);
                w.U32(last);
            }
        }
        w.U8(0);
        for (int i = 0; i < 4; ++i) {
            // Low byte first: position 46 is stored as 2E 00 00 00.
            out[positions + i] = static_cast<uint8_t>(functionTable >> (8 * i));
            out[positions + 4 + i] = static_cast<uint8_t>(fileTable >> (8 * i));
        }
        return std::string(out.begin(), out.end());
    }
};
