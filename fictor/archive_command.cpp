/*
 * Carries out the commands that list, verify, extract and pack archives, each returning a process
 * exit status. The three that read archives open each path through one shared helper, which prints
 * the reason for a refusal, so an unreadable archive costs its own share of the work and the rest
 * go on. Verifying and extracting hand entries to threads by index. Extracting and packing check
 * their arguments before they touch the output, then watch for a signal, which changes the exit
 * status. Names are held as CP1251 in the archives and turned into UTF-8 before they are shown or
 * compared.
 */
#include "fictor/archive_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "archive/archive_format.h"
#include "archive/archive_reader.h"
#include "archive/body.h"
#include "common/cp1251.h"
#include "archive/entry_names.h"
#include "archive/header.h"
#include "archive/packer.h"
#include "common/ascii_case.h"
#include "common/file_open.h"
#include "common/output_file.h"
#include "fictor/fictor_texts.h"
#include "gamedata/include_patterns.h"
#include "gamedata/interruption.h"
#include "gamedata/status_line.h"

namespace fictor {

namespace {

namespace fs = std::filesystem;

constexpr unsigned MAX_JOBS = 1024;
// Added to the signal's number for the exit status, as shells do: an interrupt, signal 2, ends
// with 130.
constexpr int EXIT_SIGNAL_BASE = 128;

// -j N, or the number of cores; false (said) when N is out of range.
bool jobs_of(const Arguments& arguments, Console& console, unsigned* jobs) {
  *jobs = std::max(1u, std::thread::hardware_concurrency());
  // The default is already in *jobs here, at least 1 because hardware_concurrency() may return 0
  // when it cannot tell. Without -j that default stands.
  const std::string* text = arguments.value("-j");
  if (text == nullptr) return true;
  unsigned value = 0;
  const auto parsed = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character that is no digit, so the end pointer has to be checked
  // too: "8x" parses as 8 but leaves "x" and is refused. A sign or a leading space fails the parse
  // itself, and a number too large for unsigned sets ec.
  if (parsed.ec != std::errc() || parsed.ptr != text->data() + text->size() || value < 1 || value > MAX_JOBS) {
    text::usage_error(console.err, arguments.where, text::ARCHIVE_JOBS_OUT_OF_RANGE, *text);
    return false;
  }
  *jobs = value;
  return true;
}

// Opens an archive, saying why when it cannot be read, and its warnings.
std::optional<archive::Archive> open_and_say(const std::string& path, Console& console) {
  archive::OpenedArchive opened = archive::open_archive(path);
  if (!opened.ok()) {
    // Three kinds of refusal are told apart: no layout fits, in which case each layout and key
    // tried is listed with its reason; the file itself could not be read; or the contents were
    // refused.
    if (opened.error.error == archive::ArchiveError::UNKNOWN_LAYOUT) {
      text::unknown_layout(console.err, path, opened.chunks_found, opened.archive.table_compressed,
                           opened.archive.table_stream_bytes);
      for (const archive::LayoutAttempt& attempt : opened.attempts)
        text::layout_tried(console.err, archive::layout_name(attempt.layout), archive::key_name(attempt.key),
                           text::archive_problem_text(attempt.why));
    } else if (opened.error.file) {
      // It could not be opened or read at all: as every command says it.
      text::cannot_read(console.err, path, opened.error.file);
    } else {
      text::archive_refused(console.err, path, text::archive_problem_text(opened.error));
    }
    return std::nullopt;
  }
  for (const archive::ArchiveNote& note : opened.archive.notes) text::archive_note(console.err, path, note);
  // The archive is a member of a local, which a plain return would copy, hence the explicit move.
  // The notes are printed first because nothing may read opened.archive after it.
  return std::move(opened.archive);
}

std::size_t count_folders(const archive::Archive& a) {
  return static_cast<std::size_t>(std::count_if(a.entries.begin(), a.entries.end(),
                                                [](const archive::Entry& e) { return e.folder(); }));
}

// A signal outranks the status the command worked out, even a failure. With no signal the status
// passes through unchanged.
int with_signal(const gamedata::InterruptionWatch& watch, int status) {
  return watch.signal() != 0 ? EXIT_SIGNAL_BASE + watch.signal() : status;
}

// Runs `work(i)` for i in [0, count) on `jobs` threads, in order of i as
// each thread takes the next.
template <class Work>
void for_each_on_threads(std::size_t count, unsigned jobs, const Work& work) {
  // One shared counter deals out the indices, so each is worked on once. The order in which work
  // finishes is not fixed, so work(i) must not depend on an earlier index being done, and whatever
  // it shares between threads needs its own protection.
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  // The calling thread works too, so one helper fewer is started than there are shares: 8 jobs for
  // 3 items give 2 helpers plus the caller. With no items the guard keeps 0 - 1 from wrapping
  // round to a huge count.
  const std::size_t helpers = std::min<std::size_t>(jobs, count) > 0 ? std::min<std::size_t>(jobs, count) - 1 : 0;
  for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(run);
  run();
  for (std::thread& t : threads) t.join();
}

}  // namespace

// Text is printed archive by archive, while JSON is gathered into one array and printed after the
// loop, so that the output is a single document however many paths are given.
int run_archive_list(const Arguments& arguments, Console& console) {
  const bool json = arguments.has_flag("--json");
  int status = EXIT_DONE;
  nlohmann::json document = nlohmann::json::array();
  for (const std::string& path : arguments.positional) {
    const std::optional<archive::Archive> opened = open_and_say(path, console);
    if (!opened) {
      status = EXIT_NOT_WRITTEN;
      // An archive that could not be opened still gets its element, so the array has one for each
      // path, in the order given.
      if (json) document.push_back({{"path", path}, {"error", true}});
      continue;
    }
    const archive::Archive& a = *opened;
    if (json) {
      // Stays null when the archive has no header, which keeps that case apart from a header
      // without fields, an empty object. If a key occurs twice, the later value replaces the
      // earlier one here, while the text listing prints both.
      nlohmann::json header = nullptr;
      if (a.header) {
        header = nlohmann::json::object();
        for (const archive::HeaderField& field : a.header->fields)
          header[common::cp1251_to_utf8(field.key)] = common::cp1251_to_utf8(field.value);
      }
      nlohmann::json entries = nlohmann::json::array();
      for (const archive::Entry& e : a.entries) {
        // Names must be UTF-8 by now, since dump() throws on a string that is not. An entry
        // without a CRC gets null, not 0, which could be a real checksum.
        entries.push_back({{"name", common::cp1251_to_utf8(e.name)},
                           {"size", e.size_real},
                           {"stored", e.size_stored},
                           {"crc", e.has_crc ? nlohmann::json(e.crc) : nlohmann::json(nullptr)},
                           {"folder", e.folder()},
                           {"offset", e.offset}});
      }
      document.push_back({{"path", path},
                          {"layout", archive::layout_name(a.layout)},
                          {"key", archive::key_name(a.key)},
                          {"header", header},
                          {"entries", entries}});
      continue;
    }
    const std::size_t folders = count_folders(a);
    text::archive_heading(console.out, path, archive::layout_name(a.layout), a.key, a.entries.size() - folders,
                          folders);
    if (a.header) {
      for (const archive::HeaderField& field : a.header->fields)
        text::header_field(console.out, common::cp1251_to_utf8(field.key), common::cp1251_to_utf8(field.value));
    }
    console.out.put(text::ENTRY_COLUMNS);
    for (const archive::Entry& e : a.entries) text::entry_row(console.out, e, common::cp1251_to_utf8(e.name));
  }
  if (json) {
    console.out.put(document.dump(2));
    console.out.put('\n');
  }
  return status;
}

// Reads each body through to its end and throws the bytes away, so the reader's own checks decide
// what counts as damaged. Nothing is written to disk.
int run_archive_verify(const Arguments& arguments, Console& console) {
  int status = EXIT_DONE;
  const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  for (const std::string& path : arguments.positional) {
    const std::optional<archive::Archive> opened = open_and_say(path, console);
    if (!opened) {
      status = EXIT_NOT_WRITTEN;
      continue;
    }
    const archive::Archive& a = *opened;
    // Sized before the threads start, so each one writes just its own slot and no lock is needed.
    // The results are reported after the threads have joined, which keeps the messages in archive
    // order.
    std::vector<archive::BodyResult> results(a.entries.size());
    for_each_on_threads(a.entries.size(), jobs, [&](std::size_t i) {
      results[i] = archive::read_body(*a.file, a.entries[i], [](std::span<const std::uint8_t>) { return true; });
    });
    std::uint64_t files = 0, damaged = 0;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
      // Folder entries were passed to the reader as well, but count neither as files nor as
      // damage.
      if (a.entries[i].folder()) continue;
      ++files;
      if (results[i].ok()) continue;
      ++damaged;
      text::entry_failed(console.err, path, common::cp1251_to_utf8(a.entries[i].name),
                         text::body_problem_text(results[i]), false);
    }
    text::verified(console.out, path, files, damaged);
    if (damaged > 0) status = EXIT_NOT_WRITTEN;
  }
  return status;
}

