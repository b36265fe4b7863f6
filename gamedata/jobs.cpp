/*
 * Runs one conversion job at a time and says what came of it: run_job returns a failure found
 * while planning, converts a model through run_model, or makes a list of images. Images, whether a
 * job's own or those a .gltf names, go through ImageOutputs::ensure, which calls make_image at
 * most once for each key, while a .glb is written without them. Jobs on several threads share the
 * claims, image states and image cache in RunContext; the first two guard themselves with a mutex.
 * Each file that reaches its place gets its facts taken afterwards, and its record goes into the
 * JobResult beside the failures.
 */
#include "gamedata/jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>

#include "assets/model_assets.h"
#include "bumpmap/bump_pair.h"
#include "common/ascii_case.h"
#include "common/file_open.h"
#include "common/output_file.h"
#include "gltfwriter/gltf_exporter.h"
#include "gltfwriter/gltf_texts.h"
#include "imagecodec/formats.h"
#include "imagecodec/refusal.h"
#include "ogf/driver.h"
#include "ogf/model_texts.h"

namespace gamedata {

namespace {

using text::Failure;

// Drops the extension whatever its case, so "a/B.DDS" with ".dds" gives "a/B"; a path that does
// not end in it comes back unchanged.
std::string without_extension(std::string_view path, std::string_view extension) {
  if (common::ends_with_ignoring_case(path, extension)) path.remove_suffix(extension.size());
  return std::string(path);
}

std::string_view name_of(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

// The parts are views into `relative`, so the string behind it must outlive them. "a/b" gives "a"
// and "b", an empty path gives no parts, and a slash at the end adds no empty part.
std::vector<std::string_view> components_of(std::string_view relative) {
  std::vector<std::string_view> parts;
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    parts.push_back(relative.substr(0, slash));
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return parts;
}

// The folders above a file of OUT, made where they are missing; why not
// when they cannot be.
common::FileFailure make_folder_for(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has no parent, so there is nothing to make.
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Another job may have made it in the meantime.
  std::error_code ignored;
  // An error counts only if the folder is still not there afterwards.
  if (!error || std::filesystem::is_directory(folder, ignored)) return {};
  return common::FileFailure::system(error);
}

// Why a file of OUT was not written; none when it was.
common::FileFailure write_whole_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (const common::FileFailure failure = make_folder_for(path)) return failure;
  common::OutputFile file;
  if (!file.open(path.string().c_str())) return file.failure();
  // An empty vector skips fwrite, since its data pointer may be null, and still leaves an empty
  // file in place.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    file.discard();
    // The stream can come up short without the OutputFile holding a reason of its own; system(0)
    // then stands for a failure with no error number.
    return file.failure() ? file.failure() : common::FileFailure::system(0);
  }
  if (file.keep()) return {};
  return file.failure() ? file.failure() : common::FileFailure::system(0);
}

// These are the facts the index holds, not a fresh look at the disk, so the record tells of the
// file as it was listed. A path the index lacks gives default facts.
FileFacts facts_in(const GameIndex& game, const std::string& path) {
  const IndexEntry* entry = game.exact(path);
  return entry != nullptr ? entry->facts : FileFacts{};
}

std::string_view suffix_of(OutputKind kind) {
  switch (kind) {
    case OutputKind::BUMP_NORMAL: return "_normal.png";
    case OutputKind::BUMP_GLOSS: return "_gloss.png";
    case OutputKind::BUMP_HEIGHT: return "_height.png";
    case OutputKind::BUMP_SPECULAR: return "_specular.png";
    case OutputKind::TEXTURE: return ".png";
    // A model's output name is complete in its job, so nothing is added here.
    case OutputKind::MODEL: return "";
  }
  return "";
}

// Makes one image output: decodes its source (through the cache) and
// writes the file.
bool make_image(const ImageSpec& spec, RunContext& run, JobResult& result) {
  // Reports against the source path, whatever the output was to be called, and returns false so
  // that a caller can leave with it in one statement.
  const auto fail = [&](Failure failure, std::string detail, common::FileFailure file = {}) {
    result.failures.push_back({spec.source, failure, std::move(detail), file});
    return false;
  };
  // The name is claimed before anything is decoded: a clash costs no decoding and cannot overwrite
  // the file of the output that holds the name.
  const std::string holder = run.claims.claim(spec.key);
  if (!holder.empty()) return fail(Failure::NAME_CLASH, holder);
  OutputRecord record;
  record.kind = spec.kind;
  record.source = spec.source;
  record.correction = spec.correction;
  record.read.emplace_back(spec.source, facts_in(run.game, spec.source));
  GameFolderReader reader(run.game);
  const assets::Location source = reader.location(spec.source);
  std::vector<std::uint8_t> grey;
  // Points at the PNG to write, which lies in `grey` or in the image held by `texture` or `pair`.
  // Those three are declared out here so that they live until the file is written.
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::shared_ptr<const assets::TextureImage> texture;
  std::shared_ptr<const assets::BumpPairImages> pair;
  if (spec.kind == OutputKind::TEXTURE) {
    texture = run.cache.texture(reader, source);
    // A file that could not be read is told apart from one that was read but refused; only the
    // latter has a refusal text, or NO_COLOUR when the decoder gave no refusal.
    if (texture->file) return fail(Failure::UNREADABLE, {}, texture->file);
    if (!texture->encoded)
      return fail(Failure::UNDECODABLE, texture->refusal != imagecodec::ReadError::NONE
                                            ? std::string(imagecodec::refusal_text(texture->refusal))
                                            : std::string(text::NO_COLOUR));
    bytes = &texture->png;
  } else {
    if (!spec.correction.empty()) record.read.emplace_back(spec.correction, facts_in(run.game, spec.correction));
    // Kept whether or not the pair has a correction, so that the record also holds the answer that
    // there was none.
    record.lookups.push_back(correction_lookup_of(run.game, spec.source));
    const assets::Location correction = reader.location(spec.correction);
    pair = run.cache.bump_pair(reader, source, spec.correction.empty() ? nullptr : &correction);
    switch (pair->decode.error) {
      case bumpmap::DecodeError::NONE: break;
      case bumpmap::DecodeError::BUMP_UNREADABLE:
        if (pair->decode.file) return fail(Failure::UNREADABLE, {}, pair->decode.file);
        return fail(Failure::UNDECODABLE, imagecodec::refusal_text(pair->decode.read_error));
      case bumpmap::DecodeError::CORRECTION_UNREADABLE:
        // The report's path is the _bump, so the detail has to name the correction.
        if (pair->decode.file) return fail(Failure::CORRECTION_UNREADABLE, spec.correction, pair->decode.file);
        return fail(Failure::CORRECTION_UNDECODABLE,
                    spec.correction + ": " + imagecodec::refusal_text(pair->decode.read_error));
      case bumpmap::DecodeError::UNSUPPORTED_FORMAT: return fail(Failure::UNDECODABLE, std::string(text::NO_COLOUR));
    }
    if (!pair->encoded) return fail(Failure::UNDECODABLE, std::string(text::NOT_ENCODABLE));
    switch (spec.kind) {
      case OutputKind::BUMP_NORMAL: bytes = &pair->normal_png; break;
      case OutputKind::BUMP_SPECULAR: bytes = &pair->specular_png; break;
      // Only gloss and height come here. The pair holds them as plain levels rather than PNG
      // bytes, so they are encoded now, as 8-bit luminance.
      default: {
        const imagecodec::ImageLevel& level = spec.kind == OutputKind::BUMP_GLOSS ? pair->gloss : pair->height;
        if (imagecodec::encode_png(level, D3DFMT_L8, grey) != imagecodec::WriteError::NONE)
          return fail(Failure::UNDECODABLE, std::string(text::NOT_ENCODABLE));
        bytes = &grey;
      }
    }
    // What the decoding says belongs to the pair: it is kept once, with
    // its normal map.
    if (spec.kind == OutputKind::BUMP_NORMAL) {
      if (!pair->corrected)
        record.warnings.push_back(common::text_of([&](common::BufferedWriter& out) {
          text::no_correction(out, bumpmap::correction_path_of(std::string(name_of(spec.source))));
        }));
      if (pair->zero_normals > 0)
        record.warnings.push_back(
            common::text_of([&](common::BufferedWriter& out) { text::zero_normals(out, pair->zero_normals); }));
    }
  }
  const std::filesystem::path path = run.out / spec.key;
  if (const common::FileFailure failure = write_whole_file(path, *bytes))
    return fail(Failure::CANNOT_WRITE, spec.key, failure);
  // Taken after the file is in place, so that size and time are those of the finished output.
  record.files.emplace_back(spec.key, facts_now(path).value_or(FileFacts{}));
  result.written.emplace_back(spec.key, std::move(record));
  return true;
}

JobResult run_model(const Job& job, RunContext& run) {
  JobResult result;
  // Returns a copy of `result` as it stands, so images already written for this model keep their
  // records even when the model itself fails.
  const auto fail = [&](Failure failure, std::string detail = {}, common::FileFailure file = {}) {
    result.failures.push_back({job.source, failure, std::move(detail), file});
    return result;
  };
  const IndexEntry* entry = run.game.exact(job.source);
  if (entry == nullptr) return fail(Failure::UNREADABLE, {}, common::FileFailure::system(ENOENT));
  if (entry->kind == EntryKind::DANGLING_LINK) return fail(Failure::DANGLING_LINK);
  if (entry->kind != EntryKind::FILE) return fail(Failure::NOT_A_REGULAR_FILE);

  // The model is read whole, as the finder reads every file, and then
  // from memory.
  Lookups lookups;
  // The finder notes in `lookups` what it is asked and what it reads; the record is filled from
  // there at the end, so every search for this model has to go through this finder.
  IndexFinder finder(run.game, run.descriptions, lookups);
  ogf::Model model;
  std::vector<ogf::Damage> damage;
  {
    // Held in a block of its own so that the file's bytes are freed before the assets are looked
    // up.
    common::FileContents source = finder.read(finder.location(job.source));
    if (source.failure) return fail(Failure::UNREADABLE, {}, source.failure);
    if (source.bytes.empty()) return fail(Failure::UNREADABLE, {}, common::FileFailure::of(common::FileFailure::Kind::EMPTY));
    switch (ogf::read_model_for_conversion(ogf::ByteSource(source.bytes), &model, &damage)) {
      case ogf::ModelReading::MODEL: break;
      case ogf::ModelReading::MOTION_FILE: return fail(Failure::MOTION_FILE);
      case ogf::ModelReading::UNKNOWN_VERSION: return fail(Failure::UNKNOWN_VERSION);
      case ogf::ModelReading::READ_FAILED: return fail(Failure::UNREADABLE, {}, common::FileFailure::system(0));
    }
  }
  // Any damage refuses the whole model, and only the first finding is reported.
  if (!damage.empty())
    return fail(Failure::DAMAGED,
                common::text_of([&](common::BufferedWriter& out) { ogf::model_text::damage_text(out, damage.front()); }));

  // What the model names is found first, then its document is built.
  lookups.add_read(job.source);
  const assets::ModelAssets found = assets::find_assets(model, finder.location(parent_of(job.source)),
                                                        gltfwriter::export_wants(model), finder, run.cache);
  gltfwriter::ExportNotes notes;
  const gltfwriter::GltfDocument document = gltfwriter::build_gltf_document(model, GENERATOR, found, notes);

  OutputRecord record;
  record.kind = OutputKind::MODEL;
  record.source = job.source;
  record.format = run.format == OutputFormat::GLB ? "glb" : "gltf";
  record.warnings = warnings_of_export(notes);
  record.animations = static_cast<std::uint32_t>(document.animation_count());
  result.model_read = true;
  // Copied rather than moved, because the record's list is built from lookups.read further down.
  result.read = lookups.read;

  const std::filesystem::path main_path = run.out / job.output;
  if (const common::FileFailure failure = make_folder_for(main_path))
    return fail(Failure::CANNOT_WRITE, job.output, failure);
  if (run.format == OutputFormat::GLB) {
    common::OutputFile file;
    if (!file.open(main_path.string().c_str())) return fail(Failure::CANNOT_WRITE, job.output, file.failure());
    if (!document.write_glb(file.stream())) {
      file.discard();
      return fail(Failure::CANNOT_WRITE, job.output, file.failure());
    }
    if (!file.keep()) return fail(Failure::CANNOT_WRITE, job.output, file.failure());
    record.files.emplace_back(job.output, facts_now(main_path).value_or(FileFacts{}));
  } else {
    // The images first, so that a .gltf never names one that is not there.
    std::vector<std::string> uris;
    // Image URIs are relative to the folder of the .gltf, not to OUT.
    const std::string folder(parent_of(job.output));
    for (const assets::FoundImage& image : found.textures.images) {
      ImageSpec spec;
      spec.source = image.file.path;
      if (image.correction) spec.correction = image.correction->path;
      switch (image.role) {
        case assets::ImageRole::TEXTURE: spec.kind = OutputKind::TEXTURE; break;
        case assets::ImageRole::BUMP_NORMAL: spec.kind = OutputKind::BUMP_NORMAL; break;
        case assets::ImageRole::BUMP_SPECULAR: spec.kind = OutputKind::BUMP_SPECULAR; break;
      }
      spec.key = spec.kind == OutputKind::TEXTURE ? texture_output_of(spec.source) : bump_output_of(spec.source, spec.kind);
      // If another job already failed to make this image, its cause is in that job's result, and
      // this one only gets IMAGE_NOT_WRITTEN with the key.
      if (!run.images.ensure(spec, run, result)) return fail(Failure::IMAGE_NOT_WRITTEN, spec.key);
      // Pushed in the order of found.textures.images, one for each image; write_gltf gets the list
      // by position, so no image may be skipped.
      uris.push_back(relative_uri(folder, spec.key));
      record.images.push_back(spec.key);
    }
    const std::filesystem::path buffer_path = run.out / job.buffer;
    // The .gltf and its .bin are kept or discarded as a set, since neither is of use without the
    // other.
    common::OutputFileSet files;
    std::FILE* json = files.open(main_path.string().c_str());
    std::FILE* bin = json != nullptr ? files.open(buffer_path.string().c_str()) : nullptr;
    // The file that failed, as OUT names it, and why.
    const auto not_written = [&](const std::string& writing) {
      if (!files.failure()) return fail(Failure::CANNOT_WRITE, writing);
      // The set names the destination that failed by its path on disk; it is turned back into the
      // key relative to OUT.
      return fail(Failure::CANNOT_WRITE, files.failed_destination() == buffer_path.string() ? job.buffer : job.output,
                  files.failure());
    };
    if (json == nullptr || bin == nullptr) {
      files.discard_all();
      return not_written(json == nullptr ? job.output : job.buffer);
    }
    // The buffer is named by its file name alone, which a reader resolves beside the .gltf, so
    // job.buffer must lie in the same folder as job.output.
    if (!document.write_gltf(json, bin, gltfwriter::percent_encoded(name_of(job.buffer)), uris)) {
      files.discard_all();
      return not_written(job.output);
    }
    if (!files.keep_all()) return not_written(job.output);
    record.files.emplace_back(job.output, facts_now(main_path).value_or(FileFacts{}));
    record.files.emplace_back(job.buffer, facts_now(buffer_path).value_or(FileFacts{}));
  }
  for (const std::string& path : lookups.read) record.read.emplace_back(path, facts_in(run.game, path));
  record.lookups = std::move(lookups.asked);
  result.written.emplace_back(job.output, std::move(record));
  return result;
}

}  // namespace

