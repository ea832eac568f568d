#pragma once
// The plug-in's two 1024-byte filter blocks (L2CoproPluginApi.h): the
// information block it fills and the setting block it is given.
#include <cstdint>
#include <vector>

#include "L2CoproLogReader.h"

// Replaces the lists with the groups, items and length filters of an
// information block. Parsing stops at the block's end (what would run past
// it is dropped); negative counts read as 0; at most 10 length filters are
// kept. True when the block named more than 10 length filters.
bool ParseL2CoproFilterInfo(const uint8_t* block, std::vector<L2CoproFilterGroup>& groups,
                            std::vector<L2CoproLengthFilter>& lengthFilters);

// Fills a setting block (zeroed first): one state byte (0 or 1) per item of
// every group in order, then one 32-bit little-endian value per length
// filter; entries that would not fit in the block are left out.
void BuildL2CoproFilterSetting(const std::vector<L2CoproFilterGroup>& groups,
                               const std::vector<L2CoproLengthFilter>& lengthFilters, uint8_t* block);
