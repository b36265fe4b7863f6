#include "gltfwriter/pose.h"

#include <cmath>

#include "gltfwriter/reproducible_trig.h"

namespace gltfwriter {

namespace {

// The rotation of a column-vector matrix m (m[row][column]), by Shepperd's
// choice of the largest diagonal term, so that no division is by a small
// number.
Quat quaternion_of(const double m[3][3]) {
  Quat q;
  const double trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;  // 4w
    q.w = 0.25 * s;
    q.x = (m[2][1] - m[1][2]) / s;
    q.y = (m[0][2] - m[2][0]) / s;
    q.z = (m[1][0] - m[0][1]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;  // 4x
    q.w = (m[2][1] - m[1][2]) / s;
    q.x = 0.25 * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;  // 4y
    q.w = (m[0][2] - m[2][0]) / s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.y = 0.25 * s;
    q.z = (m[1][2] + m[2][1]) / s;
  } else {
    const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;  // 4z
    q.w = (m[1][0] - m[0][1]) / s;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.z = 0.25 * s;
  }
  return normalized(q);
}

}  // namespace

Quat normalized(const Quat& q) {
  const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 0) || !std::isfinite(length)) return Quat{};
  return Quat{q.x / length, q.y / length, q.z / length, q.w / length};
}

Quat rotation_from_engine_rows(const double rows[3][3]) {
  // The engine's rows, used on row vectors, are the columns of the
  // column-vector matrix; the mirror then changes the sign of every term
  // whose row or column (not both) is x.
  static constexpr double MIRROR[3] = {-1, 1, 1};  // mirrored_x as a matrix
  double m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = MIRROR[r] * MIRROR[c] * rows[c][r];
  return quaternion_of(m);
}

Quat rest_rotation(const float bind_rot[3]) {
  // The engine's rest matrix from its angles: h = -y, p = -x, b = -z.
  const double h = -static_cast<double>(bind_rot[1]);
  const double p = -static_cast<double>(bind_rot[0]);
  const double b = -static_cast<double>(bind_rot[2]);
  const double ch = reproducible_cos(h), sh = reproducible_sin(h);
  const double cp = reproducible_cos(p), sp = reproducible_sin(p);
  const double cb = reproducible_cos(b), sb = reproducible_sin(b);
  const double rows[3][3] = {
      {ch * cb - sp * sh * sb, -cp * sb, sp * ch * sb + sh * cb},
      {sp * sh * cb + ch * sb, cp * cb, sh * sb - sp * ch * cb},
      {-cp * sh, sp, cp * ch},
  };
  return rotation_from_engine_rows(rows);
}

Vec3 mirrored_x(double x, double y, double z) { return Vec3{-x, y, z}; }

Vec3 rest_translation(const float bind_pos[3]) { return mirrored_x(bind_pos[0], bind_pos[1], bind_pos[2]); }

Quat key_rotation(const ogf::KeyRotation& key) {
  // The key's matrix, given row by row, is the usual column-vector matrix
  // of (x, y, z, w); used on row vectors it turns the other way, by
  // (-x, -y, -z, w), and the mirror of x makes that (-x, y, z, w).
  return normalized(Quat{-key[0], key[1], key[2], key[3]});
}

Vec3 key_translation(const ogf::KeyTranslation& key) { return mirrored_x(key[0], key[1], key[2]); }

Mat4 compose(const Vec3& t, const Quat& r) {
  const double xx = r.x * r.x, yy = r.y * r.y, zz = r.z * r.z;
  const double xy = r.x * r.y, xz = r.x * r.z, yz = r.y * r.z;
  const double wx = r.w * r.x, wy = r.w * r.y, wz = r.w * r.z;
  return Mat4{1 - 2 * (yy + zz), 2 * (xy + wz),     2 * (xz - wy),     0,
              2 * (xy - wz),     1 - 2 * (xx + zz), 2 * (yz + wx),     0,
              2 * (xz + wy),     2 * (yz - wx),     1 - 2 * (xx + yy), 0,
              t.x,               t.y,               t.z,               1};
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * b[4 * column + k];
      out[4 * column + row] = sum;
    }
  return out;
}

Mat4 inverse_rigid(const Mat4& m) {
  Mat4 out{};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) out[4 * column + row] = m[4 * row + column];
  for (int row = 0; row < 3; ++row) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += out[4 * k + row] * m[12 + k];
    out[12 + row] = -sum;
  }
  out[15] = 1;
  return out;
}

}  // namespace gltfwriter
