#pragma once
// The PS frame types: the 81 type bytes a PS frame may carry, and the names the
// statistics report and the PS decoder use for them.
#include <cstdint>

// True for the 81 type bytes the frame splitter accepts in a PS frame.
bool IsKnownPsFrameType(uint8_t type);
// The display name of a frame type ("Primitive", "Log Primitive_MD2", ...), or
// null for a type without a name.
const char* PsFrameTypeName(uint8_t type);
