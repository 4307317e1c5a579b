// ScaledRatio, the rounding rule behind every progress percentage. It sits beside the engine so
// that the file digest can work out its percentages without anything above the engine.

#pragma once

#include <cstdint>

// ScaledRatio returns A / B × C rounded to the nearest integer, a tie going to the even one
// (12.5 gives 12, 37.5 gives 38), computed in extended precision. 0 when B is 0 or the result does
// not fit in 64 bits.
std::int64_t ScaledRatio(std::int64_t A, std::int64_t B, std::int64_t C);
