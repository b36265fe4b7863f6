#pragma once
// The hash that the benchmark generators make their noise from: the same
// pictures on every machine, without a random number generator's state.

#include <cstdint>

inline std::uint32_t noise_at(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x1234u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}
