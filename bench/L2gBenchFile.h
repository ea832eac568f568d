#pragma once
// A large ".l2g" file for the layer-2 coprocessor benchmarks, laid out as
// the dump replay writes it: PDU frames of 5 to 40 payload bytes on three
// channels, a time stamp every 100 records, a local-time change every
// 1,000. Written once per run into a temporary folder; the same name and
// count give the same file.
#include <cstdint>
#include <memory>
#include <string>

class L2gFileReader;

const std::string& L2gBenchFile(const std::string& name, int64_t records);
// A reader that loads the decoding plug-in stand-in, the file opened when
// path is not empty.
std::unique_ptr<L2gFileReader> NewL2gBenchReader(const std::string& path = {});
