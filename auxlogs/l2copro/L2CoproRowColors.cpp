#include "L2CoproRowColors.h"

#include <cmath>

namespace {

// The linear light of one 8-bit sRGB channel.
double L2CoproLinearChannel(uint32_t value) {
    const double c = static_cast<double>(value & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

uint32_t L2CoproTextColorOn(uint32_t backgroundRef) {
    const double luminance = 0.2126 * L2CoproLinearChannel(backgroundRef) +
                             0.7152 * L2CoproLinearChannel(backgroundRef >> 8) +
                             0.0722 * L2CoproLinearChannel(backgroundRef >> 16);
    // Contrast ratios (lighter + 0.05) / (darker + 0.05) against black and white.
    const double withBlack = (luminance + 0.05) / 0.05;
    const double withWhite = 1.05 / (luminance + 0.05);
    return withBlack >= withWhite ? 0x000000u : 0xFFFFFFu;
}
