#pragma once
// An ogf::Model written as the engine loads it: an OGF model file (an
// animated or rigid skeleton with its meshes as children) and an OMF motion
// file. The writer is the reader's inverse: what it writes, read back
// through ogf/, gives the same model, within the quantisation of the keys.
//
// What is written (the engine's rules, ../shared/engine-facts.md):
// - the model: the header {4, model_type, 0, box, sphere}, the description,
//   the children (0x09, ids 0..n-1; each mesh a child of type 5, or 4 with
//   its level-of-detail table where the mesh has one), the bone names with
//   their boxes, the IK records (version 1, with the friction), the user
//   data, the level-of-detail model's name, the motion references (0x13 or
//   0x18, whichever the model holds), and its own motions (0x0F, 0x0E)
//   where it has any;
// - the motion file: the motions (0x0E) and their parameters (0x0F).
// Keys are quantised as the engine stores them: rotations as four s16
// parts (each value x 32767), one key and the flag where every key of a
// track is the same; translations as 8- or 16-bit keys with a size and an
// offset per axis, the midpoint of the track's extent and its half over
// 127 (or 32767), or, for 8-bit keys, the grid that the values lie on
// where one holds them (the engine's own tracks need not use both ends),
// or the offset alone where the track holds one value. Each key array has
// its checksum (CRC-32, non-zero). Meshes of 3 and 4 links get the type
// ids 3 and 4, which the games' own files hold.
//
// The motions come as sources (motion_source.h), whose keys are made a
// track at a time: checked and laid out once (lay_out_keys), then made
// again as they are written and streamed to the file, so that a long
// motion costs the memory of one track, not of the file.
//
// Nothing here prints; a model that the engine could not load is refused
// with a reason (check_model, check_motions, lay_out_keys) before a byte
// is written.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ogf/model.h"
#include "ogfwriter/motion_source.h"

