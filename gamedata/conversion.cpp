#include "gamedata/conversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "assets/image_cache.h"
#include "common/ascii_case.h"
#include "common/file_open.h"
#include "common/output_file.h"
#include "common/rows.h"
#include "gamedata/conversion_record.h"
#include "gamedata/game_index.h"
#include "gamedata/gamedata_texts.h"
#include "gamedata/include_patterns.h"
#include "gamedata/index_finder.h"
#include "gamedata/interruption.h"
#include "gamedata/jobs.h"
#include "gamedata/mounted_game.h"
#include "gamedata/status_line.h"

namespace gamedata {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- what is up to date ----

// The answers of the game folder now, each question asked once: models of
// one folder ask the same ones.
class Answers {
 public:
  explicit Answers(const GameIndex& game) : game_(game) {}
  const std::string& of(const Lookup& lookup) {
    std::string key;
    key.reserve(lookup.folder.size() + lookup.name.size() + 3);
    key += static_cast<char>('0' + static_cast<int>(lookup.rule));
    key += lookup.folder;
    key += '\n';
    key += lookup.name;
    const auto found = answers_.find(key);
    if (found != answers_.end()) return found->second;
    return answers_.emplace(std::move(key), answer_now(game_, lookup)).first->second;
  }

 private:
  const GameIndex& game_;
  std::unordered_map<std::string, std::string> answers_;
};

bool inputs_unchanged(const OutputRecord& record, const GameIndex& game, Answers& answers) {
  for (const auto& [path, facts] : record.read) {
    const IndexEntry* entry = game.exact(path);
    if (entry == nullptr || entry->kind != EntryKind::FILE || !same_file(facts, entry->facts)) return false;
  }
  for (const Lookup& lookup : record.lookups)
    if (answers.of(lookup) != lookup.answer) return false;
  return true;
}

// Every file of the output is there (what someone did to it since is
// theirs to undo; --force writes it again).
bool outputs_present(const OutputRecord& record, const GameIndex& out) {
  for (const auto& [path, facts] : record.files) {
    const IndexEntry* entry = out.exact(path);
    if (entry == nullptr || entry->kind != EntryKind::FILE) return false;
  }
  return true;
}

// ... and as it was written.
bool outputs_unchanged(const OutputRecord& record, const GameIndex& out) {
  for (const auto& [path, facts] : record.files) {
    const std::optional<FileFacts> now = facts_now(out.full_path(path));
    if (!now || *now != facts) return false;
  }
  return true;
}

// The first component of a relative path is `folder`, in any case.
bool under_top_folder(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path[folder.size()] == '/' &&
         common::equal_ignoring_case(path.substr(0, folder.size()), folder);
}

std::string_view name_of(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

// Where names that differ only in case are one file: a temporary file made
// in OUT is found again under its name in upper case.
bool folder_ignores_case(const fs::path& folder) {
  common::StagedFile probe;
  if (!probe.create((folder / "Case-Probe").string().c_str())) return false;
  std::string upper = fs::path(probe.write_path()).filename().string();
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::error_code error;
  const bool same = fs::exists(folder / upper, error);
  probe.abandon();
  return same;
}

// Temporary files of the write contract left by a run that ended without
// taking them away (a power cut, SIGKILL): their process is gone, or is
// this one, which has made none yet.
void remove_stale_temporary_files(const GameIndex& out) {
  const unsigned long self = common::current_process_id();
  for (const IndexEntry& entry : out.entries()) {
    if (entry.kind != EntryKind::FILE) continue;
    unsigned long pid = 0;
    if (!common::is_temporary_file_name(name_of(entry.path), &pid)) continue;
    if (pid == self || !common::process_is_running(pid)) common::remove_regular_file(out.full_path(entry.path).string().c_str());
  }
}

// Writes a file of OUT under the write contract, unless it holds these
// bytes already; why not when it cannot.
common::FileFailure write_unless_same(const fs::path& path, const std::string& bytes) {
  std::uint64_t size = 0;
  if (std::FILE* old = common::open_regular_file(path.string().c_str(), &size)) {
    bool same = size == bytes.size();
    if (same && size > 0) {
      std::string held(bytes.size(), '\0');
      same = std::fread(held.data(), 1, held.size(), old) == held.size() && held == bytes;
    }
    std::fclose(old);
    if (same) return {};
  }
  common::OutputFile file;
  if (!file.open(path.string().c_str())) return file.failure();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size()) {
    file.discard();
    return file.failure() ? file.failure() : common::FileFailure::system(0);
  }
  if (file.keep()) return {};
  return file.failure() ? file.failure() : common::FileFailure::system(0);
}

// ---- the plan ----

struct Plan {
  std::vector<Job> jobs;
  std::uint64_t up_to_date = 0;  // source files
  std::set<std::string> fresh;   // outputs up to date
};

class Planner {
 public:
  Planner(const Options& options, const GameIndex& game, const GameIndex& out, const ConversionRecord& record,
          OutputClaims& claims, ImageOutputs& images)
      : options_(options), game_(game), out_(out), record_(record), claims_(claims), images_(images),
        include_(options.includes), answers_(game) {}

