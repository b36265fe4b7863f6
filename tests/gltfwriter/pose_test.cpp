// The export's own sine and cosine, and the engine's rest rotations turned
// into glTF's, against matrices worked out by hand from the engine's
// angles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "gltfwriter/reproducible_trig.h"
#include "gltfwriter/pose.h"

namespace gltfwriter {
namespace {

// How many doubles lie between a and b.
std::int64_t ulps_apart(double a, double b) {
  std::int64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  if (x < 0) x = INT64_MIN - x;
  if (y < 0) y = INT64_MIN - y;
  return x > y ? x - y : y - x;
}

TEST(ExactTrig, WithinOneUnitInTheLastPlaceOfTheTrueValue) {
  // Values whose sine and cosine are known exactly or to every bit.
  EXPECT_EQ(reproducible_sin(0.0), 0.0);
  EXPECT_EQ(reproducible_cos(0.0), 1.0);
  EXPECT_EQ(reproducible_sin(1.5707963267948966), 1.0);
  EXPECT_EQ(reproducible_cos(3.141592653589793), -1.0);
  // sin(pi/6) = 1/2 and cos(pi/3) = 1/2, to the nearest double of pi/6, pi/3.
  EXPECT_LE(ulps_apart(reproducible_sin(0.5235987755982988), 0.49999999999999994), 1);
  EXPECT_LE(ulps_apart(reproducible_cos(1.0471975511965976), 0.5000000000000001), 1);
  // Against the C library, which is correctly rounded on this platform to
  // within a unit, across the angles a model holds.
  for (int i = -7000; i <= 7000; ++i) {
    const double x = i / 1000.0 + 0.000123;
    EXPECT_LE(ulps_apart(reproducible_sin(x), std::sin(x)), 2) << x;
    EXPECT_LE(ulps_apart(reproducible_cos(x), std::cos(x)), 2) << x;
  }
  EXPECT_TRUE(std::isnan(reproducible_sin(INFINITY)));
  EXPECT_TRUE(std::isnan(reproducible_cos(NAN)));
}

// A local point (1, 2, 3) of a bone, rotated by the glTF rotation of its
// rest angles: the engine takes it to 1 i + 2 j + 3 k with the rows i, j, k
// of its rest matrix, and glTF sees that mirrored in x.
Vec3 rotate(const Quat& q, const Vec3& p) {
  const Mat4 m = compose(Vec3{}, q);
  return Vec3{m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
              m[2] * p.x + m[6] * p.y + m[10] * p.z};
}

TEST(Pose, RestRotationsTurnPointsAsTheEngineDoes) {
  constexpr float QUARTER = 1.5707963705062866f;
  struct Case {
    const char* name;
    float bind_rot[3];
    Vec3 engine;  // 1 i + 2 j + 3 k, by hand
  };
  const Case cases[] = {
      // p = -pi/2: i = (1, 0, 0), j = (0, 0, 1), k = (0, -1, 0)
      {"x", {QUARTER, 0, 0}, {1, -3, 2}},
      // h = -pi/2: i = (0, 0, -1), j = (0, 1, 0), k = (1, 0, 0)
      {"y", {0, QUARTER, 0}, {3, 2, -1}},
      // b = -pi/2: i = (0, 1, 0), j = (-1, 0, 0), k = (0, 0, 1)
      {"z", {0, 0, QUARTER}, {-2, 1, 3}},
      // h = p = -pi/2: i = (0, 0, -1), j = (1, 0, 0), k = (0, -1, 0)
      {"x and y", {QUARTER, QUARTER, 0}, {2, -3, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3 turned = rotate(rest_rotation(c.bind_rot), Vec3{-1, 2, 3});
    EXPECT_NEAR(turned.x, -c.engine.x, 1e-6);
    EXPECT_NEAR(turned.y, c.engine.y, 1e-6);
    EXPECT_NEAR(turned.z, c.engine.z, 1e-6);
  }
}

// A key's rows (from its quaternion) used on row vectors, mirrored, and the
// key's own glTF rotation agree, for a turn that is no quarter.
TEST(Pose, KeyRotationAgreesWithTheKeysMatrix) {
  const ogf::KeyRotation key{3000 / 32767.0, -12000 / 32767.0, 20000 / 32767.0, 23000 / 32767.0};
  const double x = 3000 / 32767.0, y = -12000 / 32767.0, z = 20000 / 32767.0, w = 23000 / 32767.0;
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  const double qx = x / length, qy = y / length, qz = z / length, qw = w / length;
  const double rows[3][3] = {
      {1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qw * qz), 2 * (qx * qz + qw * qy)},
      {2 * (qx * qy + qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qw * qx)},
      {2 * (qx * qz - qw * qy), 2 * (qy * qz + qw * qx), 1 - 2 * (qx * qx + qy * qy)},
  };
  // The point (1, 2, 3) of the engine, by the rows.
  const Vec3 engine{rows[0][0] + 2 * rows[1][0] + 3 * rows[2][0], rows[0][1] + 2 * rows[1][1] + 3 * rows[2][1],
                    rows[0][2] + 2 * rows[1][2] + 3 * rows[2][2]};
  const Vec3 turned = rotate(key_rotation(key), Vec3{-1, 2, 3});
  EXPECT_NEAR(turned.x, -engine.x, 1e-12);
  EXPECT_NEAR(turned.y, engine.y, 1e-12);
  EXPECT_NEAR(turned.z, engine.z, 1e-12);
}

}  // namespace
}  // namespace gltfwriter
