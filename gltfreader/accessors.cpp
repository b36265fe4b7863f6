/*
 * Turns one glTF accessor into a flat array of doubles, refusing it with a reason when its
 * description does not match the data. read_accessor() checks the index and types, fills the array
 * from a buffer view or with zeros, then writes the sparse values over it. Dense elements, sparse
 * indices and sparse values all pass through view_bytes(), which proves the whole range lies in
 * the buffer before component_value() reads from it. The mesh reader uses the result for vertex
 * attributes and triangle indices.
 */
#include "gltfreader/accessors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gltfreader {

namespace {

// Gives 0 for an unknown type, which read_accessor() turns into a refusal before the size is used
// as a stride or divisor.
std::size_t component_size(int component_type) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

std::size_t components_of(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

// Reads one component at p, which must have all its bytes there; memcpy is used because p need not
// be aligned. Signed normalised values are clamped since their range is lopsided: a byte of -128
// gives -128 / 127, about -1.008, and becomes -1. The default case is float, as read_accessor()
// has already refused other types.
double component_value(const unsigned char* p, int component_type, bool normalized) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const double v = static_cast<std::int8_t>(p[0]);
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t s;
      std::memcpy(&s, p, 2);
      return normalized ? std::max(s / 32767.0, -1.0) : s;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t u;
      std::memcpy(&u, p, 2);
      return normalized ? u / 65535.0 : u;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      std::uint32_t u;
      std::memcpy(&u, p, 4);
      return u;
    }
    default: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
  }
}

// The bytes of `count` elements of `element_size` bytes, `stride` apart,
// from byte `offset` of buffer view `view`; null, with `why` set, when
// they are not all there.
const unsigned char* view_bytes(const tinygltf::Model& gltf, int view, std::size_t offset, std::size_t count,
                                std::size_t element_size, std::size_t stride, std::string* why) {
  if (view < 0 || static_cast<std::size_t>(view) >= gltf.bufferViews.size()) {
    *why = "its buffer view is not in the file";
    return nullptr;
  }
  const tinygltf::BufferView& v = gltf.bufferViews[static_cast<std::size_t>(view)];
  if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= gltf.buffers.size()) {
    *why = "its buffer is not in the file";
    return nullptr;
  }
  const std::vector<unsigned char>& data = gltf.buffers[static_cast<std::size_t>(v.buffer)].data;
  // Compared by subtraction, because byteOffset + byteLength could wrap round and seem to fit.
  if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset) {
    *why = "its buffer view runs past its buffer";
    return nullptr;
  }
  static const unsigned char NOTHING = 0;
  // An empty range succeeds with a pointer that is not null, since null means failure; it must not
  // be read. Leaving here also keeps count - 1 below from wrapping. For 12-byte elements 16 apart
  // in a 60-byte view at offset 0, (60 - 12) / 16 = 3, so four elements fit, the last ending at
  // byte 60.
  if (count == 0) return &NOTHING;
  // The last element ends at offset + (count - 1) x stride + element_size.
  if (offset > v.byteLength || element_size > v.byteLength - offset ||
      (count - 1) > (v.byteLength - offset - element_size) / stride) {
    *why = "its elements run past their buffer view";
    return nullptr;
  }
  return data.data() + v.byteOffset + offset;
}

}  // namespace