  Plan make() {
    // Images up to date are not made again, whichever job wants them.
    for (const auto& [key, output] : record_.outputs)
      if (output.kind != OutputKind::MODEL && up_to_date(key, output.kind, output.source)) images_.mark_fresh(key);
    const bool models = options_.only != Only::TEXTURES;
    const bool textures = options_.only != Only::MODELS;
    std::vector<const IndexEntry*> model_sources, texture_sources;
    for (const IndexEntry& entry : game_.entries()) {
      if (entry.kind == EntryKind::FOLDER || !include_.includes(entry.path)) continue;
      if (models && under_top_folder(entry.path, "meshes") && common::ends_with_ignoring_case(entry.path, ".ogf"))
        model_sources.push_back(&entry);
      if (textures && under_top_folder(entry.path, "textures") && common::ends_with_ignoring_case(entry.path, ".dds"))
        texture_sources.push_back(&entry);
    }
    // Names are claimed in the order of the sources, models first.
    std::vector<Job> model_jobs;
    for (const IndexEntry* source : model_sources) plan_model(*source, model_jobs);
    std::vector<Job> image_jobs;
    for (const IndexEntry* source : texture_sources) plan_texture(*source, image_jobs);
    // A model up to date whose images are not: they are made again.
    for (const std::string& key : images_wanted_) {
      if (planned_images_.count(key) > 0) continue;
      const OutputRecord& image = record_.outputs.at(key);
      Job job;
      job.kind = Job::Kind::IMAGES;
      job.source = image.source;
      job.images.push_back({key, image.kind, image.source, image.correction});
      claim(key, job);
      image_jobs.push_back(std::move(job));
    }
    // Models first: each decodes what it uses, once, and writes the images
    // it needs; the textures' own jobs then find most of their files made.
    plan_.jobs = std::move(model_jobs);
    for (Job& job : image_jobs) plan_.jobs.push_back(std::move(job));
    return std::move(plan_);
  }

 private:
  bool up_to_date(const std::string& key, OutputKind kind, const std::string& source) {
    if (options_.force) return false;
    const auto found = record_.outputs.find(key);
    if (found == record_.outputs.end()) return false;
    const OutputRecord& output = found->second;
    if (output.kind != kind || output.source != source) return false;
    const auto known = up_to_date_.find(key);
    if (known != up_to_date_.end()) return known->second;
    const bool fresh = inputs_unchanged(output, game_, answers_) && outputs_present(output, out_);
    up_to_date_.emplace(key, fresh);
    return fresh;
  }

  void claim(const std::string& key, Job& job) {
    const std::string holder = claims_.claim(key);
    if (!holder.empty() && !job.failure) job.failure = FailureReport{job.source, text::Failure::NAME_CLASH, holder, {}};
  }

  void plan_model(const IndexEntry& source, std::vector<Job>& jobs) {
    const bool binary = options_.format == OutputFormat::GLB;
    Job job;
    job.kind = Job::Kind::MODEL;
    job.source = source.path;
    const std::string stem = model_stem_of(source.path);
    job.output = stem + (binary ? ".glb" : ".gltf");
    if (!binary) job.buffer = stem + ".bin";
    claim(job.output, job);
    if (!binary) claim(job.buffer, job);
    if (!job.failure && up_to_date(job.output, OutputKind::MODEL, source.path)) {
      const OutputRecord& output = record_.outputs.at(job.output);
      // The images it names must be there too, or be made again.
      bool images_known = output.format == (binary ? "glb" : "gltf");
      for (const std::string& image : output.images)
        images_known = images_known && record_.outputs.count(image) > 0;
      if (images_known) {
        for (const std::string& image : output.images) want_image(image);
        plan_.fresh.insert(job.output);
        ++plan_.up_to_date;
        return;
      }
    }
    jobs.push_back(std::move(job));
  }

