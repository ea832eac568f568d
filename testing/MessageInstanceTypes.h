#pragma once
// The structures message instances are built from in tests and in the
// sample database, declared the same way on either side (the target's
// layout, and the PC's with the host's pointer size): "ilmessage" with its
// local parameter and peer buffer pointers and their no_ length fields,
// "peer_buff_struct", pointers with octetLen/xLen length fields, a union,
// typedef chains, enumerations, char arrays and arrays of structures.
#include <cstdint>

class TargetTypeDB;
class TestTypeDb;

// The message whose local parameter is "inst_local_param_struct".
constexpr int32_t kInstanceSampleMessageId = 0x7001;

// Declares what is not declared yet ("peer_buff_struct" may be).
void DeclareMessageInstanceTypes(TestTypeDb& db);
// Gives the PC side the enumerations of the target side it lacks (the PC
// compiles the same headers), so enumerator values reach both images.
void CopyMissingEnumerations(const TestTypeDb& from, TestTypeDb& to);

// Both databases with only these structures (the PC side with host
// pointers), loaded through their streams; false when they do not load.
bool LoadMessageInstanceDatabases(TargetTypeDB& target, TargetTypeDB& pc);