// Returns true even when some value is not finite, so the caller has to look at *not_finite as
// well. After a refusal *out may be partly filled and is not to be used.
bool read_accessor(const tinygltf::Model& gltf, int index, std::initializer_list<int> types, AccessorData* out,
                   std::string* why, bool* not_finite) {
  *not_finite = false;
  if (index < 0 || static_cast<std::size_t>(index) >= gltf.accessors.size()) {
    *why = "it is not in the file";
    return false;
  }
  const tinygltf::Accessor& a = gltf.accessors[static_cast<std::size_t>(index)];
  if (std::find(types.begin(), types.end(), a.type) == types.end()) {
    *why = "its element type does not fit its use";
    return false;
  }
  const std::size_t size = component_size(a.componentType);
  const std::size_t components = components_of(a.type);
  if (size == 0 || components == 0) {
    *why = "its component type is not one of glTF's";
    return false;
  }
  const std::size_t element_size = size * components;
  out->count = a.count;
  out->components = components;
  out->values.clear();
  // Without a buffer view the values are zeros (and the sparse ones): the
  // count is then bounded by the sparse values, or else by nothing the
  // file holds, so it is bounded here by what 16-bit meshes need at most
  // many times over.
  if (a.bufferView < 0) {
    const std::size_t sparse = a.sparse.isSparse && a.sparse.count > 0 ? static_cast<std::size_t>(a.sparse.count) : 0;
    // Refused only when over both bounds. For VEC3 the first is 16777216 / 3 = 5592405 elements;
    // an accessor of 6000000 is still taken if it has at least 93750 sparse values, as 64 x 93750
    // = 6000000.
    if (a.count > (std::size_t{1} << 24) / components && a.count > 64 * sparse) {
      *why = "it has no data for its count";
      return false;
    }
    out->values.assign(a.count * components, 0.0);
  } else {
    // An index past the end gets an empty record here, so that view_bytes() is the one to refuse
    // it and say why.
    const tinygltf::BufferView& view_record =
        static_cast<std::size_t>(a.bufferView) < gltf.bufferViews.size()
            ? gltf.bufferViews[static_cast<std::size_t>(a.bufferView)]
            : tinygltf::BufferView();
    // A byteStride of 0 means the elements are tightly packed.
    const std::size_t stride = view_record.byteStride != 0 ? view_record.byteStride : element_size;
    // This also keeps the stride above zero, which the division in view_bytes() relies on.
    if (stride < element_size) {
      *why = "its stride is shorter than an element";
      return false;
    }
    const unsigned char* bytes = view_bytes(gltf, a.bufferView, a.byteOffset, a.count, element_size, stride, why);
    if (bytes == nullptr) return false;
    // Sized only after view_bytes() has shown that the data holds a.count elements, so a false
    // count cannot ask for a huge array.
    out->values.resize(a.count * components);
    for (std::size_t e = 0; e < a.count; ++e)
      for (std::size_t c = 0; c < components; ++c)
        out->values[e * components + c] = component_value(bytes + e * stride + c * size, a.componentType, a.normalized);
  }
  if (a.sparse.isSparse) {
    const std::size_t sparse_count = a.sparse.count > 0 ? static_cast<std::size_t>(a.sparse.count) : 0;
    if (a.sparse.count < 0 || sparse_count > a.count) {
      *why = "its sparse count is larger than its count";
      return false;
    }
    const int index_type = a.sparse.indices.componentType;
    const std::size_t index_size = component_size(index_type);
    // Negative offsets are caught here too, before the casts below would turn them into huge
    // positive ones.
    if (index_size == 0 || index_type == TINYGLTF_COMPONENT_TYPE_FLOAT || index_type == TINYGLTF_COMPONENT_TYPE_BYTE ||
        index_type == TINYGLTF_COMPONENT_TYPE_SHORT || a.sparse.indices.byteOffset < 0 ||
        a.sparse.values.byteOffset < 0) {
      *why = "its sparse indices are not unsigned integers";
      return false;
    }
    const unsigned char* indices =
        view_bytes(gltf, a.sparse.indices.bufferView, static_cast<std::size_t>(a.sparse.indices.byteOffset),
                   sparse_count, index_size, index_size, why);
    // Skipped when the indices failed, so that their reason in *why is kept.
    const unsigned char* values =
        indices == nullptr ? nullptr
                           : view_bytes(gltf, a.sparse.values.bufferView,
                                        static_cast<std::size_t>(a.sparse.values.byteOffset), sparse_count,
                                        element_size, element_size, why);
    if (values == nullptr) return false;
    for (std::size_t s = 0; s < sparse_count; ++s) {
      // A double holds every 32-bit unsigned index exactly, so the comparison and the cast back
      // lose nothing.
      const double at = component_value(indices + s * index_size, index_type, false);
      if (at >= static_cast<double>(a.count)) {
        *why = "a sparse index is past its count";
        return false;
      }
      // Sparse values replace the whole element; where an index is repeated, the last one stands.
      const std::size_t e = static_cast<std::size_t>(at);
      for (std::size_t c = 0; c < components; ++c)
        out->values[e * components + c] = component_value(values + s * element_size + c * size, a.componentType,
                                                          a.normalized);
    }
  }
  *not_finite = std::any_of(out->values.begin(), out->values.end(), [](double v) { return !std::isfinite(v); });
  return true;
}

}  // namespace gltfreader
