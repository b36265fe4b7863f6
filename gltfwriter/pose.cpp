#include "gltfwriter/pose.h"

#include <algorithm>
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

namespace gltfwriter {

namespace {

// The column-vector matrix of a unit quaternion, m[row][column].
void matrix_of(const Quat& q, double m[3][3]) {
  const Mat4 c = compose(Vec3{}, q);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) m[r][col] = c[4 * col + r];
}

}  // namespace

std::array<double, 3> bind_angles_of(const Quat& r) {
  // The engine's rows from glTF's matrix: the inverse of
  // rotation_from_engine_rows.
  static constexpr double MIRROR[3] = {-1, 1, 1};
  double m[3][3];
  matrix_of(normalized(r), m);
  double rows[3][3];
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c) rows[c][row] = MIRROR[row] * MIRROR[c] * m[row][c];
  // rows[2] = (-cp sh, sp, cp ch), rows[0][1] = -cp sb, rows[1][1] = cp cb.
  const double sp = std::clamp(rows[2][1], -1.0, 1.0);
  const double p = std::asin(sp);
  double h = 0, b = 0;
  if (std::sqrt(rows[2][0] * rows[2][0] + rows[2][2] * rows[2][2]) > 1e-9) {
    h = std::atan2(-rows[2][0], rows[2][2]);
    b = std::atan2(-rows[0][1], rows[1][1]);
  } else {
    // At a pitch of +-90 degrees the heading and the bank turn about one
    // axis: the bank is taken as 0, and rows[0] = (ch, 0, sh).
    h = std::atan2(rows[0][2], rows[0][0]);
  }
  // h = -y, p = -x, b = -z.
  return {-p, -h, -b};
}

ogf::KeyRotation key_of_rotation(const Quat& r) {
  const Quat q = normalized(r);
  return {-q.x, q.y, q.z, q.w};
}

Quat rotation_of(const Mat4& m) {
  double rows[3][3];
  for (int c = 0; c < 3; ++c) {
    const double length = std::sqrt(m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2]);
    for (int r = 0; r < 3; ++r) rows[r][c] = length > 0 ? m[4 * c + r] / length : (r == c ? 1.0 : 0.0);
  }
  return quaternion_of(rows);
}

bool inverse_affine(const Mat4& m, Mat4* out) {
  const auto a = [&](int r, int c) { return m[4 * c + r]; };
  const double det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                     a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                     a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  if (!(std::abs(det) > 1e-30) || !std::isfinite(det)) return false;
  double inv[3][3];
  inv[0][0] = (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) / det;
  inv[0][1] = (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) / det;
  inv[0][2] = (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) / det;
  inv[1][0] = (a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2)) / det;
  inv[1][1] = (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) / det;
  inv[1][2] = (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) / det;
  inv[2][0] = (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0)) / det;
  inv[2][1] = (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) / det;
  inv[2][2] = (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) / det;
  Mat4 result{};
  for (int r = 0; r < 3; ++r) {
    double t = 0;
    for (int c = 0; c < 3; ++c) {
      result[4 * c + r] = inv[r][c];
      t += inv[r][c] * m[12 + c];
    }
    result[12 + r] = -t;
  }
  result[15] = 1;
  *out = result;
  return true;
}

Vec3 transform_point(const Mat4& m, const Vec3& p) {
  return Vec3{m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
              m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vec3 transform_direction(const Mat4& m, const Vec3& d) {
  return Vec3{m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
              m[2] * d.x + m[6] * d.y + m[10] * d.z};
}

}  // namespace gltfwriter