  // An image a model up to date names: up to date itself, or made again.
  void want_image(const std::string& key) {
    if (plan_.fresh.count(key) > 0 || images_wanted_.count(key) > 0) return;
    const OutputRecord& image = record_.outputs.at(key);
    if (up_to_date(key, image.kind, image.source)) {
      plan_.fresh.insert(key);
      images_.mark_fresh(key);
      return;
    }
    images_wanted_.insert(key);
  }

  void plan_texture(const IndexEntry& source, std::vector<Job>& jobs) {
    const std::string_view stem = std::string_view(source.path).substr(0, source.path.size() - 4);
    // A _bump# is the second texture of its pair: it has no image of its own.
    if (common::ends_with_ignoring_case(stem, "_bump#")) return;
    Job job;
    job.kind = Job::Kind::IMAGES;
    job.source = source.path;
    if (source.kind == EntryKind::DANGLING_LINK)
      job.failure = FailureReport{source.path, text::Failure::DANGLING_LINK, {}, {}};
    else if (source.kind != EntryKind::FILE)
      job.failure = FailureReport{source.path, text::Failure::NOT_A_REGULAR_FILE, {}, {}};
    if (common::ends_with_ignoring_case(stem, "_bump")) {
      const std::string correction = correction_lookup_of(game_, source.path).answer;
      for (OutputKind kind : {OutputKind::BUMP_NORMAL, OutputKind::BUMP_GLOSS, OutputKind::BUMP_HEIGHT})
        job.images.push_back({bump_output_of(source.path, kind), kind, source.path, correction});
    } else {
      job.images.push_back({texture_output_of(source.path), OutputKind::TEXTURE, source.path, {}});
    }
    bool all_fresh = !job.failure;
    for (const ImageSpec& image : job.images) {
      claim(image.key, job);
      planned_images_.insert(image.key);
      if (job.failure || plan_.fresh.count(image.key) > 0) continue;
      if (up_to_date(image.key, image.kind, image.source)) {
        plan_.fresh.insert(image.key);
        images_.mark_fresh(image.key);
      } else {
        all_fresh = false;
      }
    }
    if (all_fresh) {
      ++plan_.up_to_date;
      return;
    }
    jobs.push_back(std::move(job));
  }

  const Options& options_;
  const GameIndex& game_;
  const GameIndex& out_;
  const ConversionRecord& record_;
  OutputClaims& claims_;
  ImageOutputs& images_;
  IncludePatterns include_;
  Answers answers_;
  std::unordered_map<std::string, bool> up_to_date_;
  Plan plan_;
  std::set<std::string> planned_images_;  // made or kept by the textures' own jobs
  std::set<std::string> images_wanted_;   // named by models up to date, and not up to date themselves
};

// ---- the run ----

// The results of the workers, handed to the thread that prints.
class ResultQueue {
 public:
  void push(std::size_t job, JobResult result) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      results_.emplace_back(job, std::move(result));
    }
    arrived_.notify_one();
  }
  void worker_done() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++workers_done_;
    }
    arrived_.notify_one();
  }
  void started(const std::string& source) {
    const std::lock_guard<std::mutex> lock(mutex_);
    current_ = source;
  }
  // Waits a little for results; false once every worker is done and
  // nothing is left.
  bool take(std::vector<std::pair<std::size_t, JobResult>>& out, unsigned workers, std::string& current) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return !results_.empty() || workers_done_ == workers; });
    out.clear();
    while (!results_.empty()) {
      out.push_back(std::move(results_.front()));
      results_.pop_front();
    }
    current = current_;
    return !out.empty() || workers_done_ < workers;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::pair<std::size_t, JobResult>> results_;
  unsigned workers_done_ = 0;
  std::string current_;
};

