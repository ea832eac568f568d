#pragma once
// Engineering-mode reports for tests, benchmarks and the simulated target.
//
//   TestTargetDb db;
//   DeclareEmReportTypes(db);                      // request, peer buffer, every report
//   TargetTypeDB loaded;  db.LoadInto(loaded);
//   EmReportBuilder b(loaded);
//   b.Start("rr_em_lai_info_struct").Set("mcc[0]", 4).Set("cell_id", 0x1234);
//   PS_Trc_Prim record = b.Record("RR_EM_LAI_INFO", moduleOfSim1);
//   decoder.Dispatch(record);
//
// Values are written by field name through the database's layout (the low
// bytes of the value for the field's size), so a test never places bytes by
// hand.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DecodedRecords.h"

class TargetTypeDB;
class TestTypeDb;

// The declarations of the engineering-mode request ("l4cps_em_info_req_struct"),
// the peer-buffer header ("peer_buff_struct"), "em_info_enum" (the 75 kinds in
// dispatch order from 0, then "EM_INFO_NOT_A_KIND" and "NUM_OF_EM_INFO"), "tbf_rel_type_enum",
// the FLC enumerations and the report structures of every kind (the newer
// TBF record with the block report unless oldTbf; both neighbour-cell
// reports), but the declarations named in omit. A name the
// database has already keeps its earlier declaration.
// The message an engineering-mode report is sent as (its local parameter
// the request structure), for a database whose message enumeration lists it.
constexpr const char* kEmReportMessage = "MSG_ID_L4CPS_EM_INFO_REQ";

void DeclareEmReportTypes(TestTypeDb& db, bool oldTbf = false, const std::vector<std::string>& omit = {});

// The 75 kinds in dispatch order.
std::vector<std::string> EmReportKinds();
// The report structure of a kind as DeclareEmReportTypes declares it ("" for
// the single values that are raw bytes and for an unknown kind; the
// neighbour-cell report of targets without feature 4).
std::string EmReportStructName(std::string_view kind);

class EmReportBuilder {
public:
    explicit EmReportBuilder(const TargetTypeDB& db) : db_(db) {}

    // A new report: the structure's size in zero bytes (none when the
    // database lacks it).
    EmReportBuilder& Start(std::string_view structName);
    // Writes value into the field at path; throws std::invalid_argument when
    // the path is not in the structure.
    EmReportBuilder& Set(std::string_view path, int64_t value);
    // Shortens or lengthens the report (new bytes 0).
    EmReportBuilder& Resize(size_t size);
    const std::vector<uint8_t>& Bytes() const { return report_; }

    // The kind-2 record carrying the report: em_info names the kind (an
    // "em_info_enum" enumerator), the peer buffer holds the header with
    // free_header_space, that many spare bytes, then the report.
    PS_Trc_Prim Record(std::string_view kind, uint32_t sourceModule, uint8_t freeHeaderSpace = 0,
                       uint32_t timeStamp = 0, uint64_t time = 0) const;
    // The same around any bytes and em_info value.
    PS_Trc_Prim Wrap(uint32_t emInfo, const std::vector<uint8_t>& report, uint32_t sourceModule,
                     uint8_t freeHeaderSpace = 0, uint32_t timeStamp = 0, uint64_t time = 0) const;
    // The em_info value of a kind; throws when "em_info_enum" lacks it.
    uint32_t KindValue(std::string_view kind) const;

private:
    const TargetTypeDB& db_;
    std::string struct_;
    std::vector<uint8_t> report_;
};
