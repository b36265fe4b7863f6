#pragma once
// The tangents of a normal-mapped mesh in glTF's terms: per vertex a unit
// tangent (x, y, z) at right angles to the normal, and w = +1 or -1 so that
// glTF's bitangent, cross(normal, tangent) * w, points along decreasing v.
// The engine's files store a tangent along increasing u and a binormal
// along increasing v; those are used, mirrored with the rest of the model,
// where they are sound. A stored tangent that is zero, not finite or along
// the normal, and every vertex of a layout without a tangent frame, gets
// one from the texture coordinates of the triangles around it.

#include <cstdint>

#include "gltfwriter/gltf_document.h"
#include "ogf/model.h"

namespace gltfwriter {

struct MeshTangents {
  VertexArray<float> tangents;  // 4 per vertex
  // Vertices whose stored tangent could not be used (none counted for a
  // layout that stores none).
  std::uint64_t replaced = 0;
};

// positions and normals are the mesh's in glTF's space (3 per vertex, the
// normals of unit length), uvs 2 per vertex, triangles 3 indices each, all
// below vertex_count.
MeshTangents tangents_for(const ogf::Mesh& mesh, std::uint32_t vertex_count, const float* positions,
                          const float* normals, const float* uvs, const VertexArray<std::uint16_t>& triangles);

}  // namespace gltfwriter