std::string texture_output_of(std::string_view texture_source) {
  return without_extension(texture_source, ".dds") + std::string(suffix_of(OutputKind::TEXTURE));
}

std::string bump_output_of(std::string_view bump_source, OutputKind kind) {
  return without_extension(bump_source, ".dds") + std::string(suffix_of(kind));
}

std::string model_stem_of(std::string_view model_source) { return without_extension(model_source, ".ogf"); }

// For "textures/a/b_bump.dds" the name asked for is "b_bump#.dds". The answer is filled in last
// because answer_now works from the rule, folder and name set before it.
Lookup correction_lookup_of(const GameIndex& game, std::string_view bump_source) {
  Lookup lookup;
  lookup.rule = Lookup::Rule::FIRST_FILE;
  lookup.folder = std::string(parent_of(bump_source));
  lookup.name = without_extension(name_of(bump_source), ".dds") + "#.dds";
  lookup.answer = answer_now(game, lookup);
  return lookup;
}

std::string relative_uri(std::string_view from_folder, std::string_view to_file) {
  const std::vector<std::string_view> from = components_of(from_folder);
  const std::vector<std::string_view> to = components_of(to_file);
  std::size_t common_part = 0;
  // The last component of `to` is the file itself and never counts as common, hence the + 1. From
  // "meshes/a" to "meshes/b/c.png" one component is shared, one "../" climbs out of "a", and the
  // result is "../b/c.png".
  while (common_part < from.size() && common_part + 1 < to.size() && from[common_part] == to[common_part])
    ++common_part;
  std::string uri;
  for (std::size_t i = common_part; i < from.size(); ++i) uri += "../";
  for (std::size_t i = common_part; i < to.size(); ++i) {
    if (i > common_part) uri += '/';
    uri += gltfwriter::percent_encoded(to[i]);
  }
  return uri;
}