struct FailureLine {
  std::string path;
  std::string text;
  bool operator<(const FailureLine& other) const {
    return path != other.path ? path < other.path : text < other.text;
  }
  bool operator==(const FailureLine&) const = default;
};

// "%s: %s\n" (path, reason) on standard error, as it happens.
void say_failure(common::BufferedWriter& err, const FailureLine& line) {
  err.put(line.path);
  err.put(": ");
  err.put(line.text);
  err.put('\n');
  err.flush();
}

// What a mounted game left out, as failures ("path: reason", the path
// below the game's root), and its notes, said at once (not with quiet).
std::vector<FailureLine> mount_failures(const MountedGame& game, bool quiet, common::BufferedWriter& err) {
  const MountedFiles& files = *game.files;
  std::vector<FailureLine> failures;
  for (const archive::MountNote& note : game.notes) {
    switch (note.kind) {
      case archive::MountNoteKind::ARCHIVE_UNREADABLE:
        failures.push_back({files.below_root(note.path), common::text_of([&](common::BufferedWriter& w) {
                              text::archive_left_out(w, note.problem);
                            })});
        break;
      case archive::MountNoteKind::ARCHIVE_NO_MOUNT:
        failures.push_back({files.below_root(note.path), std::string(text::ENTRY_POINT_LEFT_OUT)});
        break;
      case archive::MountNoteKind::FOLDER_UNREADABLE:
        failures.push_back({files.below_root(note.path), common::text_of([&](common::BufferedWriter& w) {
                              text::failure_reason(w, text::Failure::FOLDER_NOT_LISTED, {}, note.why);
                            })});
        break;
      case archive::MountNoteKind::ARCHIVE_CLOSED:
        if (!quiet) text::archive_closed(err, files.below_root(note.path));
        break;
      case archive::MountNoteKind::CASE_DIFFERS:
        if (!quiet)
          text::case_differs(err, note.name, files.below_root(note.path), note.other, files.below_root(note.other_path));
        break;
    }
  }
  for (const std::string& name : game.unnamed) failures.push_back({name, std::string(text::NAME_LEFT_OUT)});
  err.flush();
  return failures;
}

