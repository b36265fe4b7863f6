#include "ogf/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdint>

#include "common/output_file.h"
#include "ogf/chunk_decoders.h"
#include "ogf/chunk_walker.h"
#include "ogf/motion_file.h"
#include "platform/file_open.h"

namespace ogf {

namespace {

constexpr long VERSION_OFFSET = 8;
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

// The source must be a regular file: the walker seeks in it, and its size
// bounds every payload that is read.
std::FILE* open_source(const char* path, std::uint64_t* size) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return file;
}

enum class WalkEnd { DONE, UNKNOWN_VERSION, READ_FAILED };

// Hands the geometry records to the tool's writer.
class WriterSink : public ModelSink {
 public:
  explicit WriterSink(ModelWriter& writer) : writer_(writer) {}
  void on_texture(const TextureName& texture) override { writer_.write_texture(texture.name); }
  void on_vertices(const VertexBlock& block) override { writer_.write_vertices(block); }
  void on_indices(const IndexBlock& block) override { writer_.write_indices(block.indices); }

 private:
  ModelWriter& writer_;
};

enum class SourceKind { MODEL, MOTION_FILE, READ_FAILED };

SourceKind detect_source_kind(std::FILE* source) {
  bool read_failed = false;
  const bool motion_file = starts_like_motion_file(source, &read_failed);
  if (read_failed) return SourceKind::READ_FAILED;
  return motion_file ? SourceKind::MOTION_FILE : SourceKind::MODEL;
}

// Prints the version line and walks the source.
WalkEnd detect_and_walk(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size) {
  // A source too short to hold them shows zero for the missing bytes.
  std::uint8_t version_and_type[2] = {0, 0};
  if (std::fseek(source, VERSION_OFFSET, SEEK_SET) != 0) return WalkEnd::READ_FAILED;
  std::size_t got = std::fread(version_and_type, 1, 2, source);
  if (std::ferror(source)) return WalkEnd::READ_FAILED;
  model_text::version_line(ctx.console, version_and_type[0], version_and_type[1]);

  ChunkDecoder decoder = nullptr;
  std::uint32_t children_id = 0;
  if (got == 2 && version_and_type[0] == 4) {
    decoder = decode_chunk_v4;
    children_id = OGF_CHILDREN;
  } else if (got == 2 && version_and_type[0] == 3) {
    decoder = decode_chunk_v3;
    children_id = OGF3_CHILDREN;
  } else {
    ctx.console.put(TEXT_UNKNOWN_TYPE);
    return WalkEnd::UNKNOWN_VERSION;
  }
  WalkResult walk = walk_chunks(ctx, source, source_size, children_id, decoder);
  // A walk cut by an I/O error has no meaningful full size.
  if (walk.read_failed) return WalkEnd::READ_FAILED;
  if (!ctx.state.conversion_mode) model_text::full_size_line(ctx.console, walk.full_size);
  return WalkEnd::DONE;
}

// A motion file's dump: its parameters are read first, wherever they lie,
// since they give the number of bones that its motions have tracks for.
WalkEnd walk_motion_file(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size) {
  ctx.console.put(TEXT_MOTION_FILE);
  MotionFileParams read_before;
  if (std::optional<ChunkSource> chunk = find_top_level_chunk(source, source_size, OGF_S_SMPARAMS)) {
    read_before.params = read_motion_params(*chunk);
    if (chunk->read_failed()) return WalkEnd::READ_FAILED;
    read_before.payload_offset = chunk->payload_offset();
    ctx.motion_file = &read_before;
    ctx.state.bone_count = read_before.params.bone_count();
  }
  WalkResult walk = walk_chunks(ctx, source, source_size, std::nullopt, decode_chunk_motion_file);
  ctx.motion_file = nullptr;
  if (walk.read_failed) return WalkEnd::READ_FAILED;
  model_text::full_size_line(ctx.console, walk.full_size);
  return WalkEnd::DONE;
}

}  // namespace