// Works in stages: open the archives, plan which copy of each name wins, create the folders, then
// write the files on threads. Archives are taken in the order given, which is what lets a later
// one override an earlier one.
int run_archive_extract(const Arguments& arguments, Console& console) {
  unsigned jobs = 1;
  if (!jobs_of(arguments, console, &jobs)) return EXIT_USAGE;
  if (arguments.positional.size() < 2) {
    text::usage_error(console.err, arguments.where, text::MISSING_ARGUMENT, "OUT");
    return EXIT_USAGE;
  }
  // The last positional argument is the destination and those before it are archives, hence the
  // check for at least two.
  const std::string out = arguments.positional.back();
  const std::vector<std::string> paths(arguments.positional.begin(), arguments.positional.end() - 1);
  const gamedata::IncludePatterns includes(arguments.all_values("--include"));
  const bool force = arguments.has_flag("--force");
  int status = EXIT_DONE;

  std::vector<archive::Archive> archives;
  std::vector<std::string> archive_paths;
  for (const std::string& path : paths) {
    std::optional<archive::Archive> opened = open_and_say(path, console);
    if (!opened) {
      status = EXIT_NOT_WRITTEN;
      continue;
    }
    // The two vectors grow together, so one index serves both. An archive that was refused is in
    // neither, and indices therefore do not match those of `paths`.
    archives.push_back(std::move(*opened));
    archive_paths.push_back(path);
  }

  // The plan: each name once, the later copy winning.
  struct Item {
    // Indices into `archives` and into that archive's entries. They stay valid because neither
    // vector changes once the plan is begun.
    std::size_t archive = 0, entry = 0;
    std::string name;      // UTF-8, as in the archive
    std::string relative;  // '/' between parts
  };
  std::vector<Item> items;
  std::unordered_map<std::string, std::size_t> by_key;
  std::uint64_t replaced = 0, failed = 0;
  for (std::size_t a = 0; a < archives.size(); ++a) {
    for (std::size_t e = 0; e < archives[a].entries.size(); ++e) {
      const archive::Entry& entry = archives[a].entries[e];
      Item item{a, e, common::cp1251_to_utf8(entry.name), {}};
      // Checked before the name is made into a path, so a refused name never reaches the file
      // system. It counts as failed even when --include would have left it out, since the patterns
      // are tried afterwards.
      const archive::NameRefusal refusal = archive::check_entry_name(item.name);
      if (refusal != archive::NameRefusal::NONE) {
        text::entry_failed(console.err, archive_paths[a], item.name,
                           std::string(text::NAME_REFUSED) + std::string(text::name_refusal_text(refusal)), false);
        ++failed;
        continue;
      }
      item.relative = archive::relative_path_of(item.name);
      if (!includes.includes(item.relative)) continue;
      // The key ignores ASCII case, so "Textures/A.dds" and "textures/a.dds" are one item and
      // would not be written twice to the same file where the file system ignores case. The slash
      // added for a folder keeps it apart from a file of the same name.
      std::string key = item.relative;
      for (char& c : key) c = common::ascii_lower(c);
      if (entry.folder()) key.push_back('/');
      const auto found = by_key.find(key);
      if (found == by_key.end()) {
        // The index is taken before the push, when size() is still the position the new item will
        // get.
        by_key[key] = items.size();
        items.push_back(std::move(item));
        continue;
      }
      Item& earlier = items[found->second];
      if (!entry.folder()) {
        if (earlier.name != item.name)
          text::case_clash(console.err, earlier.name, archive_paths[earlier.archive], item.name, archive_paths[a]);
        // Counts overrides between archives, not repeats within one: a file found in three
        // archives adds 2.
        if (earlier.archive != a) ++replaced;
      }
      // The winner takes the earlier item's slot, so the index in by_key remains right and the
      // name is still planned once.
      earlier = std::move(item);
    }
  }

  // The folders first, from this thread, so that the workers only write files.
  std::error_code ec;
  const std::optional<std::string> native_out = archive::native_path(out);
  if (!native_out) {
    text::cannot_create_folder(console.err, out, {});
    return EXIT_NOT_WRITTEN;
  }
  fs::create_directories(fs::path(*native_out), ec);
  // A separate error code, so that asking for the type cannot overwrite the reason in `ec` that
  // the message below needs.
  std::error_code type_ec;
  if (ec || !fs::is_directory(fs::path(*native_out), type_ec)) {
    // A file where OUT goes is made no folder without an error of its own.
    text::cannot_create_folder(console.err, out,
                               common::FileFailure::system(ec ? ec : std::make_error_code(std::errc::not_a_directory)));
    return EXIT_NOT_WRITTEN;
  }
  // Each folder is created once, however many files it holds. Parents of files are added too,
  // because an archive may hold a file without an entry for its folder.
  std::set<std::string> folders;
  std::vector<std::size_t> files;
  // Runs parallel to `items`. A slot stays empty when the path could not be converted, and such an
  // item is not put in `files`, so the workers never meet it.
  std::vector<std::string> native(items.size());
  std::uint64_t folder_count = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    const archive::Archive& a = archives[item.archive];
    const std::optional<std::string> path = archive::native_path(out + "/" + item.relative);
    if (!path) {
      text::entry_failed(console.err, archive_paths[item.archive], item.name, text::NAME_NOT_IN_CODE_PAGE, true);
      ++failed;
      continue;
    }
    native[i] = *path;
    const bool is_folder = a.entries[item.entry].folder();
    if (is_folder) {
      folders.insert(native[i]);
      ++folder_count;
    } else {
      folders.insert(fs::path(native[i]).parent_path().string());
      files.push_back(i);
    }
  }
  for (const std::string& folder : folders) {
    // A folder that fails does not stop the run: files meant for it are refused when they are
    // opened and are counted there.
    fs::create_directories(fs::path(folder), ec);
    if (ec) text::cannot_create_folder(console.err, folder, common::FileFailure::system(ec));
  }

  gamedata::InterruptionWatch watch;
  gamedata::StatusLine status_line(console.err);
  std::mutex console_mutex;
  std::atomic<std::uint64_t> written{0}, bytes{0}, left_alone{0}, done{0}, not_written{0};
  for_each_on_threads(files.size(), jobs, [&](std::size_t n) {
    // After a signal the remaining files are passed over without being counted, while those in
    // progress run on to their own end.
    if (watch.signal() != 0) return;
    const Item& item = items[files[n]];
    const archive::Archive& a = archives[item.archive];
    const archive::Entry& entry = a.entries[item.entry];
    const std::string& path = native[files[n]];
    // The lock keeps messages of two threads from mixing, and the status line is cleared first so
    // that the message does not land on it. The mutex is not recursive, so `print` must not call
    // say() again.
    auto say = [&](auto&& print) {
      const std::lock_guard<std::mutex> lock(console_mutex);
      status_line.clear();
      print();
    };
    // A file already there: the same bytes are left alone; others kept
    // unless --force.
    std::error_code stat_ec;
    if (fs::is_regular_file(fs::path(path), stat_ec)) {
      bool same = false;
      // Comparing sizes first spares reading a file that cannot match. On an error file_size
      // returns a value that means nothing, so stat_ec is tested as well.
      if (fs::file_size(fs::path(path), stat_ec) == entry.size_real && !stat_ec) {
        std::FILE* existing = common::open_file(path.c_str(), "rb");
        if (existing != nullptr) {
          std::vector<std::uint8_t> block(1 << 20);
          std::uint32_t crc = 0;
          std::size_t got = 0;
          // The checksum is carried from block to block, so the file is never held whole in
          // memory; each thread needs 1 MiB for its block.
          while ((got = std::fread(block.data(), 1, block.size(), existing)) > 0)
            crc = archive::crc32_of(std::span<const std::uint8_t>(block.data(), got), crc);
          // A read that broke off does not count as a match. Where the entry carries no CRC, the
          // equal size and a complete read decide.
          same = !std::ferror(existing) && (!entry.has_crc || crc == entry.crc);
          std::fclose(existing);
        }
      }
      if (same) {
        ++left_alone;
        ++done;
        return;
      }
      if (!force) {
        say([&] { text::existing_kept(console.err, out + "/" + item.relative, item.name, archive_paths[item.archive]); });
        // A file kept this way counts as not written, so the run ends with EXIT_NOT_WRITTEN,
        // unlike one found to be the same already.
        ++not_written;
        ++done;
        return;
      }
    }
    // Bytes go to a temporary file until keep(), so a damaged entry or a full disk leaves an
    // existing file as it was, even with --force.
    common::OutputFile file;
    if (!file.open(path.c_str())) {
      say([&] { text::cannot_create(console.err, out + "/" + item.relative, file.failure()); });
      ++not_written;
      ++done;
      return;
    }
    std::FILE* stream = file.stream();
    const archive::BodyResult result = archive::read_body(*a.file, entry, [stream](std::span<const std::uint8_t> b) {
      // The test for an empty block comes first because its data pointer may be null, which fwrite
      // should not be given. A short write returns false and ends up as SINK_FAILED below.
      return b.empty() || std::fwrite(b.data(), 1, b.size(), stream) == b.size();
    });
    if (result.error == archive::BodyError::SINK_FAILED) {
      // The write failed, not the archive: the file and the system's reason.
      file.discard();
      if (watch.signal() == 0) say([&] { text::write_failed(console.err, out + "/" + item.relative, file.failure()); });
      ++not_written;
    } else if (!result.ok()) {
      file.discard();
      say([&] {
        text::entry_failed(console.err, archive_paths[item.archive], item.name, text::body_problem_text(result), true);
      });
      ++not_written;
    } else if (!file.keep()) {
      // The last buffered bytes are written out here, so a full disk may show itself only now,
      // after each fwrite has succeeded.
      if (watch.signal() == 0) say([&] { text::write_failed(console.err, out + "/" + item.relative, file.failure()); });
      ++not_written;
    } else {
      ++written;
      bytes += entry.size_real;
    }
    // The increment's own result is kept, since another thread may raise `done` again before the
    // line is shown.
    const std::uint64_t finished = ++done;
    if (status_line.active()) {
      const std::lock_guard<std::mutex> lock(console_mutex);
      status_line.show(text::extract_status(finished, files.size(), item.relative));
    }
  });
  status_line.clear();
  // Joins the workers' failures to the names refused and the paths not converted earlier. The
  // threads have ended by now, so the totals are final and no lock is needed.
  failed += not_written;
  text::extracted(console.out, written, bytes, folder_count, archives.size(), out);
  if (left_alone > 0) text::already_there(console.out, left_alone, out);
  if (replaced > 0) text::replaced_by_later(console.out, replaced);
  if (failed > 0) {
    text::not_written(console.out, failed);
    status = EXIT_NOT_WRITTEN;
  }
  return with_signal(watch, status);
}

