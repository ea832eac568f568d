#pragma once
// Heap allocations made so far by the benchmark program (its replaced
// operator new counts them; FrameSplitterBench.cpp).
#include <cstdint>

uint64_t BenchAllocationCount();
