#pragma once
// glTF accessors read into numbers, every offset, stride, count and index
// checked against the buffers that tinygltf loaded: a dense accessor, one
// without a buffer view (zeros), and sparse values over either.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tiny_gltf.h>

namespace gltfreader {

struct AccessorData {
  std::size_t count = 0;       // elements
  std::size_t components = 0;  // numbers per element
  std::vector<double> values;  // count x components, normalised integers as 0..1 (or -1..1)
};

// Reads accessor `index`, which must have one of the element types
// (TINYGLTF_TYPE_*) in `types`; false with `why` said where it cannot be
// read. Numbers that are not finite are reported through *not_finite.
bool read_accessor(const tinygltf::Model& gltf, int index, std::initializer_list<int> types, AccessorData* out,
                   std::string* why, bool* not_finite);

}  // namespace gltfreader
