/*
 * Tells a motion file by the id of its first chunk, and gathers its parameters and motions. The
 * parameters are read first, wherever they lie, because reading the motions takes their bone
 * count. An absent chunk is no error, but a failed read ends the work at once.
 */
#include "ogf/motion_file.h"

#include "common/little_endian.h"
#include "ogf/chunk_decoders.h"

namespace ogf {

bool starts_like_motion_file(std::FILE* source, bool* read_failed) {
  *read_failed = false;
  std::uint8_t first_id[4];
  if (std::fseek(source, 0, SEEK_SET) != 0) {
    *read_failed = true;
    return false;
  }
  const std::size_t got = std::fread(first_id, 1, sizeof first_id, source);
  if (std::ferror(source)) {
    *read_failed = true;
    return false;
  }
  // Too short for an id: not a motion file, yet not a read failure.
  if (got < sizeof first_id) return false;
  const std::uint32_t id = common::load_u32(first_id);
  return id == OGF_S_MOTIONS || id == OGF_S_SMPARAMS;
}

MotionFileRead read_motion_file(std::FILE* source, std::uint64_t source_size, MotionFile* file) {
  std::uint32_t bone_count = 0;
  if (std::optional<ChunkSource> chunk = find_top_level_chunk(source, source_size, OGF_S_SMPARAMS)) {
    MotionParams params = read_motion_params(*chunk);
    if (chunk->read_failed()) return MotionFileRead::READ_FAILED;
    // Taken before params is moved from; stays 0 without a parameters chunk.
    bone_count = params.bone_count();
    file->params = std::move(params);
  }
  file->motions_payload = find_top_level_chunk(source, source_size, OGF_S_MOTIONS);
  if (file->motions_payload) {
    Motions motions = read_motions(*file->motions_payload, bone_count);
    if (file->motions_payload->read_failed()) return MotionFileRead::READ_FAILED;
    file->motions = std::move(motions);
  }
  return MotionFileRead::OK;
}

}  // namespace ogf
