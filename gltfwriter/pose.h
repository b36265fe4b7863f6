#pragma once
// The engine's transforms in glTF's terms.
//
// The engine's space is left-handed (x right, y up, z forward) and its
// matrices act on row vectors: a point p becomes p.x * i + p.y * j +
// p.z * k + c, with i, j, k, c the matrix's rows. glTF's space is
// right-handed with y up and the front of an asset facing +z, and its
// matrices act on column vectors. So a matrix M of the engine becomes
// S M^T S in glTF, S = diag(-1, 1, 1): x is mirrored, and a point or a
// translation (x, y, z) becomes (-x, y, z).
//
// Everything is computed in double precision from the file's values, with
// the program's own sine and cosine, so that every platform writes the same
// bits.

#include <array>
#include <cstdint>

#include "ogf/model.h"

namespace gltfwriter {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// A rotation as glTF stores it: x, y, z, w with w the scalar part.
struct Quat {
  double x = 0, y = 0, z = 0, w = 1;
};

// A 4 x 4 matrix in glTF's order: column by column, m[4 * column + row].
using Mat4 = std::array<double, 16>;

// A bone's rest transform relative to its parent: bind_rot (three angles)
// and bind_pos of its IK record.
Quat rest_rotation(const float bind_rot[3]);
Vec3 rest_translation(const float bind_pos[3]);

// A point, a direction or a translation of the engine in glTF's space.
Vec3 mirrored_x(double x, double y, double z);

// A motion key's rotation and translation, both relative to the parent.
Quat key_rotation(const ogf::KeyRotation& key);
Vec3 key_translation(const ogf::KeyTranslation& key);

// q scaled to unit length; the identity for a zero quaternion.
Quat normalized(const Quat& q);

// The matrix of translation t and rotation r (scale 1).
Mat4 compose(const Vec3& t, const Quat& r);
Mat4 multiply(const Mat4& a, const Mat4& b);  // a b
// The inverse of a matrix made by compose() or products of them: the
// rotation part transposed, the translation turned back.
Mat4 inverse_rigid(const Mat4& m);

// A vector after a mirror of x, and a rotation matrix given row by row in
// the engine's convention turned into glTF's rotation.
Quat rotation_from_engine_rows(const double rows[3][3]);

// ---- the way back: glTF's transforms in the engine's terms ----

// The three angles of an IK record whose rest rotation (rest_rotation) is
// r, a unit rotation in glTF's space. Of the triples that give the same
// matrix, the one with the pitch within +-90 degrees (and no bank where
// the pitch is +-90 degrees).
std::array<double, 3> bind_angles_of(const Quat& r);
// The motion key whose rotation (key_rotation) is r.
ogf::KeyRotation key_of_rotation(const Quat& r);
// The rotation of a matrix whose upper 3 x 3 is a rotation, perhaps
// scaled: its columns are taken at unit length.
Quat rotation_of(const Mat4& m);
// The inverse of any invertible affine matrix; false for a singular one.
bool inverse_affine(const Mat4& m, Mat4* out);
// m applied to a point, and to a direction (without the translation).
Vec3 transform_point(const Mat4& m, const Vec3& p);
Vec3 transform_direction(const Mat4& m, const Vec3& d);

}  // namespace gltfwriter