// "gamedata/" and "./gamedata" name the folder "gamedata": the paths below
// it are made from it and taken apart again.
fs::path folder_named(const fs::path& given) {
  fs::path folder = given.lexically_normal();
  if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

int convert_game_folder(const Options& given, common::BufferedWriter& out, common::BufferedWriter& err) {
  const Clock::time_point start = Clock::now();
  Options options = given;
  options.gamedata = folder_named(given.gamedata);
  options.out = folder_named(given.out);
  std::error_code error;
  const fs::file_status gamedata_status = fs::status(options.gamedata, error);
  if (gamedata_status.type() == fs::file_type::not_found) {
    text::gamedata_unreadable(err, given.gamedata.string(), common::FileFailure::system(ENOENT));
    return EXIT_NOT_STARTED;
  }
  if (error) {
    text::gamedata_unreadable(err, given.gamedata.string(), common::FileFailure::system(error));
    return EXIT_NOT_STARTED;
  }
  // A game install or a mod's root (GAME holds an fsgame.ltx, or is one)
  // is mounted as the engine mounts it.
  const std::optional<fs::path> fsgame = fsgame_of(options.gamedata);
  if (!fsgame && !fs::is_directory(gamedata_status)) {
    text::not_a_folder(err, given.gamedata.string());
    return EXIT_NOT_STARTED;
  }
  fs::create_directories(options.out, error);
  std::error_code ignored;
  if (!fs::is_directory(options.out, ignored)) {
    // A file where OUT goes is made no folder without an error of its own.
    const std::error_code why = error ? error : std::make_error_code(std::errc::not_a_directory);
    text::cannot_create_out(err, given.out.string(), common::FileFailure::system(why));
    return EXIT_NOT_STARTED;
  }
  if (fs::equivalent(options.gamedata, options.out, error)) {
    text::out_is_gamedata(err, given.out.string());
    return EXIT_NOT_STARTED;
  }
  std::optional<MountedGame> mounted;
  if (fsgame) {
    mounted = MountedGame::mount(*fsgame, options.out);
    switch (mounted->error) {
      case archive::MountError::NONE: break;
      case archive::MountError::NO_FSGAME:
      case archive::MountError::FSGAME_UNREADABLE:
        text::gamedata_unreadable(err, mounted->fsgame, mounted->why ? mounted->why : common::FileFailure::system(ENOENT));
        return EXIT_NOT_STARTED;
      case archive::MountError::FSGAME_REFUSED: text::fsgame_refused(err, mounted->fsgame, mounted->parse); return EXIT_NOT_STARTED;
    }
    if (fs::equivalent(mounted->data_folder, options.out, error)) {
      text::out_is_gamedata(err, given.out.string());
      return EXIT_NOT_STARTED;
    }
  }

  // Before any thread starts: they all take the mask in which the signals
  // are blocked.
  InterruptionWatch watch;
  OutputClaims claims(folder_ignores_case(options.out));
  const GameIndex game = mounted ? std::move(mounted->index) : GameIndex::list(options.gamedata, options.out);
  // GAMEDATA itself could not be listed: there is nothing to convert.
  for (const GameIndex::UnlistedFolder& folder : game.unlisted_folders())
    if (folder.path.empty()) {
      text::gamedata_unreadable(err, given.gamedata.string(), folder.why);
      return EXIT_NOT_STARTED;
    }
  // Of OUT, only what is there is wanted.
  const GameIndex out_index = GameIndex::list(options.out, options.gamedata, GameIndex::Facts::WITHOUT);
  remove_stale_temporary_files(out_index);
  const fs::path record_path = options.out / ConversionRecord::FILE_NAME;
  ConversionRecord record;
  common::FileFailure record_failure;
  const ConversionRecord::Loaded loaded = record.load(record_path, &record_failure);
  if (loaded == ConversionRecord::Loaded::DAMAGED && !options.quiet) text::record_damaged(err, record_path.string());
  if (loaded == ConversionRecord::Loaded::UNREADABLE && !options.quiet)
    text::record_unreadable(err, record_path.string(), record_failure);

  ImageOutputs images;
  Plan plan = Planner(options, game, out_index, record, claims, images).make();

  // Outputs whose source is gone go too, unless they were changed since
  // they were written: those are someone's files now.
  std::uint64_t removed = 0;
  bool record_changed = false;
  for (auto it = record.outputs.begin(); it != record.outputs.end();) {
    const OutputRecord& output = it->second;
    if (game.exact(output.source) != nullptr) {
      ++it;
      continue;
    }
    if (outputs_unchanged(output, out_index)) {
      for (const auto& [path, facts] : output.files)
        common::remove_regular_file(out_index.full_path(path).string().c_str());
      ++removed;
    }
    it = record.outputs.erase(it);
    record_changed = true;
  }

  std::vector<FailureLine> failures;
  // Folders that could not be listed fail as a whole.
  for (const GameIndex::UnlistedFolder& folder : game.unlisted_folders()) {
    failures.push_back({folder.path, common::text_of([&](common::BufferedWriter& w) {
                          text::failure_reason(w, text::Failure::FOLDER_NOT_LISTED, {}, folder.why);
                        })});
    say_failure(err, failures.back());
  }
  // What the mount left out, and what it noted.
  std::uint64_t left_out = 0;
  if (mounted) {
    for (FailureLine& line : mount_failures(*mounted, options.quiet, err)) {
      say_failure(err, line);
      failures.push_back(std::move(line));
      ++left_out;
    }
  }
  // A textures.ltx that the models' lookups would read but that cannot be
  // read fails too: the models are converted without it, and made again
  // by the next run.
  std::set<std::string> unread_descriptions;
  GameFolderReader reader(game);
  if (options.only != Only::TEXTURES)
    for (const IndexEntry& entry : game.entries()) {
      if (name_of(entry.path) != bumpmap::TEXTURES_LTX) continue;
      const common::FileFailure why = reader.read(reader.location(entry.path)).failure;
      if (!why) continue;
      unread_descriptions.insert(entry.path);
      failures.push_back({entry.path, common::text_of([&](common::BufferedWriter& w) {
                            text::failure_reason(w, text::Failure::UNREADABLE, {}, why);
                          })});
      say_failure(err, failures.back());
    }

  auto cache = std::make_unique<assets::ImageCache>();
  SharedDescriptions descriptions(game);
  RunContext run{game, options.out, options.format, *cache, descriptions, claims, images, watch};
  const unsigned workers = std::max(1u, std::min<unsigned>(options.jobs, std::max<std::size_t>(plan.jobs.size(), 1)));
  ResultQueue queue;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  StatusLine status(err);
  const bool show_status = status.active() && !options.quiet;
  const auto status_text = [&](std::uint64_t done, std::uint64_t failed, double rate, double left,
                               std::string_view current) {
    return common::text_of([&](common::BufferedWriter& w) {
      text::status_line(w, done, plan.jobs.size(), failed, rate, left, current);
    });
  };
  // The line is there from the start, however soon the first files are
  // done: none done yet, and the first file.
  if (show_status && !plan.jobs.empty()) status.show(status_text(0, 0, 0.0, 0.0, plan.jobs.front().source));
  Clock::time_point last_draw = Clock::now();
  const Clock::time_point work_start = last_draw;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      // The workers are the threads: a texture is decoded on the one that
      // needs it.
      const common::RowThreadLimit one_thread(1);
      for (std::size_t job; watch.signal() == 0 && (job = next.fetch_add(1)) < plan.jobs.size();) {
        queue.started(plan.jobs[job].source);
        queue.push(job, run_job(plan.jobs[job], run));
      }
      queue.worker_done();
    });
  }

  text::SummaryCounts counts;
  counts.up_to_date = plan.up_to_date;
  // What was made goes into the record as it comes, in place of what the
  // record held: the two are never both in memory.
  std::set<std::string> written;
  std::set<std::size_t> failed_jobs;
  std::map<std::string, std::uint64_t> failure_kinds;
  if (!game.unlisted_folders().empty() || !unread_descriptions.empty() || left_out > 0)
    failure_kinds[std::string(text::failure_kind(text::Failure::UNREADABLE))] =
        game.unlisted_folders().size() + unread_descriptions.size() + left_out;
  std::uint64_t done = 0;
  std::vector<std::pair<std::size_t, JobResult>> arrived;
  std::string current;
  std::set<FailureLine> said;
  // The files that the models read this run name, written or not.
  std::set<std::string> named;
  bool every_model_read = true;
  while (queue.take(arrived, workers, current)) {
    for (auto& [job, result] : arrived) {
      if (result.interrupted) continue;
      ++done;
      if (plan.jobs[job].kind == Job::Kind::MODEL) {
        every_model_read = every_model_read && result.model_read;
        named.insert(result.read.begin(), result.read.end());
      }
      for (auto& [key, output] : result.written) {
        switch (output.kind) {
          case OutputKind::MODEL:
            ++counts.models;
            counts.animations += output.animations;
            break;
          case OutputKind::TEXTURE: ++counts.textures; break;
          case OutputKind::BUMP_NORMAL: ++counts.bump_pairs; break;
          default: break;
        }
        written.insert(key);
        record.outputs[key] = std::move(output);
      }
      if (result.failures.empty()) continue;
      failed_jobs.insert(job);
      ++failure_kinds[std::string(text::failure_kind(result.failures.front().failure))];
      for (const FailureReport& failure : result.failures) {
        FailureLine line{failure.path, common::text_of([&](common::BufferedWriter& w) {
                           text::failure_reason(w, failure.failure, failure.detail, failure.file);
                         })};
        if (!said.insert(line).second) continue;
        status.clear();
        say_failure(err, line);
        failures.push_back(std::move(line));
      }
    }
    const Clock::time_point now = Clock::now();
    if (show_status && (now - last_draw > std::chrono::milliseconds(50) || !arrived.empty())) {
      const double elapsed = std::chrono::duration<double>(now - work_start).count();
      const double rate = done > 0 && elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
      const double left = rate > 0 ? static_cast<double>(plan.jobs.size() - done) / rate : 0.0;
      status.show(status_text(done, failed_jobs.size(), rate, left, current));
      last_draw = now;
    }
  }
  for (std::thread& thread : threads) thread.join();
  // The decoded images are not needed again.
  cache.reset();
  status.clear();
  const int signal = watch.signal();
  // The record and the log are written whatever happened.
  common::allow_temporary_files();

  // The record: what was made now, what was up to date, and what was not
  // done again (it stays as it was); what failed is done again next time.
  for (std::size_t job : failed_jobs) {
    const Job& failed = plan.jobs[job];
    if (!failed.output.empty() && written.count(failed.output) == 0) record_changed |= record.outputs.erase(failed.output) > 0;
    for (const ImageSpec& image : failed.images)
      if (written.count(image.key) == 0) record_changed |= record.outputs.erase(image.key) > 0;
  }
  record_changed |= !written.empty();
  for (auto it = record.outputs.begin(); it != record.outputs.end();) {
    const bool read_unread = std::any_of(it->second.read.begin(), it->second.read.end(), [&](const auto& read) {
      return unread_descriptions.count(read.first) > 0;
    });
    if (!read_unread) {
      ++it;
      continue;
    }
    it = record.outputs.erase(it);
    record_changed = true;
  }
  // Serialised only when something changed: a run with nothing to do
  // costs the reading alone.
  bool own_files_written = true;
  if (record_changed || loaded != ConversionRecord::Loaded::READ)
    if (const common::FileFailure failure = write_unless_same(record_path, record.text())) {
      text::own_file_not_written(err, record_path.string(), failure);
      own_files_written = false;
    }

  // The log: this run's failures, and the warnings of every output in OUT.
  std::vector<FailureLine> lines = failures;
  for (const auto& [key, output] : record.outputs)
    for (const std::string& warning : output.warnings) lines.push_back({output.source, std::string(text::WARNING) + warning});
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  counts.warnings = lines.size() - failures.size();
  if (mounted) {
    // Where the files of each output came from.
    const MountedFiles& files = *mounted->files;
    for (const auto& [key, output] : record.outputs)
      for (const auto& [path, facts] : output.read)
        if (const std::optional<Origin> origin = files.origin(path))
          lines.push_back({output.source, text::read_from(path, origin->archived, origin->path)});
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  }
  std::string log;
  for (const FailureLine& line : lines) log += line.path + ": " + line.text + "\n";
  const fs::path log_path = options.out / text::LOG_FILE_NAME;
  const common::FileFailure log_failure = write_unless_same(log_path, log);
  if (log_failure) {
    text::own_file_not_written(err, log_path.string(), log_failure);
    own_files_written = false;
  }
  counts.log_written = !log_failure;

  counts.failed = failed_jobs.size() + game.unlisted_folders().size() + unread_descriptions.size() + left_out;
  counts.converted = done - failed_jobs.size();
  counts.not_done = plan.jobs.size() - done;
  counts.removed = removed;
  if (mounted) {
    counts.mounted = true;
    counts.fsgame = mounted->fsgame;
    counts.archives = mounted->files->mount().archives().size();
    counts.archived_files = mounted->archived_files;
    counts.loose_files = mounted->loose_files;
  }
  // What no model names is known when every model in scope was read,
  // this run or (up to date) before it.
  counts.motion_files_counted = options.only != Only::TEXTURES && every_model_read && counts.not_done == 0;
  if (counts.motion_files_counted) {
    for (const auto& [key, output] : record.outputs)
      if (output.kind == OutputKind::MODEL)
        for (const auto& [path, facts] : output.read) named.insert(path);
    const IncludePatterns include(options.includes);
    for (const IndexEntry& entry : game.entries())
      if (entry.kind == EntryKind::FILE && common::ends_with_ignoring_case(entry.path, ".omf") &&
          include.includes(entry.path) && named.count(entry.path) == 0)
        ++counts.unnamed_motion_files;
  }
  counts.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!options.quiet) {
    text::summary_head(out, counts);
    if (!failure_kinds.empty()) {
      out.put(text::FAILURES_HEAD);
      bool first = true;
      for (const auto& [kind, count] : failure_kinds) {
        text::failure_count(out, first, count, kind);
        first = false;
      }
      out.put('\n');
    }
    text::summary_tail(out, counts, log_path.string());
    out.flush();
  }
  if (signal != 0) return 128 + signal;
  return counts.failed > 0 || !own_files_written ? EXIT_SOME_FAILED : EXIT_CONVERTED;
}

}  // namespace gamedata