namespace ogfwriter {

// The game whose engine is to load the files: the first (Shadow of
// Chernobyl) reads only the 1- and 2-link vertex ids and references in
// chunk 0x13; the later ones read every layout and chunk 0x18.
enum class Game { SOC, COP };

inline constexpr std::uint32_t MAX_BONES = 64;
inline constexpr std::uint32_t MAX_MESH_VERTICES = 65536;
inline constexpr std::uint32_t MAX_MESH_TRIANGLES = 65536;
inline constexpr std::uint32_t MAX_LIST_REFERENCES = 47;  // chunk 0x13
inline constexpr std::uint32_t MAX_PARTITIONS = 4;
inline constexpr std::size_t MAX_BONE_NAME = 255;
inline constexpr std::size_t MAX_TEXTURE_NAME = 255;
inline constexpr std::size_t MAX_MOTION_NAME = 127;
inline constexpr std::uint32_t MAX_MOTIONS = 0x3FFE;
inline constexpr std::uint32_t MAX_FRAMES = (1u << 24) - 1;
// A chunk's size is a u32: the motions chunk (0x0E), which holds every
// motion of a file, and each motion's sub-chunk hold this many bytes at
// most.
inline constexpr std::uint64_t MAX_CHUNK_SIZE = 0xFFFFFFFFu;
inline constexpr std::uint16_t SMPARAMS_VERSION = 4;
inline constexpr std::uint32_t IK_VERSION = 1;

// Why a model cannot be written so that the engine loads it.
enum class Problem {
  NO_BONES,
  TOO_MANY_BONES,
  NAME_NOT_LOWER_CASE,   // a bone, motion or partition name with an upper-case letter
  NAME_TOO_LONG,
  DUPLICATE_BONE_NAME,
  ROOT_NOT_FIRST,        // bone 0 must be the one root: every other bone names a parent before or after it
  UNKNOWN_PARENT,
  IK_MISSING,            // not one IK record per bone
  NO_MESHES,
  MESH_TOO_LARGE,        // more vertices or triangles than 16-bit indices reach
  LAYOUT_NOT_FOR_GAME,   // a vertex layout the game's engine does not read
  BAD_INDICES,           // a count not a multiple of 3, or an index past the vertices
  BAD_BONE_INDEX,        // a vertex linked to a bone the model does not have
  EMPTY_SHADER,
  TOO_MANY_REFERENCES,   // more than 47 in chunk 0x13
  REFERENCE_WITH_COMMA,  // a name chunk 0x13 cannot hold
  MOTIONS_WITHOUT_PARAMS,
  TOO_MANY_PARTITIONS,
  PARTITION_BONES,       // the partitions do not name every bone once, by its name and track
  PARAMS_DO_NOT_MATCH,   // not one definition per motion, in order, by name
  TOO_MANY_MOTIONS,
  NO_FRAMES,
  TOO_MANY_FRAMES,
  TRACKS_DO_NOT_MATCH,   // not one track per bone, or not one key per frame
  BAD_MARK,              // a mark name with CR or LF, or an interval count whose low byte is 10 or 13
  NOT_FINITE,
  MOTIONS_TOO_LARGE,     // the keys could take more than a chunk holds (MAX_CHUNK_SIZE)
};

struct Refusal {
  Problem problem;
  std::string name;  // what it is about (a bone, a mesh number, a motion), where there is one
  // MOTIONS_TOO_LARGE: the largest size the motions chunk's keys could
  // take, and the frames of the motion named, the one that could take the
  // most.
  std::uint64_t size = 0;
  std::uint32_t frames = 0;
};

// The motions of one motions chunk: their parameters and one source per
// definition, in its order. No motions: none are written (and the
// parameters may be absent).
struct MotionSet {
  const ogf::MotionParams* params = nullptr;
  std::vector<const MotionSource*> motions;
};

// How each track of a set of motions is stored (its flags: one rotation
// key or one a frame; no translation keys, or 8- or 16-bit ones), found by
// making its keys once; with it every chunk's size is known before its
// keys are written.
struct KeyLayout {
  std::vector<std::vector<std::uint8_t>> track_flags;  // per motion, per track
  std::vector<std::uint64_t> motion_sizes;              // each motion's sub-chunk, its payload
  std::uint64_t chunk_size = 0;                         // the motions chunk's payload
};

// The checks the engine does not make (section 22 of the facts), made here
// without making a key. `own_motions` are the model's own (none for a
// model whose motions are in motion files): the writer takes a model's
// motions from them, not from its `motions` and `motion_params`, which
// hold the keys of a file read. The motions of a motion file
// are checked against the bones of the model it is written for. Besides
// the engine's limits: the largest size the keys could take (a key a frame
// for every track that can change, translations in 16 bits) must fit the
// motions chunk, whose size is a u32: no larger chunk can be written.
std::optional<Refusal> check_model(const ogf::Model& model, Game game, const MotionSet& own_motions);
std::optional<Refusal> check_motions(const MotionSet& motions, const std::vector<ogf::SkeletonBone>& bones);

// Makes every key of a checked set once, a track at a time, and checks it
// (a key per frame or one held, finite numbers); fills `layout` with how
// each track is stored.
std::optional<Refusal> lay_out_keys(const MotionSet& motions, KeyLayout* layout);

// The files, written to `file` as they are made. The model must have
// passed check_model, its own motions and a motion file's lay_out_keys,
// whose layout is given. False when a write fails (or a source gave other
// keys the second time).
bool write_model_file(const ogf::Model& model, const MotionSet& own_motions, const KeyLayout& layout,
                      std::FILE* file);
bool write_motion_file(const MotionSet& motions, const KeyLayout& layout, std::FILE* file);

// The checksum of a key array as the files store it: CRC-32 (the
// polynomial of zlib and PNG) of its bytes, 1 where that would be 0 (the
// engine takes 0 for "no array").
std::uint32_t key_checksum(const std::uint8_t* bytes, std::size_t size);

// A rotation key's stored integers: each part x 32767, rounded, within
// +-32767.
std::int16_t quantised_rotation_part(double v);

}  // namespace ogfwriter