// The caller must have made sure that both positional arguments are there, as they are read
// without a check. Each option is checked before packing starts, so a usage error leaves no output
// behind.
int run_archive_pack(const Arguments& arguments, Console& console) {
  archive::PackOptions options;
  options.folder = arguments.positional[0];
  options.out = arguments.positional[1];
  if (!jobs_of(arguments, console, &options.jobs)) return EXIT_USAGE;
  if (const std::string* game = arguments.value("--game")) {
    if (*game == "soc") {
      options.game = archive::PackGame::SOC;
    } else if (*game != "cop") {
      // "cop" needs no assignment, since it leaves the default of PackOptions in place.
      text::usage_error(console.err, arguments.where, text::ARCHIVE_GAME_VALUE, *game);
      return EXIT_USAGE;
    }
  }
  if (const std::string* split = arguments.value("--split")) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(split->data(), split->data() + split->size(), value);
    std::string_view rest(parsed.ptr, static_cast<std::size_t>(split->data() + split->size() - parsed.ptr));
    std::uint64_t unit = 1;
    // One letter may follow the number, in either case: "64m" gives 64 * 1048576 = 67108864 bytes,
    // and a bare number is bytes. An unknown letter makes the unit 0, and a longer ending such as
    // "mb" stays in `rest`; both are refused below.
    if (rest.size() == 1) {
      const char u = common::ascii_lower(rest[0]);
      unit = u == 'k' ? 1024ull : u == 'm' ? 1024ull * 1024 : u == 'g' ? 1024ull * 1024 * 1024 : 0;
      rest.remove_prefix(1);
    }
    constexpr std::uint64_t MAX_SPLIT = 4ull * 1024 * 1024 * 1024;
    // The limit is divided instead of multiplying the value, which could overflow: with "m" it is
    // 4096, so "4096m" passes and "4097m" does not. The test for unit 0 must stay ahead of that
    // division.
    if (parsed.ec != std::errc() || !rest.empty() || unit == 0 || value == 0 || value > MAX_SPLIT / unit) {
      text::usage_error(console.err, arguments.where, text::ARCHIVE_SPLIT_VALUE, *split);
      return EXIT_USAGE;
    }
    options.split_bytes = value * unit;
  }
  if (const std::string* entry_point = arguments.value("--entry-point")) {
    // Relies on --game having been handled above, so these two blocks must keep their order.
    if (options.game == archive::PackGame::SOC) {
      text::usage_error(console.err, arguments.where, text::ARCHIVE_ENTRY_POINT_WITH_SOC);
      return EXIT_USAGE;
    }
    // The entry point is stored in CP1251, so text that the code page cannot express is refused,
    // as is a value from which no folder can be taken.
    const std::optional<std::string> encoded = common::utf8_to_cp1251(*entry_point);
    if (!encoded || !archive::entry_point_folder(*encoded)) {
      text::usage_error(console.err, arguments.where, text::ARCHIVE_ENTRY_POINT_VALUE, *entry_point);
      return EXIT_USAGE;
    }
    options.entry_point = *encoded;
  }
  const std::string out_name = fs::path(options.out).filename().string();
  if (!archive::is_archive_name(out_name)) {
    text::usage_error(console.err, arguments.where, text::ARCHIVE_OUT_NOT_ARCHIVE, options.out);
    return EXIT_USAGE;
  }
  if (options.game == archive::PackGame::SOC) {
    std::string lower = options.out;
    // Lowered so that ".XDB" is caught like ".xdb".
    for (char& c : lower) c = common::ascii_lower(c);
    if (lower.find(".xdb") != std::string::npos) {
      text::usage_error(console.err, arguments.where, text::ARCHIVE_SOC_XDB, options.out);
      return EXIT_USAGE;
    }
  }
  gamedata::InterruptionWatch watch;
  gamedata::StatusLine status_line(console.err);
  // Both callbacks hold references to locals of this function, which is sound because
  // pack_folder() returns before they go out of scope.
  options.stop_requested = [&watch] { return watch.signal() != 0; };
  if (status_line.active()) {
    options.progress = [&](const archive::PackProgress& p) {
      // The shift by 20 turns bytes into whole MiB, rounded down: 5767168 bytes, or 5.5 MiB, show
      // as 5.
      status_line.show(text::pack_status(p.files_done, p.files_total, p.bytes_done >> 20, p.bytes_total >> 20,
                                         p.current));
    };
  }
  const archive::PackResult result = archive::pack_folder(options);
  status_line.clear();
  if (!result.ok()) {
    for (const archive::PackProblem& problem : result.problems) {
      // Being stopped is no problem of the folder, so it gets no line of its own; the exit status
      // carries the signal.
      if (problem.error == archive::PackError::STOPPED) continue;
      text::line(console.err, {text::pack_problem_text(problem, options.folder)});
    }
    console.err.put(text::NOTHING_PACKED);
    return with_signal(watch, EXIT_NOT_WRITTEN);
  }
  for (const archive::PackedVolume& volume : result.volumes)
    text::wrote_volume(console.out, volume.path, volume.files, volume.folders, volume.bytes);
  text::packed(console.out, result.files, result.bytes_in, result.compressed, result.shared, result.bytes_out);
  // A signal that came too late to stop the packing still shows in the exit status, although the
  // volumes were written and are reported.
  return with_signal(watch, EXIT_DONE);
}

}  // namespace fictor
