// The console text of a walk, printed from the records.
// Kept as designed: the skeleton chunks print in both modes (only their
// heading is limited to the dump), and so does every damage line.

#include "ogf/model_printer.h"

#include <bit>

#include "ogf/chunk_readers.h"
#include "ogf/model_texts.h"

namespace ogf {

namespace {

// 1/32767 in single precision: the scale of the 16-bit quaternion parts.
const float QUAT_SCALE = std::bit_cast<float>(std::uint32_t{0x38000100});

// A key's four parts scaled, exactly in double.
void scale_key(const QuatKey& key, double q[4]) {
  // A 16-bit part times a 24-bit scale needs at most 40 bits, within a double's 53, so the product
  // is not rounded. The scale itself is rounded, though: 32767 gives 1 - 2^-30, not 1, so these
  // values differ slightly from those of decode_motion_keys.
  for (int i = 0; i < 4; ++i) q[i] = static_cast<double>(key.q[i]) * static_cast<double>(QUAT_SCALE);
}

// The key and position lines of one track of the first motion.
void print_track(common::BufferedWriter& out, const BoneTrack& track, std::uint32_t bone, std::uint32_t frames) {
  double q[4];
  // The two flags have opposite senses: the rotation bit marks keys that are missing, the
  // translation bit keys that are there. With neither set, the rotation has keys and the
  // translation is held.
  const bool translation_keys = (track.flags & TRACK_T_PRESENT) != 0;
  if (track.flags & TRACK_R_ABSENT) {
    scale_key(track.rotation_key(0), q);
    // Kept as designed: this one key is stored in single precision before
    // it is printed.
    for (double& v : q) v = static_cast<float>(v);
    // Kept as designed: a held rotation repeats its key for every frame
    // however few bytes it has, so a forged count prints for as long as the
    // console takes it; a console that has stopped taking output ends the
    // repetition.
    for (std::uint32_t f = 0; f < frames && !out.failed(); ++f) model_text::quat_key_line(out, bone, f, q, true);
  } else {
    // Kept as designed: ", t(1,1,1)" follows the keys of a track without
    // translation keys.
    for (std::uint32_t f = 0; f < frames; ++f) {
      // Reads one key per frame without asking for the key count. This relies on the caller, which
      // passes only complete tracks.
      scale_key(track.rotation_key(f), q);
      model_text::quat_key_line(out, bone, f, q, !translation_keys);
    }
  }
  // A held translation has no keys to scale, so p is printed alone as the position and p2 is left
  // out.
  if (!translation_keys) {
    model_text::position_line(out, bone, track.p);
    return;
  }
  std::int32_t t[3];
  for (std::uint32_t f = 0; f < track.translation_key_count(); ++f) {
    // The keys are printed as stored integers. The p2 and p line after the loop gives what is
    // needed to turn them into positions, as key x p2 + p.
    track.translation_key(f, t);
    if (track.flags & TRACK_R_ABSENT)
      model_text::trans_key_line_no_frame(out, bone, t);
    else
      model_text::trans_key_line(out, bone, f, t);
  }
  model_text::p2_p_line(out, bone, track.p2, track.p);
}

void print_motions(common::BufferedWriter& out, DamageSink& damage, std::uint32_t chunk_id,
                   const Motions& motions) {
  // Without the head there is no motion count to print, so the damage line is all that appears.
  if (!motions.head_present) {
    damage.short_payload(chunk_id, motions.bytes_present, MOTIONS_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return;
  }
  // This is the declared count; the loop below runs over the motions that were really read, which
  // may be fewer.
  model_text::motion_count_line(out, motions.motion_count);
  for (std::size_t m = 0; m < motions.motions.size(); ++m) {
    const Motion& motion = motions.motions[m];
    model_text::motion_line(out, motion.id, motion.name, motion.size, motion.frames);
    for (std::size_t b = 0; b < motion.tracks.size(); ++b) {
      const BoneTrack& track = motion.tracks[b];
      // Skipped tracks still advance b, so the number printed for a later track remains its track
      // index.
      if (!track.has_layout()) continue;
      model_text::track_type_line(out, static_cast<std::uint32_t>(b), track.flags);
      // Kept as designed: only the first motion shows its keys.
      if (m == 0 && track.complete) print_track(out, track, static_cast<std::uint32_t>(b), motion.frames);
    }
    if (motion.tracks_overrun)
      damage.tracks_past_record(chunk_id, motion.id);
  }
  // The shortage comes from the reader's own flag and counter, not from comparing sizes here as
  // the vertex, index and bone printers do.
  if (motions.payload_short)
    damage.short_payload(chunk_id, motions.motions_read, motions.motion_count, model_text::ITEM_MOTIONS);
}

// The record may end early in the head, the partitions or the motions, and short_at says where.
// Each stage prints what was read before it reports the shortage, so the damage line follows the
// last good item.
void print_motion_params(common::BufferedWriter& out, DamageSink& damage, const MotionParams& params) {
  if (params.short_at == MotionParams::Short::HEAD) {
    damage.short_payload(OGF_S_SMPARAMS, params.bytes_present, SMPARAMS_HEAD_SIZE,
                              model_text::ITEM_HEAD_BYTES);
    return;
  }
  model_text::smparams_head_line(out, params.version, params.partition_count);
  for (std::size_t i = 0; i < params.partitions.size(); ++i) {
    const Partition& partition = params.partitions[i];
    model_text::partition_line(out, static_cast<std::uint32_t>(i), partition.name,
                               static_cast<std::uint32_t>(partition.bones.size()));
    for (const PartitionBone& bone : partition.bones) model_text::partition_bone_line(out, bone.name, bone.track);
  }
  // The motion definitions come after the partitions, so when these are cut there is no motion
  // count to print. With 5 partitions declared and 2 read, the damage line gets 2 and 5.
  if (params.short_at == MotionParams::Short::PARTITIONS) {
    damage.short_payload(OGF_S_SMPARAMS, params.partitions.size(), params.partition_count,
                              model_text::ITEM_PARTITIONS);
    return;
  }
  model_text::motion_param_count_line(out, params.motion_count);
  for (std::size_t i = 0; i < params.motions.size(); ++i) {
    const MotionDef& def = params.motions[i];
    // Packed in the order speed, power, accrue, falloff, because the line printer takes the four
    // values as one array.
    const float playback[4] = {def.speed, def.power, def.accrue, def.falloff};
    model_text::motion_param_lines(out, static_cast<std::uint32_t>(i), def.name, def.flags, def.bone_or_part,
                                   def.motion, playback, static_cast<std::uint32_t>(def.marks.size()));
    // The intervals lie flat, two values each, hence the division by 2: six values are three
    // intervals.
    for (const MotionMark& mark : def.marks)
      model_text::mark_line(out, mark.name, mark.intervals.data(), mark.intervals.size() / 2);
  }
  if (params.short_at == MotionParams::Short::MOTIONS)
    damage.short_payload(OGF_S_SMPARAMS, params.motions.size(), params.motion_count,
                              model_text::ITEM_MOTION_PARAMS);
}

// Any id without a case gets the v4 heading, so a further v3 chunk id would need its own case
// here.
std::string_view ik_heading(std::uint32_t chunk_id) {
  switch (chunk_id) {
    case OGF3_S_IKDATA_0: return model_text::IKDATA_0_V3;
    case OGF3_S_IKDATA: return model_text::IKDATA_V3;
    case OGF3_S_IKDATA_2: return model_text::IKDATA_2_V3;
    default: return model_text::IKDATA_V4;
  }
}

}  // namespace

void DamageSink::add(const Damage& damage) {
  // Damage is either kept in the list or printed, never both. When a list is given, whoever owns
  // it has to print the entries.
  if (kept_ != nullptr)
    kept_->push_back(damage);
  else
    model_text::damage_line(console_, damage);
}

// Leaves the kind at Damage's default, unlike the three functions below. The default therefore has
// to remain the kind for a short payload, or these lines would print as something else.
void DamageSink::short_payload(std::uint32_t chunk_id, std::uint64_t got, std::uint64_t wanted, std::string_view item) {
  Damage damage;
  damage.chunk_id = chunk_id;
  damage.got = got;
  damage.wanted = wanted;
  damage.item = item;
  add(damage);
}

// Carries the motion's id rather than counts, because the reader only flags that the tracks
// overran the record.
void DamageSink::tracks_past_record(std::uint32_t chunk_id, std::uint32_t motion_id) {
  Damage damage;
  damage.kind = Damage::Kind::TRACKS_PAST_RECORD;
  damage.chunk_id = chunk_id;
  damage.motion_id = motion_id;
  add(damage);
}

void DamageSink::string_past_payload(std::uint32_t chunk_id, std::string_view item) {
  Damage damage;
  damage.kind = Damage::Kind::STRING_PAST_PAYLOAD;
  damage.chunk_id = chunk_id;
  damage.item = item;
  add(damage);
}

void DamageSink::incorrect_header_block() {
  Damage damage;
  damage.kind = Damage::Kind::INCORRECT_HEADER_BLOCK;
  add(damage);
}

void ModelPrinter::on_chunk(ChunkLevel level, std::uint32_t chunk_id, std::uint32_t size) {
  // Chunk lines belong to the dump; in conversion mode nothing is printed for a chunk's header.
  if (!dump_) return;
  const std::string_view prefix = level == ChunkLevel::TOP   ? model_text::TOP_CHUNK
                                  : level == ChunkLevel::SUB ? model_text::SUB_CHUNK
                                                             : model_text::NESTED_CHUNK;
  model_text::chunk_line(out_, prefix, chunk_id, size);
}

// Kept as designed: an empty line in both modes.
void ModelPrinter::on_nested_model_begin() { out_.put(model_text::NESTED_MODEL_START); }

void ModelPrinter::on_header_past_container(std::uint32_t container_id, std::uint64_t bytes_left) {
  // The bytes left in the container count as what was got, and the size of a chunk header as what
  // was wanted.
  damage_.short_payload(container_id, bytes_left, CHUNK_HEADER_SIZE, model_text::ITEM_CHUNK_HEADER_BYTES);
}

void ModelPrinter::on_unread_chunk(std::uint32_t chunk_id) {
  // Tested before the dump mode, so a motion file names its unread chunks in both modes, while a
  // model does so only in a dump.
  if (format_ == SourceFormat::MOTION_FILE) {
    model_text::unknown_chunk(out_, chunk_id);
    return;
  }
  if (!dump_) return;
  std::string_view named;
  // The format selects the table of headings. The second table serves v3 models, since motion
  // files have already returned above.
  if (format_ == SourceFormat::MODEL_V4) {
    switch (chunk_id) {
      case OGF4_P_MAP: named = model_text::P_MAP_V4; break;
      case OGF_VCONTAINER: named = model_text::VCONTAINER_V4; break;
      case OGF_ICONTAINER: named = model_text::ICONTAINER_V4; break;
      case OGF_S_USERDATA: named = model_text::USERDATA_V4; break;
      default: break;
    }
  } else {
    switch (chunk_id) {
      case OGF3_TEXTURE_L: named = model_text::TEXTURE_L_V3; break;
      case OGF3_CHILD_REFS: named = model_text::CHILD_REFS_V3; break;
      case OGF3_LODDATA: named = model_text::LODDATA_V3; break;
      case OGF3_S_MOTIONS: named = model_text::MOTIONS_V3; break;
      case OGF3_LODS: named = model_text::LODS_V3; break;
      default: break;
    }
  }
  // An empty view means that no case matched, so a heading added to the tables must not be an
  // empty text.
  if (named.empty())
    model_text::unknown_chunk(out_, chunk_id);
  else
    out_.put(named);
}

void ModelPrinter::on_header_v4(const HeaderV4& header) {
  if (dump_)
    model_text::header_v4_dump(out_, header.version, header.model_type, header.shader_id, header.bbox,
                               header.bsphere);
  else
    model_text::header_short(out_, header.version, header.model_type);
  // Follows the header text in both modes: a header cut short is still printed with the fields the
  // record has, then reported.
  if (header.bytes_present < OGF_HEADER_SIZE)
    damage_.short_payload(OGF_HEADER, header.bytes_present, OGF_HEADER_SIZE, model_text::ITEM_HEADER_BYTES);
}

void ModelPrinter::on_header_v3(const HeaderV3& header) {
  // Kept as designed: a header of another size is reported in both modes,
  // with no short form.
  if (header.size_incorrect) {
    // Returns before any field is printed, and so also before the size check below, which would
    // report the same block twice.
    damage_.incorrect_header_block();
    return;
  }
  if (dump_)
    model_text::header_v3_dump(out_, header.version, header.model_type);
  else
    model_text::header_short(out_, header.version, header.model_type);
  if (header.bytes_present < HEADER_V3_SIZE)
    damage_.short_payload(OGF_HEADER, header.bytes_present, HEADER_V3_SIZE, model_text::ITEM_HEADER_BYTES);
}

void ModelPrinter::on_bbox_v3(const BboxV3& box) {
  if (dump_) {
    out_.put(model_text::BBOX_V3_HEADING);
    model_text::bbox_line(out_, box.bbox);
  }
  // Outside the dump test, so a short box is reported in conversion mode too, where the box itself
  // is not shown.
  if (box.bytes_present < BBOX_V3_SIZE)
    damage_.short_payload(OGF3_BBOX, box.bytes_present, BBOX_V3_SIZE, model_text::ITEM_BBOX_BYTES);
}

void ModelPrinter::on_texture(const TextureName& texture) {
  if (dump_) model_text::texture_dump(out_, texture.name);
  // In conversion mode this is the only output for a texture; the name is printed in a dump alone.
  if (texture.runs_past_payload)
    damage_.string_past_payload(OGF_TEXTURE, model_text::ITEM_TEXTURE_NAME);
}

void ModelPrinter::on_vertices(const VertexChunk& chunk) {
  const VertexBlock& block = chunk.block;
  if (!chunk.head_present) {
    // A missing head has two causes. If the bytes were read but were too few, the chunk is damaged
    // and gets a line; if the read itself failed, nothing is printed, as that says nothing about
    // the file's contents.
    if (!chunk.read_failed)
      damage_.short_payload(chunk.chunk_id, chunk.head_bytes, VERTEX_BLOCK_HEADER_SIZE,
                                model_text::ITEM_HEAD_BYTES);
    return;
  }
  if (dump_)
    model_text::vertices_dump(out_, chunk.format_version == 3 ? model_text::VERTICES_V3 : model_text::VERTICES_V4,
                              block.vertex_type_id, block.declared_count);
  else
    model_text::vertices_short(out_, block.vertex_type_id, block.declared_count);
  // The records could not be read: the line above is all there is.
  if (chunk.read_failed) return;
  // The layout tells how a record is divided into fields, so without one only the heading with the
  // type and declared count can be shown.
  if (dump_ && block.layout != nullptr) dump_vertex_lines(out_, block, chunk.format_version);
  // With no layout the records cannot be counted, so the difference from the declared count is not
  // reported as damage.
  if (block.layout != nullptr && block.vertex_count < block.declared_count)
    damage_.short_payload(chunk.chunk_id, block.vertex_count, block.declared_count,
                              model_text::ITEM_VERTICES);
}

void ModelPrinter::on_indices(const IndexChunk& chunk) {
  if (!chunk.head_present) {
    if (!chunk.read_failed)
      damage_.short_payload(chunk.chunk_id, chunk.head_bytes, INDEX_HEAD_SIZE, model_text::ITEM_HEAD_BYTES);
    return;
  }
  // Printed before the read check, so a dump still shows the declared count when the indices
  // themselves could not be read.
  if (dump_) model_text::indices_dump(out_, chunk.block.declared_count);
  if (chunk.read_failed) return;
  // For example, 300 declared and 297 read gives a damage line with 297 and 300.
  if (chunk.block.indices.size() < chunk.block.declared_count)
    damage_.short_payload(chunk.chunk_id, chunk.block.indices.size(), chunk.block.declared_count,
                              model_text::ITEM_INDICES);
}

void ModelPrinter::on_lods(const LodChunk& chunk) {
  if (!chunk.head_present) {
    damage_.short_payload(OGF_SWIDATA, chunk.head_bytes, SWI_HEADER_SIZE, model_text::ITEM_HEAD_BYTES);
    return;
  }
  const LodTable& table = chunk.table;
  if (dump_) {
    model_text::swidata_dump(out_, table.lod_count);
    for (std::size_t k = 0; k < table.lods.size(); ++k) {
      const SwiLod& lod = table.lods[k];
      model_text::lod_line(out_, static_cast<std::uint32_t>(k), lod.verts, lod.tris, lod.offset);
    }
  }
  // Compares the entries read with the declared count in both modes, though the entries are listed
  // only in a dump.
  if (table.lods.size() < table.lod_count)
    damage_.short_payload(OGF_SWIDATA, table.lods.size(), table.lod_count, model_text::ITEM_LODS);
}

void ModelPrinter::on_bone_names(const BoneNamesChunk& chunk) {
  // The heading comes before the failure check, so a dump names the chunk even when nothing of it
  // could be read.
  if (dump_) out_.put(format_ == SourceFormat::MODEL_V3 ? model_text::BONE_NAMES_V3 : model_text::BONE_NAMES_V4);
  if (chunk.read_failed) return;
  if (!chunk.head_present) {
    damage_.short_payload(chunk.chunk_id, chunk.head_bytes, BONE_NAMES_HEAD_SIZE,
                              model_text::ITEM_HEAD_BYTES);
    return;
  }
  const BoneNames& names = chunk.names;
  model_text::bone_count_line(out_, names.bone_count);
  for (std::size_t i = 0; i < names.bones.size(); ++i) {
    const Bone& bone = names.bones[i];
    model_text::bone_name(out_, static_cast<std::uint32_t>(i), bone.name);
    // Bone 0 has no stored parent name, so a plain newline stands where the other bones print
    // theirs.
    if (i == 0)
      out_.put("\n");
    else
      model_text::bone_parent(out_, bone.parent_name);
    model_text::oriented_box_lines(out_, bone.box);
  }
  // The bones that were read are all printed first, so the damage line marks the point where the
  // list breaks off.
  if (names.bones.size() < names.bone_count)
    damage_.short_payload(chunk.chunk_id, names.bones.size(), names.bone_count, model_text::ITEM_BONES);
}

void ModelPrinter::on_motions(const Motions& motions) {
  if (dump_) out_.put(model_text::MOTIONS_V4);
  // A failed read ends here without a damage line; print_motions would otherwise take the missing
  // head for a short payload.
  if (motions.read_failed) return;
  print_motions(out_, damage_, motions.chunk_id, motions);
}

void ModelPrinter::on_ik_data(const IkData& ik) {
  if (dump_) out_.put(ik_heading(ik.chunk_id));
  if (ik.read_failed) return;
  model_text::ik_count_line(out_, ik.bone_count);
  for (std::size_t i = 0; i < ik.bones.size(); ++i) {
    const IkBone& bone = ik.bones[i];
    model_text::ik_name_line(out_, static_cast<std::uint32_t>(i), bone.game_mtl_name, bone.shape_type,
                             bone.shape_flags);
    model_text::oriented_box_lines(out_, bone.box);
    // The box is printed for every bone whatever its shape; types 2 and 3 add a line of their own,
    // and other types add none. The sphere's fourth value is passed apart from the first three.
    if (bone.shape_type == 2) model_text::sphere_line(out_, bone.sphere, bone.sphere[3]);
    if (bone.shape_type == 3)
      model_text::cylinder_line(out_, bone.cylinder, bone.cylinder + 3, bone.cylinder[6], bone.cylinder[7]);
    // Printed for each shape type, and after the shape lines, so a bone's text ends with its rest
    // pose and mass. The joint values are not printed.
    model_text::bind_mass_lines(out_, bone.bind_rot, bone.bind_pos, bone.mass, bone.mass_center);
  }
  if (ik.bones.size() < ik.bone_count)
    damage_.short_payload(ik.chunk_id, ik.bones.size(), ik.bone_count, model_text::ITEM_IK_RECORDS);
}

void ModelPrinter::on_motion_params(const MotionParams& params) {
  // A model's dump names the chunk as one it does not show; a motion
  // file's shows it.
  if (format_ != SourceFormat::MOTION_FILE) {
    if (dump_) model_text::unknown_chunk(out_, OGF_S_SMPARAMS);
    return;
  }
  out_.put(model_text::SMPARAMS_V4);
  // The heading above is already out at this point, so a failed read leaves it standing alone.
  if (!params.read_failed) print_motion_params(out_, damage_, params);
}

void ModelPrinter::on_motion_refs(const MotionRefs& refs) {
  // Both kinds of reference chunk go through here, and the dump gives only the id, not the
  // references.
  if (dump_) model_text::unknown_chunk(out_, refs.chunk_id);
}

// Kept as designed: named in dump mode, and "o: ?, " in conversion mode.
void ModelPrinter::on_description(const Description&) {
  // The description's fields are not printed in either mode, which is why the parameter has no
  // name.
  out_.put(dump_ ? model_text::DESC_V4 : model_text::DESC_V4_SHORT);
}

}  // namespace ogf
