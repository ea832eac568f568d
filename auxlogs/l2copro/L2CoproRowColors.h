#pragma once
// The colours of a row of the layer-2 coprocessor list, as 0x00BBGGRR:
// the text colour that reads best on a row's background (black or white,
// whichever contrasts more with it by relative luminance), so the rows of
// the colour table's dark colours stay readable.
#include <cstdint>

uint32_t L2CoproTextColorOn(uint32_t backgroundRef);