std::vector<std::string> warnings_of_export(const gltfwriter::ExportNotes& notes) {
  std::vector<std::string> warnings;
  for (const gltfwriter::ExportNote& note : notes) {
    if (gltfwriter::gltf_text::tells_of_animation_written(note)) continue;
    std::string warning =
        common::text_of([&](common::BufferedWriter& out) { gltfwriter::gltf_text::note_text(out, note); });
    std::replace(warning.begin(), warning.end(), '\n', ' ');
    warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string OutputClaims::claim(const std::string& key) {
  // Where case is told apart no two keys can meet, so nothing is stored.
  if (!case_insensitive_) return {};
  const std::lock_guard<std::mutex> lock(mutex_);
  // `taken` is true when the folded name was free. After "a/B.png", a claim of "a/b.png" returns
  // "a/B.png", while claiming "a/B.png" again returns "". A claim is never given up, even if the
  // output then fails.
  const auto [at, taken] = by_folded_name_.emplace(folded(key), key);
  return taken || at->second == key ? std::string() : at->second;
}

// Belongs before the jobs start: it wakes no waiting thread, and a job already making the key
// would replace the state when it ends.
void ImageOutputs::mark_fresh(const std::string& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  states_[key] = State::FRESH;
}

// The first caller for a key marks it MAKING and makes it; later callers wait for the outcome. A
// failure is final: the image is not tried again, and later callers get false with nothing added
// to their result.
bool ImageOutputs::ensure(const ImageSpec& spec, RunContext& run, JobResult& result) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Looked up anew after each wake, since the wait lets go of the mutex and a wake may concern
      // another key.
      const auto state = states_.find(spec.key);
      if (state == states_.end()) {
        states_.emplace(spec.key, State::MAKING);
        break;
      }
      if (state->second == State::FRESH || state->second == State::MADE) return true;
      if (state->second == State::FAILED) return false;
      changed_.wait(lock);
    }
  }
  bool made = false;
  try {
    // Runs without the mutex, so that other images can be made or asked for meanwhile; the MAKING
    // state keeps this key to one thread.
    made = make_image(spec, run, result);
  } catch (...) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Without this the key would stay MAKING after an exception, and the jobs waiting for it
      // would never wake.
      states_[spec.key] = State::FAILED;
    }
    changed_.notify_all();
    throw;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    states_[spec.key] = made ? State::MADE : State::FAILED;
  }
  // One condition variable serves all keys, so every waiter is woken; waking just one might reach
  // a thread that waits for a different image.
  changed_.notify_all();
  return made;
}

JobResult run_job(const Job& job, RunContext& run) {
  JobResult result;
  try {
    if (job.failure) {
      result.failures.push_back(*job.failure);
    } else if (job.kind == Job::Kind::MODEL) {
      result = run_model(job, run);
    } else {
      // The return value is not needed: a failure made here is already in `result`, and the
      // remaining images are still tried.
      for (const ImageSpec& spec : job.images) run.images.ensure(spec, run, result);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory costs this job alone and the run can go on; other exceptions pass to
    // the caller.
    result.failures.push_back({job.source, Failure::OUT_OF_MEMORY, {}, {}});
  }
  // A job cut short by a signal fails for that alone: it is not done, and
  // not a failure of its file.
  if (!result.failures.empty() && run.watch.signal() != 0) result.interrupted = true;
  return result;
}

}  // namespace gamedata
