#pragma once
// The engine's bump maps: a pair of DXT5 textures, NAME_bump.dds and
// NAME_bump#.dds, decoded into a standard normal map with a gloss and a
// height image, and encoded back from them.
//
// What the engine reads at a texel (Bump = _bump, BumpX = _bump#, channels
// as 0..1):
//   N      = (2 Bump.a - 1, 2 Bump.b - 1, 2 Bump.g - 1)
//          + (2 BumpX.r - 1, 2 BumpX.g - 1, 2 BumpX.b - 1), normalised
//   gloss  = Bump.r
//   height = BumpX.a
// The second term is the error that compression made in the first. The
// engine's normals are "+Y down" (its binormal follows increasing v, which
// grows down the image); glTF's and most painting tools' are "+Y up": the
// two differ in the sign of y (green).
//
// Images are imagecodec levels: normal maps in D3DFMT_A8R8G8B8 (alpha 255),
// gloss and height in D3DFMT_L8. Nothing here prints: every refusal is a
// value, and the callers own the texts.

#include <cstdint>
#include <string>

#include "common/file_open.h"
#include "imagecodec/image.h"
#include "imagecodec/refusal.h"

namespace bumpmap {

// Which way the green channel of a normal map points.
enum class YAxis {
  UP,    // glTF, Blender, most tools: +Y toward the top of the image
  DOWN,  // the engine: +Y toward increasing v, down the image
};

// ---------------------------------------------------------------------------
// Decoding.

struct DecodedBump {
  imagecodec::ImageLevel normal;  // A8R8G8B8: RGB = 0.5 + N / 2, rounded to the nearest of 256 levels; A = 255
  imagecodec::ImageLevel gloss;   // L8, Bump.r
  imagecodec::ImageLevel height;  // L8, BumpX.a; 128 everywhere without a _bump#
  // False when there was no _bump#: the normals are the _bump's alone,
  // without the correction, and the height is flat.
  bool corrected = false;
  // True when the _bump# had another size and was sampled bilinearly at
  // the _bump's texel centres.
  bool correction_resampled = false;
  std::uint32_t correction_width = 0, correction_height = 0;  // the _bump#'s top level, when there is one
  // Texels whose two terms added up to a zero vector: written as (0, 0, 1).
  std::uint64_t zero_normals = 0;
};

enum class DecodeError {
  NONE,
  BUMP_UNREADABLE,        // the _bump cannot be read: see the ReadError
  CORRECTION_UNREADABLE,  // the _bump# exists but cannot be read: see the ReadError
  UNSUPPORTED_FORMAT,     // a pixel format that holds no colour channels to decode (DXT5 is what the engine has)
};

struct DecodeResult {
  DecodeError error = DecodeError::NONE;
  imagecodec::ReadError read_error = imagecodec::ReadError::NONE;
  // For a file that gave no bytes to decode (read_error CANNOT_OPEN_FILE
  // or FILE_READ_FAILED): why, in full.
  common::FileFailure file;
};

// Decodes the top levels of a pair held in memory (any format imagecodec
// reads; DXTn as graphics hardware decodes it, with interpolated levels
// rounded to the nearest). `correction` may be null: the _bump alone.
DecodeResult decode_bump_pair(const imagecodec::Image& bump, const imagecodec::Image* correction, YAxis y_axis,
                              DecodedBump& decoded);

// The _bump# beside a _bump file: "X_bump.dds" gives "X_bump#.dds" (the
// last ".dds", in any case, gets the "#" before it; a name without it gets
// "#.dds").
std::string correction_path_of(const std::string& bump_path);

// Reads the _bump at `bump_path` and, when it exists, the _bump# beside it
// (correction_path_of), and decodes them. A missing _bump# is not an
// error: `corrected` says so.
DecodeResult decode_bump_files(const std::string& bump_path, YAxis y_axis, DecodedBump& decoded);
// The same with the _bump# named (as a lookup finds it, whatever its
// case); an empty `correction_path` decodes the _bump alone.
DecodeResult decode_bump_files(const std::string& bump_path, const std::string& correction_path, YAxis y_axis,
                               DecodedBump& decoded);
// The same from the two files as they were read for it (a finder's answer,
// or common::read_file_contents); `correction` null: the _bump alone. Each
// file's bytes are let go as soon as its image is read.
DecodeResult decode_bump_contents(common::FileContents bump, common::FileContents* correction, YAxis y_axis,
                                  DecodedBump& decoded);

// ---------------------------------------------------------------------------
// Encoding.

struct EncodedBump {
  imagecodec::Image bump;        // DXT5, every level: RGBA = gloss, z, y, x
  imagecodec::Image correction;  // DXT5, every level: RGB = the correction of x, y, z; A = height
};

enum class EncodeError {
  NONE,
  IMAGE_UNUSABLE,       // an image without a level, or in a pixel format that cannot be converted
  GLOSS_SIZE_DIFFERS,   // the gloss image is not the normal map's size
  HEIGHT_SIZE_DIFFERS,  // the height image is not the normal map's size
  OUT_OF_MEMORY,
};

// What the encoder measured on the top level, in degrees: the mean angle
// between the normals wanted and what the engine computes from the pair,
// and from the _bump alone (both decoded as hardware does).
struct EncodeFigures {
  double pair_mean_degrees = 0;
  double bump_alone_mean_degrees = 0;
};

// Encodes a normal map (top level, any colour format; RGB = 0.5 + N / 2,
// renormalised; a zero vector stands for straight up) with an optional
// gloss and height (top levels, any format, taken as grey; null for gloss 0
// and height 0.5) into a pair. The normals of each smaller level are the
// averaged normals of the level above, renormalised; gloss and height are
// box-filtered. Each level of the _bump# holds the correction of that level
// of the _bump as it decodes after compression, and the two are encoded
// together, 4x4 block by 4x4 block, so that their sum comes closest to the
// wanted normal (encode_pair_block in bump_encode.cpp says how).
EncodeError encode_bump_pair(const imagecodec::Image& normal_map, const imagecodec::Image* gloss,
                             const imagecodec::Image* height, YAxis y_axis, EncodedBump& encoded,
                             EncodeFigures* figures = nullptr);

enum class WriteError {
  NONE,
  CANNOT_CREATE,  // a destination was refused (a folder, a read-only file, no such folder): nothing was written
  WRITE_FAILED,   // a byte did not reach a file, or a rename failed: no file of the run remains
};

struct WriteResult {
  WriteError error = WriteError::NONE;
  std::string path;          // the file that failed
  common::FileFailure file;  // why, where the system said (common::OutputFileSet::failure)
};

// Writes PREFIX.dds and PREFIX#.dds ("OUT/X_bump" gives "OUT/X_bump.dds"
// and "OUT/X_bump#.dds") as one set: either both take their places or
// neither does (common::OutputFileSet).
WriteResult write_bump_pair(const EncodedBump& encoded, const std::string& prefix);

}  // namespace bumpmap
