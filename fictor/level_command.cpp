#include "fictor/level_command.h"

#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/ascii_case.h"
#include "common/file_open.h"
#include "fictor/fictor_texts.h"
#include "level/cform.h"
#include "level/details.h"
#include "level/level_format.h"
#include "level/level_reader.h"
#include "level/level_texts.h"
#include "levelgltf/level_export.h"
#include "levelgltf/level_scene.h"

namespace fictor {

namespace {

constexpr const char* GENERATOR = "fictor level (X-Ray asset tools)";

// The file of this name in the folder, or one whose name differs only in
// the case of ASCII letters (a folder copied from Windows); none when
// there is neither.
std::optional<std::filesystem::path> find_in_folder(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  const std::filesystem::path exact = folder / name;
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (common::equal_ignoring_case(entry.path().filename().string(), name) && entry.is_regular_file(error))
      return entry.path();
  return std::nullopt;
}

enum class FileRead { ABSENT, READ, FAILED };

// The whole file, where it is there; said when it cannot be read.
FileRead read_file_bytes(const std::filesystem::path& folder, std::string_view name,
                         std::optional<std::vector<std::uint8_t>>* out, Console& console) {
  const std::optional<std::filesystem::path> path = find_in_folder(folder, name);
  if (!path) return FileRead::ABSENT;
  std::vector<std::uint8_t> bytes;
  if (const common::FileFailure why = common::read_whole_file(path->string().c_str(), &bytes)) {
    text::cannot_read(console.err, path->string(), why);
    return FileRead::FAILED;
  }
  *out = std::move(bytes);
  return FileRead::READ;
}

int convert_level(const std::filesystem::path& folder, const std::string& out, levelgltf::SceneFiles& files,
                  const Arguments& arguments, Console& console) {
  level::LevelFiles level_files;
  std::optional<std::vector<std::uint8_t>> cform_bytes, details_bytes;
  const bool cform = arguments.has_flag("--cform");
  const bool details = arguments.has_flag("--details");
  for (auto [name, bytes] : {std::pair{level::LEVEL_FILE, &level_files.level},
                             std::pair{level::GEOM_FILE, &level_files.geom}})
    if (read_file_bytes(folder, name, bytes, console) == FileRead::FAILED) return EXIT_NOT_WRITTEN;
  if (cform && read_file_bytes(folder, level::CFORM_FILE, &cform_bytes, console) == FileRead::FAILED)
    return EXIT_NOT_WRITTEN;
  if (details && read_file_bytes(folder, level::DETAILS_FILE, &details_bytes, console) == FileRead::FAILED)
    return EXIT_NOT_WRITTEN;

  // level.geomx once `level` is parsed and let go: it is checked and let
  // go in turn, and the three are never held at once.
  level::LevelRead read = level::read_level_without_fast_paths(std::move(level_files));
  if (read.level) {
    std::optional<std::vector<std::uint8_t>> geomx;
    if (read_file_bytes(folder, level::GEOMX_FILE, &geomx, console) == FileRead::FAILED) return EXIT_NOT_WRITTEN;
    level::check_fast_paths(*read.level, std::move(geomx), read.diagnostics);
  }
  std::vector<level::Diagnostic>& diagnostics = read.diagnostics;
  std::optional<level::CollisionForm> collision;
  if (cform) {
    const level::Reporter reporter(diagnostics, level::CFORM_FILE);
    if (cform_bytes)
      collision = level::read_collision_form(*cform_bytes, reporter);
    else
      reporter.report(level::Fault::FILE_MISSING);
  }
  std::optional<level::Details> detail_set;
  if (details && details_bytes) detail_set = level::read_details(*details_bytes, level::Reporter(diagnostics, level::DETAILS_FILE));

  std::optional<levelgltf::SceneDocument> document;
  if (read.level) {
    levelgltf::SceneOptions options;
    options.lods = arguments.has_flag("--lods");
    options.collision = collision ? &*collision : nullptr;
    options.details = detail_set ? &*detail_set : nullptr;
    document = levelgltf::build_level_scene(*read.level, options, diagnostics, GENERATOR);
  }
  for (const level::Diagnostic& d : diagnostics)
    text::level_diagnostic(console.err, !level::is_error(d), (folder / d.file).string(), level::text::message(d));
  if (details && !details_bytes) text::level_no_details(console.err, folder.string());

  const bool errors = level::has_errors(diagnostics);
  if (!document || (errors && !arguments.has_flag("--keep-going"))) {
    files.discard();
    console.err.put(text::LEVEL_NOT_WRITTEN);
    return EXIT_NOT_WRITTEN;
  }
  if (!files.write(*document)) {
    for (const std::string& path : files.replaced()) text::level_replaced_before_failure(console.err, path);
    text::write_failed(console.err, files.failed_destination(), files.failure());
    return EXIT_NOT_WRITTEN;
  }
  text::wrote_level(console.out, out, document->node_count(), document->mesh_count(), document->material_count());
  if (errors) {
    console.err.put(text::LEVEL_WRITTEN_WITH_ERRORS);
    return EXIT_NOT_WRITTEN;
  }
  return EXIT_DONE;
}

}  // namespace

int run_level(const Arguments& arguments, Console& console) {
  const std::filesystem::path folder = arguments.positional[0];
  const std::string& out = arguments.positional[1];
  if (!levelgltf::is_gltf_destination(out)) {
    text::usage_error(console.err, arguments.where, text::LEVEL_OUT_NOT_GLTF, out);
    return EXIT_USAGE;
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    text::level_not_a_folder(console.err, folder.string());
    return EXIT_NOT_WRITTEN;
  }
#if defined(__GLIBC__)
  // A level's files and its JSON are large blocks, read, let go and made in
  // turn; glibc hands such blocks back to the system at once and takes
  // fresh ones, whose every page the kernel clears again (a sixth of the
  // run on a large map). Kept in the heap, they are used again.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  // The destination first: one that cannot be written is refused before
  // the level is read.
  levelgltf::SceneFiles files;
  if (!files.open(out)) {
    text::cannot_create(console.err, files.failed_destination(), files.failure());
    return EXIT_NOT_WRITTEN;
  }
  try {
    return convert_level(folder, out, files, arguments, console);
  } catch (const std::bad_alloc&) {
    files.discard();
    console.err.put(text::OUT_OF_MEMORY);
    return EXIT_NOT_WRITTEN;
  }
}

}  // namespace fictor
