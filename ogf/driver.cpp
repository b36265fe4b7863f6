#include "ogf/driver.h"

#include <cstdio>
#include <cstdint>
#include <optional>

#include "common/ascii_case.h"
#include "common/file_open.h"
#include "ogf/chunk_readers.h"
#include "ogf/model_printer.h"

namespace ogf {

namespace {

constexpr long VERSION_OFFSET = 8;
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

enum class WalkEnd { DONE, UNKNOWN_VERSION, READ_FAILED };

enum class SourceKind { MODEL, MOTION_FILE, READ_FAILED };

SourceKind detect_source_kind(const ByteSource& source) {
  bool read_failed = false;
  const bool motion_file = starts_like_motion_file(source, &read_failed);
  if (read_failed) return SourceKind::READ_FAILED;
  return motion_file ? SourceKind::MOTION_FILE : SourceKind::MODEL;
}

// The format version and model type at the start of a model file; a source
// too short to hold them shows zero for the missing bytes.
struct VersionAndType {
  std::uint8_t version = 0;
  std::uint8_t model_type = 0;
  bool whole = false;
  bool read_failed = false;
};

VersionAndType read_version_and_type(const ByteSource& source) {
  VersionAndType out;
  std::uint8_t bytes[2] = {0, 0};
  const std::optional<std::size_t> got = source.read(VERSION_OFFSET, bytes);
  if (!got) {
    out.read_failed = true;
    return out;
  }
  out.version = bytes[0];
  out.model_type = bytes[1];
  out.whole = *got == 2;
  return out;
}

// The reader of a model's format version, or none.
struct ModelFormat {
  ChunkReader reader;
  std::uint32_t children_id;
  SourceFormat format;
};
std::optional<ModelFormat> model_format(const VersionAndType& vt) {
  if (vt.whole && vt.version == 4) return ModelFormat{read_chunk_v4, OGF_CHILDREN, SourceFormat::MODEL_V4};
  if (vt.whole && vt.version == 3) return ModelFormat{read_chunk_v3, OGF3_CHILDREN, SourceFormat::MODEL_V3};
  return std::nullopt;
}

// Prints the version line and walks the model, printing its records in the
// mode given and handing them to listener (which may be null).
WalkEnd walk_model(const ByteSource& source, PrintMode mode, RecordListener* listener,
                   common::BufferedWriter& console) {
  const VersionAndType vt = read_version_and_type(source);
  if (vt.read_failed) return WalkEnd::READ_FAILED;
  model_text::version_line(console, vt.version, vt.model_type);
  const std::optional<ModelFormat> format = model_format(vt);
  if (!format) {
    console.put(TEXT_UNKNOWN_TYPE);
    return WalkEnd::UNKNOWN_VERSION;
  }
  ModelPrinter printer(console, mode, format->format);
  ListenerFan listeners;
  listeners.add(&printer);
  listeners.add(listener);
  DecoderState state;
  const WalkResult walk = walk_chunks(source, format->children_id, format->reader, state, listeners);
  // A walk cut by an I/O error has no meaningful full size.
  if (walk.read_failed) return WalkEnd::READ_FAILED;
  if (mode == PrintMode::DUMP) model_text::full_size_line(console, walk.full_size);
  return WalkEnd::DONE;
}

// A motion file's dump: its parameters are read first, wherever they lie,
// since they give the number of bones that its motions have tracks for.
WalkEnd walk_motion_file(const ByteSource& source, common::BufferedWriter& console) {
  console.put(TEXT_MOTION_FILE);
  bool read_failed = false;
  const std::optional<MotionFileParams> read_before = read_motion_file_params(source, &read_failed);
  if (read_failed) return WalkEnd::READ_FAILED;
  DecoderState state;
  if (read_before) {
    state.motion_file = &*read_before;
    state.bone_count = read_before->params.bone_count();
  }
  ModelPrinter printer(console, PrintMode::DUMP, SourceFormat::MOTION_FILE);
  const WalkResult walk = walk_chunks(source, std::nullopt, read_chunk_motion_file, state, printer);
  if (walk.read_failed) return WalkEnd::READ_FAILED;
  model_text::full_size_line(console, walk.full_size);
  return WalkEnd::DONE;
}

int convert(const ByteSource& source, Conversion& conversion, common::BufferedWriter& console) {
  if (!conversion.open()) {
    console.put(TEXT_CANNOT_WRITE);
    console.flush();
    return EXIT_FAILED;
  }
  Model model;
  ModelBuilder builder(model);
  RecordListener* streamed = conversion.streamed();
  const WalkEnd end =
      walk_model(source, PrintMode::CONVERSION, streamed != nullptr ? streamed : &builder, console);
  if (end == WalkEnd::READ_FAILED) console.put(TEXT_READ_FAILED);
  const bool written = conversion.finish(model, end == WalkEnd::DONE, console);
  console.flush();
  return written && end == WalkEnd::DONE ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

const ConversionKind* find_conversion_kind(std::span<const ConversionKind> kinds, std::string_view dest_path) {
  for (const ConversionKind& kind : kinds)
    if (!kind.extension.empty() && common::ends_with_ignoring_case(dest_path, kind.extension)) return &kind;
  for (const ConversionKind& kind : kinds)
    if (kind.extension.empty()) return &kind;
  return nullptr;
}

bool read_model(const ByteSource& source, Model* model) {
  const VersionAndType vt = read_version_and_type(source);
  const std::optional<ModelFormat> format = model_format(vt);
  if (vt.read_failed || !format) return false;
  ModelBuilder builder(*model);
  DecoderState state;
  return !walk_chunks(source, format->children_id, format->reader, state, builder).read_failed;
}

bool read_model(std::FILE* source, std::uint64_t source_size, Model* model) {
  return read_model(ByteSource(source, source_size), model);
}

ModelReading read_model_for_conversion(const ByteSource& source, Model* model, std::vector<Damage>* damage) {
  const SourceKind kind = detect_source_kind(source);
  if (kind == SourceKind::READ_FAILED) return ModelReading::READ_FAILED;
  if (kind == SourceKind::MOTION_FILE) return ModelReading::MOTION_FILE;
  const VersionAndType vt = read_version_and_type(source);
  if (vt.read_failed) return ModelReading::READ_FAILED;
  const std::optional<ModelFormat> format = model_format(vt);
  if (!format) return ModelReading::UNKNOWN_VERSION;
  // The printer decides what is damage; the rest of what it prints is not
  // wanted here.
  common::BufferedWriter discarded(static_cast<std::FILE*>(nullptr));
  ModelPrinter printer(discarded, PrintMode::CONVERSION, format->format, damage);
  ModelBuilder builder(*model);
  ListenerFan listeners;
  listeners.add(&printer);
  listeners.add(&builder);
  DecoderState state;
  const WalkResult walk = walk_chunks(source, format->children_id, format->reader, state, listeners);
  return walk.read_failed ? ModelReading::READ_FAILED : ModelReading::MODEL;
}

ModelReading read_model_for_conversion(std::FILE* source, std::uint64_t source_size, Model* model,
                                       common::BufferedWriter& damage) {
  std::vector<Damage> found;
  const ModelReading reading = read_model_for_conversion(ByteSource(source, source_size), model, &found);
  for (const Damage& each : found) model_text::damage_line(damage, each);
  return reading;
}

int run_model_tool_on_source(std::FILE* file, std::uint64_t source_size, const ModelToolRun& run,
                             const ModelTool& tool, common::BufferedWriter& console) {
  // The source is read as the walk goes: a dump or a streaming conversion
  // holds one chunk's payload at a time.
  const ByteSource source(file, source_size);
  if (run.dest_path == nullptr) console.put(tool.texts.output_to_screen);
  const SourceKind kind = detect_source_kind(source);
  if (kind == SourceKind::READ_FAILED) {
    console.put(TEXT_READ_FAILED);
    console.flush();
    return EXIT_FAILED;
  }
  if (run.dest_path == nullptr) {
    const WalkEnd end = kind == SourceKind::MOTION_FILE
                            ? walk_motion_file(source, console)
                            : walk_model(source, PrintMode::DUMP, nullptr, console);
    if (end == WalkEnd::READ_FAILED) console.put(TEXT_READ_FAILED);
    console.flush();
    return end == WalkEnd::DONE ? EXIT_OK : EXIT_FAILED;
  }
  // A motion file holds no geometry: refused before the destination is
  // created.
  if (kind == SourceKind::MOTION_FILE) {
    console.put(TEXT_MOTION_FILE_NOT_CONVERTED);
    console.flush();
    return EXIT_FAILED;
  }
  const ConversionKind* conversion_kind = find_conversion_kind(tool.conversions, run.dest_path);
  std::unique_ptr<Conversion> conversion;
  if (conversion_kind != nullptr)
    conversion = conversion_kind->make(ConversionRequest{run.source_path, run.dest_path, run.extra_arguments});
  if (conversion == nullptr) {
    console.put(TEXT_CANNOT_WRITE);
    console.flush();
    return EXIT_FAILED;
  }
  return convert(source, *conversion, console);
}

int run_model_tool(int argc, char** argv, const ModelTool& tool, common::BufferedWriter& console) {
  if (argc < 2) {
    console.put(tool.texts.banner);
    console.put(tool.texts.usage);
    console.flush();
    return EXIT_FAILED;
  }
  std::uint64_t source_size = 0;
  std::FILE* source = common::open_regular_file(argv[1], &source_size);
  if (source == nullptr) {
    console.put(tool.texts.cannot_read);
    console.flush();
    return EXIT_FAILED;
  }
  ModelToolRun run{.source_path = argv[1], .dest_path = argc > 2 ? argv[2] : nullptr};
  if (argc > 3) run.extra_arguments = std::span<const char* const>(argv + 3, static_cast<std::size_t>(argc - 3));
  const int status = run_model_tool_on_source(source, source_size, run, tool, console);
  std::fclose(source);
  return status;
}

int run_model_tool(int argc, char** argv, const ModelTool& tool) {
  // Kept as designed: stdout keeps the C runtime's text mode, so on Windows
  // every "\n" reaches the console, or a redirected file, as "\r\n".
  common::BufferedWriter console(stdout, 1 << 20);
  return run_model_tool(argc, argv, tool, console);
}

}  // namespace ogf
