/*
 * Converts a loaded model into a .glb file, or into a .gltf file with its buffer and images beside
 * it. make_gltf_conversion() picks the form from the destination's ending; open() then has to
 * succeed before finish(), because write() needs the file it opened. finish() looks up the
 * textures and motions the model names, builds the document, prints the notes and writes. All
 * output files belong to one OutputFileSet, so a failed write discards them together.
 */
#include "gltfwriter/gltf_exporter.h"

#include <filesystem>
#include <string>
#include <vector>

#include "assets/folder_probe.h"
#include "assets/image_cache.h"
#include "common/ascii_case.h"
#include "common/output_file.h"
#include "gltfwriter/gltf_document.h"
#include "gltfwriter/gltf_scene.h"
#include "gltfwriter/gltf_texts.h"
#include "ogf/model_texts.h"

namespace gltfwriter {

// Works byte by byte: "a b" becomes "a%20b". A slash is encoded as well, so this suits a single
// file name and not a path. The unsigned char keeps c >> 4 within 0 to 15 for bytes above 127.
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

// Asks only for what the export can use: motion references if there is a skeleton to move, and
// textures of meshes that have triangles. A texture shared by two meshes is listed twice.
assets::Wanted export_wants(const ogf::Model& model) {
  assets::Wanted wanted;
  wanted.motion_references = has_skeleton(model);
  for (const ogf::Mesh& mesh : model.meshes)
    if (has_triangles(mesh)) wanted.textures.push_back(mesh.texture);
  return wanted;
}

// The skeleton comes first because motions need its bones, then the model's own motions, then the
// motion files in the order found. Notes are appended as each step runs, so they keep that order.
GltfDocument build_gltf_document(const ogf::Model& model, std::string_view generator, const assets::ModelAssets& found,
                                 ExportNotes& notes) {
  const auto unmatched = [&](const assets::MotionFile& file) {
    notes.push_back(SceneNote::of_motion(SceneNote::Kind::MOTION_FILE_UNMATCHED, {}, file.shown_name));
  };
  GltfScene scene(model, std::string(generator));
  if (scene.build_skeleton(notes)) {
    scene.add_model_motions(notes);
    for (const assets::MotionFile& file : found.motion_files) {
      // A file without motions was not usable; the note it may carry is passed on in its place.
      if (!file.motions) {
        if (file.note) notes.push_back(*file.note);
      } else if (!scene.add_motion_file(*file.motions, file.shown_name, file.named_as, notes)) {
        unmatched(file);
      }
    }
  } else {
    // Without a skeleton no motion can move anything.
    for (const assets::MotionFile& file : found.motion_files)
      if (file.named_by_caller) unmatched(file);
  }
  return scene.take_document(found.textures, notes);
}

namespace {

class GltfConversion : public ogf::Conversion {
 public:
  GltfConversion(const ogf::ConversionRequest& request, std::string_view generator, bool binary)
      : dest_path_(request.dest_path), generator_(generator), binary_(binary) {
    std::error_code error;
    const std::filesystem::path source = request.source_path != nullptr ? request.source_path : "";
    // A bare file name has no parent path, so "model.ogf" is looked up in the current folder,
    // while "a/model.ogf" gives "a". The overload with an error code does not throw.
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
  // The destination was opened before the model was known to be complete, so it has to be
  // discarded here.
  if (!complete) {
    files_.discard_all();
    return false;
  }
  if (!console.at_line_start()) console.put("\n");
  // What the model names is found first, then the document is built.
  assets::FolderProbe finder;
  assets::Wanted wanted = export_wants(model);
  for (const std::string& path : command_line_motions_)
    wanted.more_motion_files.push_back(assets::FolderProbe::file(path));
  assets::ImageCache images;
  const assets::ModelAssets found =
      assets::find_assets(model, assets::FolderProbe::folder(model_folder_), wanted, finder, images);
  ExportNotes notes;
  const GltfDocument document = build_gltf_document(model, generator_, found, notes);
  // Notes are printed before anything is written, so they appear even when the write then fails.
  for (const ExportNote& note : notes) gltf_text::note_line(console, note);
  if (write(document, console)) return true;
  console.put(ogf::TEXT_WRITE_FAILED);
  return false;
}

bool GltfConversion::write(const GltfDocument& document, common::BufferedWriter& console) {
  // dest_file_ is null if open() failed, and also after an earlier write(), which clears it.
  if (dest_file_ == nullptr) return false;
  std::vector<std::string> image_names;
  bool written;
  if (binary_) {
    written = document.write_glb(dest_file_);
  } else {
    // The buffer and the images beside the file, named after it.
    const std::filesystem::path dest(dest_path_);
    // For "out/model.gltf" with two images the names are model.bin, model_0.png and model_1.png,
    // all placed in "out".
    const std::string stem = dest.stem().string();
    const std::string bin_name = stem + ".bin";
    std::vector<std::string> image_uris;
    for (std::size_t i = 0; i < document.image_count(); ++i) {
      image_names.push_back(stem + "_" + std::to_string(i) + ".png");
      // Only the JSON gets the encoded form; the file on disk keeps the plain name, which a reader
      // obtains by decoding the URI.
      image_uris.push_back(percent_encoded(image_names.back()));
    }
    std::FILE* bin = files_.open((dest.parent_path() / bin_name).string().c_str());
    written = bin != nullptr && document.write_gltf(dest_file_, bin, percent_encoded(bin_name), image_uris);
    // Stops at the first image that cannot be opened or written, and is not entered when the JSON
    // or the buffer failed.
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
  // Putting the files in place can fail partway, so the user is told which existing files had
  // already been replaced.
  if (!files_.keep_all()) {
    for (const std::string& path : files_.replaced()) gltf_text::replaced_before_failure(console, path);
    return false;
  }
  // Reported only once all files are kept, so no line names an image that was then discarded.
  for (std::size_t i = 0; i < document.image_count(); ++i) {
    if (binary_)
      gltf_text::texture_embedded(console, document.image_texture_name(i));
    else
      gltf_text::texture_written(console, document.image_texture_name(i), image_names[i]);
  }
  return true;
}

}  // namespace

// Null means there is no destination or its ending is neither .glb nor .gltf. Case does not
// matter: "MODEL.GLB" gives the binary form.
std::unique_ptr<ogf::Conversion> make_gltf_conversion(const ogf::ConversionRequest& request,
                                                      std::string_view generator) {
  if (request.dest_path == nullptr) return nullptr;
  const std::string_view dest = request.dest_path;
  const bool binary = common::ends_with_ignoring_case(dest, ".glb");
  if (!binary && !common::ends_with_ignoring_case(dest, ".gltf")) return nullptr;
  return std::make_unique<GltfConversion>(request, generator, binary);
}

}  // namespace gltfwriter
