// The glTF reader on arbitrary bytes, as a .glb or a .gltf (no file beside
// it). Besides not crashing: a file that reads gives a model within the
// engine's limits, which the OGF writer takes (its checks refuse nothing
// but numbers that went past a float's range and more motions than the
// engine takes) and writes.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "gltfreader/gltf_reader.h"
#include "ogfwriter/ogf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gltfreader::ReadOptions options;
  // A motion is held whole in memory: a few seconds are enough here.
  options.max_frames = 300;
  gltfreader::GltfModel gltf;
  if (gltfreader::read_gltf_bytes(std::span<const std::uint8_t>(data, size), "/nonexistent-folder-of-fuzz-inputs",
                                  options, &gltf))
    return 0;
  ogf::Model& model = gltf.model;
  if (model.bones.empty() || model.bones.size() > ogfwriter::MAX_BONES || model.meshes.empty()) std::abort();
  for (const ogf::Mesh& mesh : model.meshes) {
    if (mesh.vertex_count > ogfwriter::MAX_MESH_VERTICES || mesh.link_count() > options.max_links) std::abort();
    for (std::uint16_t index : mesh.indices)
      if (index >= mesh.vertex_count) std::abort();
  }
  for (const gltfreader::Animation& animation : gltf.animations) {
    if (animation.keys.frames == 0 || animation.keys.frames > options.max_frames) std::abort();
    model.motions.push_back(animation.keys);
  }
  if (!model.motions.empty()) {
    ogf::MotionParams params;
    ogf::Partition& all = params.partitions.emplace_back();
    all.name = "default";
    for (std::size_t b = 0; b < model.bones.size(); ++b)
      all.bones.push_back({model.bones[b].name, static_cast<std::uint32_t>(b)});
    for (const gltfreader::Animation& animation : gltf.animations) params.motions.push_back(animation.def);
    model.motion_params = params;
  }
  // The writer may refuse numbers past a float's range, and counts beyond
  // the engine's limits that the reader does not bound; nothing else.
  const std::optional<ogfwriter::Refusal> refusal = ogfwriter::check_model(model, ogfwriter::Game::COP);
  using P = ogfwriter::Problem;
  if (refusal && refusal->problem != P::NOT_FINITE && refusal->problem != P::TOO_MANY_MOTIONS) std::abort();
  if (!refusal && ogfwriter::model_file_bytes(model).empty()) std::abort();
  return 0;
}
