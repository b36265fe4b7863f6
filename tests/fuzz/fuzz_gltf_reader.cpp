// The glTF reader on arbitrary bytes, as a .glb or a .gltf (no file beside
// it). Besides not crashing: a file that reads gives a model within the
// engine's limits, which the OGF writer takes (its checks refuse nothing
// but numbers that went past a float's range, more motions than the engine
// takes and keys that could not fit a motions chunk) and writes, and what
// it writes reads back with its motions.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "gltfreader/gltf_reader.h"
#include "ogf/driver.h"
#include "ogfwriter/ogf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gltfreader::ReadOptions options;
  // Memory follows what is written, a track at a time, but time follows
  // the frames: a few bytes can ask for the engine's 2^24 frames, and 18
  // bones of them (4.2 GB of keys) pass the writer's bound, each key made
  // twice (laid out, then written): minutes for one input. An animation of
  // 10,000 frames (over 5 minutes) on 64 moving bones takes about 3 s and
  // 180 MB in the fuzzing build, within libFuzzer's limits of 10 s an input
  // and 2 GiB, and every branch of the sampling and the layout is reached.
  options.max_frames = 10000;
  gltfreader::GltfModel gltf;
  if (gltfreader::read_gltf_bytes(std::span<const std::uint8_t>(data, size), "/nonexistent-folder-of-fuzz-inputs",
                                  options, &gltf))
    return 0;
  const ogf::Model& model = gltf.model;
  if (model.bones.empty() || model.bones.size() > ogfwriter::MAX_BONES || model.meshes.empty()) std::abort();
  for (const ogf::Mesh& mesh : model.meshes) {
    if (mesh.vertex_count > ogfwriter::MAX_MESH_VERTICES || mesh.link_count() > options.max_links) std::abort();
    for (std::uint16_t index : mesh.indices)
      if (index >= mesh.vertex_count) std::abort();
  }
  ogf::MotionParams params;
  ogfwriter::MotionSet motions;
  for (const gltfreader::Animation& animation : gltf.animations) {
    if (animation.frame_count() == 0 || animation.frame_count() > options.max_frames) std::abort();
    if (animation.track_count() != model.bones.size()) std::abort();
    motions.motions.push_back(&animation);
    params.motions.push_back(animation.def);
  }
  if (!motions.motions.empty()) {
    ogf::Partition& all = params.partitions.emplace_back();
    all.name = "default";
    for (std::size_t b = 0; b < model.bones.size(); ++b)
      all.bones.push_back({model.bones[b].name, static_cast<std::uint32_t>(b)});
    motions.params = &params;
  }
  // The writer may refuse numbers past a float's range, and counts beyond
  // the engine's limits that the reader does not bound; nothing else.
  using P = ogfwriter::Problem;
  std::optional<ogfwriter::Refusal> refusal = ogfwriter::check_model(model, ogfwriter::Game::COP, motions);
  if (refusal && refusal->problem != P::NOT_FINITE && refusal->problem != P::TOO_MANY_MOTIONS &&
      refusal->problem != P::MOTIONS_TOO_LARGE)
    std::abort();
  if (refusal) return 0;
  // Laid out, the keys fit the bound that was checked before they were made.
  ogfwriter::KeyLayout layout;
  refusal = ogfwriter::lay_out_keys(motions, &layout);
  if (refusal && refusal->problem != P::NOT_FINITE) std::abort();
  if (refusal) return 0;
  // Written as it streams, the file holds the chunk sizes that were laid
  // out: the reader finds every motion with its frames.
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  if (!ogfwriter::write_model_file(model, motions, layout, file) || std::fflush(file) != 0) std::abort();
  const long written = std::ftell(file);
  std::rewind(file);
  ogf::Model back;
  if (written <= 0 || !ogf::read_model(file, static_cast<std::uint64_t>(written), &back)) std::abort();
  std::fclose(file);
  if (back.motions.size() != motions.motions.size()) std::abort();
  for (std::size_t m = 0; m < back.motions.size(); ++m)
    if (back.motions[m].frames != motions.motions[m]->frame_count() ||
        back.motions[m].tracks.size() != model.bones.size())
      std::abort();
  return 0;
}
