/*
 * Computes a unit tangent and a handedness sign for each vertex, four floats apiece. Texture
 * gradients are summed over the triangles first; each vertex then takes the first source that
 * works: the stored tangent, the summed gradient, or an arbitrary direction across the normal. A
 * zero vector marks a source that failed and sends control to the next. Normals must have unit
 * length, and triangle indices must be below the vertex count.
 */
#include "gltfwriter/tangent_frame.h"

#include <cmath>
#include <vector>

#include "gltfwriter/pose.h"

namespace gltfwriter {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
bool finite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

Vec3 at3(const float* values, std::size_t k) {
  return {values[3 * k], values[3 * k + 1], values[3 * k + 2]};
}

// The part of t at right angles to the unit normal n; zero when t has
// none worth the name (zero, not finite, or along n).
Vec3 across_normal(const Vec3& t, const Vec3& n) {
  if (!finite(t)) return {0, 0, 0};
  const double t_length = length(t);
  if (!(t_length > 0)) return {0, 0, 0};
  const Vec3 across = sub(t, scale(n, dot(n, t)));
  // The limit is relative to t, so the angle decides and not the size: with n = (0, 1, 0), t =
  // (0.001, 0, 0) is kept and (0, 5, 0) gives zero.
  if (length(across) <= 1e-6 * t_length) return {0, 0, 0};
  return across;
}

// Some direction at right angles to the unit normal n.
Vec3 any_across(const Vec3& n) {
  // The axis is switched when n lies near x, since the cross product would shrink towards zero
  // there. The result is not of unit length.
  const Vec3 axis = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  return cross(axis, n);
}

}  // namespace

MeshTangents tangents_for(const ogf::Mesh& mesh, std::uint32_t vertex_count, const float* positions,
                          const float* normals, const float* uvs, const VertexArray<std::uint16_t>& triangles) {
  // dP/du and dP/dv of every triangle, summed at its corners.
  std::vector<Vec3> along_u(vertex_count), along_v(vertex_count);
  for (std::size_t t = 0; t + 3 <= triangles.size(); t += 3) {
    const std::uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    const Vec3 e1 = sub(at3(positions, b), at3(positions, a));
    const Vec3 e2 = sub(at3(positions, c), at3(positions, a));
    const double du1 = static_cast<double>(uvs[2 * b]) - uvs[2 * a], dv1 = static_cast<double>(uvs[2 * b + 1]) - uvs[2 * a + 1];
    const double du2 = static_cast<double>(uvs[2 * c]) - uvs[2 * a], dv2 = static_cast<double>(uvs[2 * c + 1]) - uvs[2 * a + 1];
    // Solves e1 = du1 * Pu + dv1 * Pv and e2 = du2 * Pu + dv2 * Pv. With e1 = (4, 0, 0), du1 = 2,
    // dv1 = 0, du2 = 0, dv2 = 1, det is 2 and Pu is (2, 0, 0).
    const double det = du1 * dv2 - du2 * dv1;
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) continue;
    const Vec3 u_dir = scale(sub(scale(e1, dv2), scale(e2, dv1)), 1 / det);
    const Vec3 v_dir = scale(sub(scale(e2, du1), scale(e1, du2)), 1 / det);
    // A tiny det can overflow the division, and one infinity would spoil the sums of all three
    // corners.
    if (!finite(u_dir) || !finite(v_dir)) continue;
    for (std::uint16_t corner : {a, b, c}) {
      along_u[corner] = add(along_u[corner], u_dir);
      along_v[corner] = add(along_v[corner], v_dir);
    }
  }

  MeshTangents out;
  out.tangents.resize(std::size_t{vertex_count} * 4);
  const bool stored = !mesh.tangents.empty();
  for (std::uint32_t k = 0; k < vertex_count; ++k) {
    const Vec3 n = at3(normals, k);
    Vec3 tangent{0, 0, 0};
    Vec3 toward_v{0, 0, 0};
    if (stored) {
      tangent = across_normal(mirrored_x(mesh.tangents[3 * k], mesh.tangents[3 * k + 1], mesh.tangents[3 * k + 2]), n);
      toward_v = mirrored_x(mesh.binormals[3 * k], mesh.binormals[3 * k + 1], mesh.binormals[3 * k + 2]);
      // The sign needs the binormal, so a binormal that is not finite discards the tangent too.
      // Only stored tangents are counted as replaced.
      if (length(tangent) == 0 || !finite(toward_v)) {
        ++out.replaced;
        tangent = {0, 0, 0};
      }
    }
    if (length(tangent) == 0) {
      tangent = across_normal(along_u[k], n);
      toward_v = along_v[k];
    }
    // With a unit normal this is not zero, so the division below is defined.
    if (length(tangent) == 0) tangent = any_across(n);
    tangent = scale(tangent, 1 / length(tangent));
    // glTF's bitangent points along decreasing v.
    const double w = dot(cross(n, tangent), toward_v) > 0 ? -1.0 : 1.0;
    // For n = (0, 0, 1), tangent (1, 0, 0) and toward_v (0, 1, 0), w is -1; a zero toward_v gives
    // 1.
    float* t = &out.tangents[4 * std::size_t{k}];
    t[0] = static_cast<float>(tangent.x);
    t[1] = static_cast<float>(tangent.y);
    t[2] = static_cast<float>(tangent.z);
    t[3] = static_cast<float>(w);
  }
  return out;
}

}  // namespace gltfwriter
