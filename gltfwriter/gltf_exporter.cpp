#include "gltfwriter/gltf_exporter.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/ascii_case.h"
#include "common/output_file.h"
#include "gltfwriter/gltf_document.h"
#include "gltfwriter/gltf_scene.h"
#include "gltfwriter/gltf_texts.h"
#include "gltfwriter/image_cache.h"
#include "gltfwriter/motion_sources.h"
#include "gltfwriter/texture_images.h"
#include "ogf/model_texts.h"

namespace gltfwriter {

std::string percent_encoded(std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

GltfDocument build_gltf_document(const ogf::Model& model, std::string_view generator, MotionSources& motions,
                                 TextureImages& textures, common::BufferedWriter& console) {
  GltfScene scene(model, std::string(generator));
  if (scene.build_skeleton(console)) {
    scene.add_model_motions(console);
    motions.visit(
        model,
        [&](const ogf::Model& motion_file, const std::string& shown_name, const std::string& named_as) {
          if (!scene.add_motion_file(motion_file, shown_name, named_as, console))
            gltf_text::motion_file_unmatched(console, shown_name);
        },
        console);
  } else {
    // Without a skeleton no motion can move anything.
    for (const std::string& path : motions.command_line_files()) gltf_text::motion_file_unmatched(console, path);
  }
  return scene.take_document(textures, console);
}

namespace {

class GltfConversion : public ogf::Conversion {
 public:
  GltfConversion(const ogf::ConversionRequest& request, std::string_view generator, bool binary)
      : dest_path_(request.dest_path), generator_(generator), binary_(binary) {
    std::error_code error;
    const std::filesystem::path source = request.source_path != nullptr ? request.source_path : "";
    model_folder_ = source.has_parent_path() ? source.parent_path() : std::filesystem::current_path(error);
    for (const char* motion_file : request.extra_arguments) command_line_motions_.emplace_back(motion_file);
  }

  bool open() override;
  bool finish(const ogf::Model& model, bool complete, common::BufferedWriter& console) override;

 private:
  bool write(const GltfDocument& document, common::BufferedWriter& console);

  std::string dest_path_;
  std::string generator_;
  bool binary_;
  std::filesystem::path model_folder_;
  std::vector<std::string> command_line_motions_;
  common::OutputFileSet files_;
  std::FILE* dest_file_ = nullptr;  // held by files_
};

bool GltfConversion::open() {
  // The file is written beside the destination and put in its place only
  // when the export has everything it writes.
  dest_file_ = files_.open(dest_path_.c_str());
  return dest_file_ != nullptr;
}

bool GltfConversion::finish(const ogf::Model& model, bool complete, common::BufferedWriter& console) {
  if (!complete) {
    files_.discard_all();
    return false;
  }
  if (!console.at_line_start()) console.put("\n");
  FolderProbe finder;
  MotionSources motions(model_folder_, command_line_motions_, finder);
  ImageCache images;
  TextureImages textures(model_folder_, finder, images);
  const GltfDocument document = build_gltf_document(model, generator_, motions, textures, console);
  if (write(document, console)) return true;
  console.put(ogf::TEXT_WRITE_FAILED);
  return false;
}

bool GltfConversion::write(const GltfDocument& document, common::BufferedWriter& console) {
  if (dest_file_ == nullptr) return false;
  std::vector<std::string> image_names;
  bool written;
  if (binary_) {
    written = document.write_glb(dest_file_);
  } else {
    // The buffer and the images beside the file, named after it.
    const std::filesystem::path dest(dest_path_);
    const std::string stem = dest.stem().string();
    const std::string bin_name = stem + ".bin";
    std::vector<std::string> image_uris;
    for (std::size_t i = 0; i < document.image_count(); ++i) {
      image_names.push_back(stem + "_" + std::to_string(i) + ".png");
      image_uris.push_back(percent_encoded(image_names.back()));
    }
    std::FILE* bin = files_.open((dest.parent_path() / bin_name).string().c_str());
    written = bin != nullptr && document.write_gltf(dest_file_, bin, percent_encoded(bin_name), image_uris);
    for (std::size_t i = 0; written && i < image_names.size(); ++i) {
      std::FILE* image = files_.open((dest.parent_path() / image_names[i]).string().c_str());
      written = image != nullptr && document.write_image(i, image);
    }
  }
  dest_file_ = nullptr;
  if (!written) {
    files_.discard_all();
    return false;
  }
  if (!files_.keep_all()) {
    for (const std::string& path : files_.replaced()) gltf_text::replaced_before_failure(console, path);
    return false;
  }
  for (std::size_t i = 0; i < document.image_count(); ++i) {
    if (binary_)
      gltf_text::texture_embedded(console, document.image_texture_name(i));
    else
      gltf_text::texture_written(console, document.image_texture_name(i), image_names[i]);
  }
  return true;
}

}  // namespace

std::unique_ptr<ogf::Conversion> make_gltf_conversion(const ogf::ConversionRequest& request,
                                                      std::string_view generator) {
  if (request.dest_path == nullptr) return nullptr;
  const std::string_view dest = request.dest_path;
  const bool binary = common::ends_with_ignoring_case(dest, ".glb");
  if (!binary && !common::ends_with_ignoring_case(dest, ".gltf")) return nullptr;
  return std::make_unique<GltfConversion>(request, generator, binary);
}

}  // namespace gltfwriter
