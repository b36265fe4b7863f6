/*
 * Turns a model's motion references and then the command line's paths into files on disk, and
 * hands each one that parses as a motion file to the caller's visitor. References are first
 * resolved by the finder; both routes end in read_file, which drops repeats, reports failures on
 * the console and calls the visitor. The set of paths already seen belongs to the object, so a
 * second visit() on it skips the files of the first.
 */
#include "gltfwriter/motion_sources.h"

#include <optional>
#include <string_view>

#include "common/file_open.h"
#include "gltfwriter/gltf_texts.h"

namespace gltfwriter {

void MotionSources::read_file(const std::filesystem::path& path, const std::string& shown_name,
                              const std::string& named_as, const MotionFileVisitor& visit,
                              common::BufferedWriter& console) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  // The path is recorded before the file is opened, so a file that fails is reported once, however
  // often it is named. The canonical form makes a.omf and x/../a.omf one entry; if it cannot be
  // had, the path as given is the key.
  if (!files_read_.insert((error ? path : canonical).string()).second) return;
  std::FILE* file = nullptr;
  std::uint64_t size = 0;
  const common::RegularFileOpen opened = common::open_regular_file(path.string().c_str(), &file, &size);
  if (opened == common::RegularFileOpen::CANNOT_OPEN) {
    gltf_text::motion_file_not_found(console, shown_name);
    return;
  }
  ogf::Model motion_file;
  bool read = opened == common::RegularFileOpen::OPENED;
  if (read) {
    bool read_failed = false;
    bool has_motions = false;
    read = ogf::starts_like_motion_file(file, &read_failed) &&
           ogf::read_motion_file(file, size, &motion_file, &has_motions) == ogf::MotionFileRead::OK &&
           has_motions && motion_file.motion_params.has_value();
    std::fclose(file);
  }
  if (!read) {
    gltf_text::motion_file_unreadable(console, shown_name);
    return;
  }
  visit(motion_file, shown_name, named_as);
}

void MotionSources::visit(const ogf::Model& model, const MotionFileVisitor& visit, common::BufferedWriter& console) {
  // The list (0x13) is used where both kinds of reference are present.
  const ogf::MotionRefs* refs = model.motion_refs_list      ? &*model.motion_refs_list
                                : model.motion_refs_counted ? &*model.motion_refs_counted
                                                            : nullptr;
  if (refs != nullptr) {
    for (const std::string& name : refs->names) {
      std::string_view relative = name;
      // For a\b\* the folder looked up is a\b; further down only the star is cut, so the separator
      // stays and walk.omf is named a\b\walk.
      if (relative.size() >= 2 && relative.back() == '*' &&
          (relative[relative.size() - 2] == '\\' || relative[relative.size() - 2] == '/')) {
        const std::string_view folder_name = relative.substr(0, relative.size() - 2);
        const std::optional<std::filesystem::path> folder = finder_.find_folder(model_folder_, folder_name);
        if (!folder) {
          gltf_text::motion_file_not_found(console, name);
          continue;
        }
        for (const std::filesystem::path& file : finder_.files_with_extension(*folder, ".omf"))
          read_file(file, file.filename().string(), std::string(relative.substr(0, relative.size() - 1)) + file.stem().string(),
                    visit, console);
        continue;
      }
      const std::optional<std::filesystem::path> file = finder_.find_file(model_folder_, name + ".omf");
      if (!file) {
        gltf_text::motion_file_not_found(console, name);
        continue;
      }
      read_file(*file, file->filename().string(), name, visit, console);
    }
  }
  // A file already reached through a reference is skipped here, so it keeps the name the model
  // gave it.
  for (const std::string& path : command_line_files_) read_file(path, path, path, visit, console);
}

}  // namespace gltfwriter