namespace {

// Conversion through the tool's own writer, straight to the destination.
int convert_with_writer(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size, const char* dest_path,
                        const ModelWriterFactory& make_writer) {
  common::BufferedWriter& console = ctx.console;
  common::OutputFile dest;
  if (!dest.open(dest_path)) {
    console.put(TEXT_CANNOT_WRITE);
    console.flush();
    return EXIT_FAILED;
  }
  WalkEnd end = WalkEnd::DONE;
  bool write_failed = false;
  const char* failed_file = nullptr;
  {
    common::BufferedWriter dest_writer(dest.stream());
    std::unique_ptr<ModelWriter> writer = make_writer(dest_writer);
    WriterSink sink(*writer);
    ctx.sink = &sink;
    writer->write_prologue();
    end = detect_and_walk(ctx, source, source_size);
    ctx.sink = nullptr;
    failed_file = writer->failed_file();
    // A destination that could not be written whole is a failure, not a
    // conversion.
    if (!dest_writer.flush()) write_failed = true;
  }
  // Each failure is named once; a failed run replaces nothing.
  if (end == WalkEnd::READ_FAILED) console.put(TEXT_READ_FAILED);
  if (failed_file != nullptr) model_text::temp_file_failed(console, failed_file);
  const bool failed = end != WalkEnd::DONE || failed_file != nullptr || write_failed;
  if (failed) {
    dest.discard();
  } else if (!dest.keep()) {
    write_failed = true;
  }
  if (write_failed) console.put(TEXT_WRITE_FAILED);
  console.flush();
  return failed || write_failed ? EXIT_FAILED : EXIT_OK;
}

// Conversion through an export that takes the whole model: nothing it
// creates remains unless the whole run succeeds.
int convert_with_exporter(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size, ModelExporter& exporter) {
  common::BufferedWriter& console = ctx.console;
  if (!exporter.open_destination()) {
    console.put(TEXT_CANNOT_WRITE);
    console.flush();
    return EXIT_FAILED;
  }
  ctx.sink = &exporter;
  const WalkEnd end = detect_and_walk(ctx, source, source_size);
  ctx.sink = nullptr;
  bool written = false;
  if (end == WalkEnd::DONE) {
    written = exporter.finish(console);
    if (!written) console.put(TEXT_WRITE_FAILED);
  } else {
    exporter.discard();
    if (end == WalkEnd::READ_FAILED) console.put(TEXT_READ_FAILED);
  }
  console.flush();
  return written ? EXIT_OK : EXIT_FAILED;
}

}  // namespace

int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const ModelToolRun& run,
                             const ModelTool& tool, common::BufferedWriter& console) {
  DecoderState state;
  ReaderContext ctx{state, console};
  if (run.dest_path == nullptr) console.put(tool.texts.output_to_screen);
  const SourceKind kind = detect_source_kind(source);
  if (kind == SourceKind::READ_FAILED) {
    console.put(TEXT_READ_FAILED);
    console.flush();
    return EXIT_FAILED;
  }
  if (run.dest_path == nullptr) {
    WalkEnd end = kind == SourceKind::MOTION_FILE ? walk_motion_file(ctx, source, source_size)
                                                  : detect_and_walk(ctx, source, source_size);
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
  state.conversion_mode = true;
  if (tool.make_exporter) {
    const ExportRequest request{run.source_path, run.dest_path, run.motion_files};
    if (std::unique_ptr<ModelExporter> exporter = tool.make_exporter(request))
      return convert_with_exporter(ctx, source, source_size, *exporter);
  }
  return convert_with_writer(ctx, source, source_size, run.dest_path, tool.make_writer);
}

int run_model_tool_on_source(std::FILE* source, std::uint64_t source_size, const char* dest_path,
                             const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                             common::BufferedWriter& console) {
  return run_model_tool_on_source(source, source_size, ModelToolRun{.dest_path = dest_path},
                                  ModelTool{texts, make_writer, {}}, console);
}

int run_model_tool(int argc, char** argv, const ModelTool& tool, common::BufferedWriter& console) {
  if (argc < 2) {
    console.put(tool.texts.banner);
    console.put(tool.texts.usage);
    console.flush();
    return EXIT_FAILED;
  }
  std::uint64_t source_size = 0;
  std::FILE* source = open_source(argv[1], &source_size);
  if (source == nullptr) {
    console.put(tool.texts.cannot_read);
    console.flush();
    return EXIT_FAILED;
  }
  ModelToolRun run{.source_path = argv[1], .dest_path = argc > 2 ? argv[2] : nullptr};
  if (argc > 3) run.motion_files = std::span<const char* const>(argv + 3, static_cast<std::size_t>(argc - 3));
  int status = run_model_tool_on_source(source, source_size, run, tool, console);
  std::fclose(source);
  return status;
}

int run_model_tool(int argc, char** argv, const ModelToolTexts& texts, const ModelWriterFactory& make_writer,
                   common::BufferedWriter& console) {
  return run_model_tool(argc, argv, ModelTool{texts, make_writer, {}}, console);
}

int run_model_tool(int argc, char** argv, const ModelTool& tool) {
  // Kept as designed: stdout keeps the C runtime's text mode, so on Windows
  // every "\n" reaches the console, or a redirected file, as "\r\n".
  common::BufferedWriter console(stdout, 1 << 20);
  return run_model_tool(argc, argv, tool, console);
}

}  // namespace ogf
