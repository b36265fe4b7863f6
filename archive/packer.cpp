/*
 * Packs a folder into one or more archive volumes. pack_folder lists and checks the whole tree
 * first, sorts it by archive name and plans the volumes from the unpacked sizes. Worker threads
 * then read, checksum and compress the files through pack_one, while the calling thread writes the
 * bodies in sorted order; the two sides share the packed results and the counters next, written
 * and quit under one mutex and one condition variable. A volume is an optional header chunk, a
 * data chunk and a compressed file table. The output files are kept only once all volumes are
 * written.
 */
#include "archive/packer.h"

#include <lzo1x.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "archive/archive_format.h"
#include "archive/body.h"
#include "common/cp1251.h"
#include "archive/file_table.h"
#include "archive/header.h"
#include "archive/lzhuf.h"
#include "archive/table_cipher.h"
#include "archive/volume_file.h"
#include "common/ascii_case.h"
#include "common/file_open.h"
#include "common/little_endian.h"
#include "common/output_file.h"

namespace archive {

namespace {

namespace fs = std::filesystem;

// The size is the one seen while listing. The volumes are planned from it, so read_whole refuses a
// file that has another size when it is read.
struct Source {
  std::string relative;  // UTF-8, '/'
  std::string name;      // in the archive: cp1251, lower case, '\'
  fs::path path;
  std::uint64_t size = 0;
  bool folder = false;
};

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

bool must_be_stored(std::string_view name) {
  const std::size_t slash = name.rfind('\\');
  // Only the part after the last '\' is compared, so a folder's name cannot make a file count as
  // streamed.
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  for (std::string_view streamed : STREAMED_NAMES)
    if (common::equal_ignoring_case(file, streamed)) return true;
  for (std::string_view extension : STREAMED_EXTENSIONS)
    if (common::ends_with_ignoring_case(file, extension)) return true;
  return false;
}

// A bound on the LZHUF stream of `table_bytes` of records: no code is
// longer than twice a byte's bits over a table's symbols (measured on
// random bytes, the worst case: 1.13 times), with room to spare.
std::uint64_t table_stream_bound(std::uint64_t table_bytes) { return 4 + 2 * table_bytes + 64; }

// Expects the cp1251 form of the name, whose length is the one stored in the record; the UTF-8
// form may be longer.
std::uint64_t record_bytes(const std::string& name) { return RECORD_SIZE_FIELD + RECORD_FIXED_BYTES + name.size(); }

// Why a file was not read whole as it was listed: the system's reason,
// or `changed` when it no longer has the size it was listed with.
struct ReadFailure {
  // If the read itself failed, `changed` stays false and this says why. If only the size differs,
  // this is empty.
  common::FileFailure why;
  bool changed = false;
  explicit operator bool() const { return why || changed; }
};

// A file read, checked and packed by a worker.
struct Packed {
  // Set under the mutex together with the other fields; the writer waits for it before it takes
  // them.
  bool done = false;
  ReadFailure failed;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> lzo;  // empty: stored
  std::uint32_t crc = 0;
};

// Used by the workers for the first read and by the writer to read an earlier file again before
// sharing its body.
ReadFailure read_whole(const Source& source, std::vector<std::uint8_t>* bytes) {
  ReadFailure failure;
  common::FileContents contents = read_listed_file(source.path);
  failure.why = contents.failure;
  *bytes = std::move(contents.bytes);
  // The file must hold what it held when listed.
  failure.changed = !failure.why && bytes->size() != source.size;
  return failure;
}

// `work` is the compressor's scratch memory of LZO1X_1_MEM_COMPRESS bytes; each worker owns one
// and uses it for file after file. Where this returns early without a failure, `lzo` stays empty
// and the file is stored as it is.
void pack_one(const Source& source, std::vector<std::uint8_t>& work, Packed* out) {
  out->failed = read_whole(source, &out->plain);
  if (out->failed) return;
  out->crc = crc32_of(out->plain);
  // A file shorter than LZO_MIN_SAVING cannot save that much, so compressing it would be wasted
  // work. The CRC is taken before this, since stored files need it as well.
  if (out->plain.size() < LZO_MIN_SAVING || must_be_stored(source.name)) return;
  // Data that does not compress grows a little under LZO1X, so the buffer is larger than the
  // input: 1600 bytes get 1600 + 100 + 67 = 1767.
  std::vector<std::uint8_t> lzo(out->plain.size() + out->plain.size() / 16 + 64 + 3);
  lzo_uint length = 0;
  if (lzo1x_1_compress(out->plain.data(), out->plain.size(), lzo.data(), &length, work.data()) != LZO_E_OK) return;
  // Stored unless LZO1X saves more than 16 bytes: then the sizes also
  // always differ, which is what tells the engine a body is compressed.
  if (length + LZO_MIN_SAVING > out->plain.size()) return;
  lzo.resize(length);
  out->lzo = std::move(lzo);
}

struct Volume {
  std::size_t first = 0, end = 0;  // files [first, end) of the sorted list
  bool folders = false;            // holds the folder records
};

// Writes the bytes; false on a failed write, with errno saying why.
bool put(std::FILE* file, const void* data, std::size_t size) {
  // An empty body counts as written without a call to fwrite.
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}
// Writes a chunk's head, the id first and then the size. pack_folder relies on this order when it
// goes back to fill in a size 4 bytes further on.
bool put_u32s(std::FILE* file, std::uint32_t a, std::uint32_t b) {
  std::uint8_t bytes[8];
  common::store_u32(bytes, a);
  common::store_u32(bytes + 4, b);
  return put(file, bytes, 8);
}

}  // namespace

bool is_archive_name(std::string_view path) {
  // The last dot counts: "game.db12" and "game.bak.db" are archives, "game.db.bak" is not.
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = path.substr(dot);
  auto starts = [&](std::string_view prefix) {
    return extension.size() >= prefix.size() && common::equal_ignoring_case(extension.substr(0, prefix.size()), prefix);
  };
  return starts(".db") || starts(".xdb");
}

// With a count of 3, both "gamedata.db" and "gamedata.db0" give "gamedata.db0", "gamedata.db1" and
// "gamedata.db2". A single volume keeps the name exactly as given.
std::vector<std::string> volume_names(const std::string& out, std::size_t count) {
  if (count <= 1) return {out};
  std::string stem = out;
  // Without a dot this is npos, and npos + 1 wraps to 0, so the loop below may then strip digits
  // from the whole name.
  const std::size_t dot = stem.rfind('.');
  while (!stem.empty() && stem.size() > dot + 1 && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

// A failure leaves at least one entry in `problems` and no volumes in the result. Problems with
// single names or files are collected over the whole walk, so that one run reports them together.
PackResult pack_folder(const PackOptions& options) {
  PackResult result;
  auto refuse = [&](PackError error, std::string path, std::string other = {}, std::uint64_t value = 0,
                    common::FileFailure file = {}) {
    result.problems.push_back({error, std::move(path), std::move(other), value, file});
  };
  const std::string entry_point =
      options.entry_point.empty() ? std::string(DEFAULT_ENTRY_POINT) : options.entry_point;
  // Used only to measure the length of the mounted path; it is not put in front of the names in
  // the table.
  const std::string mount = options.game == PackGame::SOC ? std::string("gamedata\\")
                                                          : entry_point_folder(entry_point).value_or("");
  // An empty header means that no header chunk is written; the size sums and the writer below test
  // for that.
  const std::string header = options.game == PackGame::COP ? header_text(entry_point) : std::string();
  const std::uint64_t split = options.split_bytes == 0 ? DEFAULT_SPLIT_BYTES : options.split_bytes;

  // The files and folders below FOLDER. The volumes themselves are left
  // out where OUT is inside it.
  std::vector<Source> folders, files;
  std::error_code ec;
  const fs::path root = fs::path(options.folder);
  const fs::path out_parent = fs::absolute(fs::path(options.out), ec).parent_path();
  const std::string out_stem = volume_names(options.out, 2)[0];
  const std::string out_stem_name = fs::path(out_stem).filename().string();
  // Asking for two volumes gives a first name ending in "0". Without that digit it is a prefix of
  // every volume's name: "gamedata.db0" becomes "gamedata.db".
  const std::string out_stem_base = out_stem_name.substr(0, out_stem_name.size() - 1);
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec) {
    refuse(PackError::FOLDER_UNREADABLE, options.folder, {}, 0, common::FileFailure::system(ec));
    return result;
  }
  // The folder whose listing failed, where the walk was when it did.
  std::string listing = options.folder;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    const bool is_folder = entry.is_directory(type_ec);
    if (!is_folder && !entry.is_regular_file(type_ec)) continue;
    // Only files directly in the output's own folder are held against its names; a file of the
    // same name deeper in the tree is packed.
    if (!is_folder && fs::absolute(entry.path().parent_path(), type_ec) == out_parent) {
      const std::string file = entry.path().filename().string();
      unsigned long pid = 0;
      if (file == fs::path(options.out).filename().string() || file.rfind(out_stem_base, 0) == 0 ||
          common::is_temporary_file_name(file, &pid))
        continue;
    }
    Source source;
    source.path = entry.path();
    source.relative = utf8_of(entry.path().lexically_relative(root));
    source.folder = is_folder;
    std::string name = source.relative;
    // Folding can make two different files equal, such as "A.txt" and "a.txt"; the clash check
    // after the sort finds them.
    for (char& c : name) c = c == '/' ? '\\' : common::ascii_lower(c);
    if (is_folder) {
      // The '\' at the end keeps a folder's name from being equal to a file's.
      name.push_back('\\');
      listing = entry.path().string();
    }
    const std::optional<std::string> encoded = common::utf8_to_cp1251(name);
    if (!encoded) {
      refuse(PackError::NAME_NOT_CP1251, source.relative);
      continue;
    }
    source.name = *encoded;
    if (mount.size() + source.name.size() > MAX_MOUNTED_PATH_BYTES) {
      refuse(PackError::PATH_TOO_LONG, source.relative, {}, mount.size() + source.name.size());
      continue;
    }
    if (!is_folder) {
      source.size = entry.file_size(type_ec);
      if (type_ec) {
        refuse(PackError::READ_FAILED, source.relative, {}, 0, common::FileFailure::system(type_ec));
        continue;
      }
      // What a volume holding this file alone would need besides its body: the header chunk if
      // there is one, 16 bytes for the heads of the data and table chunks, and the bound for a
      // table of one record.
      const std::uint64_t overhead = (header.empty() ? 0 : 8 + header.size()) + 16 +
                                     table_stream_bound(record_bytes(source.name));
      if (source.size + overhead > MAX_VOLUME_BYTES) {
        refuse(PackError::FILE_TOO_LARGE, source.relative, {}, source.size);
        continue;
      }
    }
    (is_folder ? folders : files).push_back(std::move(source));
  }
  // A failed increment ends the walk like a normal finish, so only this test tells the two apart.
  if (ec) {
    refuse(PackError::FOLDER_UNREADABLE, listing, {}, 0, common::FileFailure::system(ec));
    return result;
  }
  if (!result.problems.empty()) return result;
  if (folders.empty() && files.empty()) {
    refuse(PackError::FOLDER_EMPTY, options.folder);
    return result;
  }
  auto by_name = [](const Source& a, const Source& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  for (const std::vector<Source>* list : {&folders, &files}) {
    // After the sort equal names are neighbours, so comparing each with the one before finds every
    // clash.
    for (std::size_t i = 1; i < list->size(); ++i)
      if ((*list)[i].name == (*list)[i - 1].name)
        refuse(PackError::NAME_CLASH, (*list)[i - 1].relative, (*list)[i].relative);
  }
  if (!result.problems.empty()) return result;

  // The volumes, planned from the files' own sizes.
  const std::uint64_t limit = std::min<std::uint64_t>(split, MAX_VOLUME_BYTES);
  const std::uint64_t fixed = (header.empty() ? 0 : 8 + header.size()) + 16;
  std::uint64_t folder_records = 0;
  for (const Source& f : folders) folder_records += record_bytes(f.name);
  std::vector<Volume> volumes(1);
  volumes[0].folders = true;
  // All folder records go into the first volume, so its table starts out with their weight.
  std::uint64_t volume_data = 0, volume_records = folder_records;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::uint64_t records = volume_records + record_bytes(files[i].name);
    const bool holds_any = volumes.back().end > volumes.back().first;
    // An upper estimate, as a body is never written larger than its file. With a limit of 1000, 16
    // fixed bytes, 500 of data so far, a file of 400 and 50 bytes of records (bound 4 + 100 + 64 =
    // 168), the sum is 1084 and a new volume begins. A volume's first file is taken whatever the
    // sum, so one larger than the split size gets a volume and none is left without files.
    if (holds_any && fixed + volume_data + files[i].size + table_stream_bound(records) >= limit) {
      volumes.push_back({i, i, false});
      volume_data = 0;
      // The new volume's table begins with this file's record alone.
      volume_records = record_bytes(files[i].name);
    } else {
      volume_records = records;
    }
    volume_data += files[i].size;
    volumes.back().end = i + 1;
  }
  const std::vector<std::string> names = volume_names(options.out, volumes.size());

  // Workers pack the files in order, at most a window ahead of the writer.
  const unsigned jobs = std::max(1u, options.jobs);
  // Bounds the memory held in finished files. With 4 jobs the window is 8: file 8 is not begun
  // until the writer has taken file 0.
  const std::size_t window = 2 * static_cast<std::size_t>(jobs);
  std::vector<Packed> packed(files.size());
  std::mutex mutex;
  std::condition_variable changed;
  // `next` is the first file no worker has taken, `written` the number the writer has taken out of
  // `packed`. Both are read and changed under the mutex once the workers run.
  std::size_t next = 0, written = 0;
  bool quit = false;
  auto worker = [&] {
    std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // The file the writer waits for is always inside the window, so workers and writer cannot
        // end up waiting for each other.
        changed.wait(lock, [&] { return quit || next >= files.size() || next < written + window; });
        if (quit || next >= files.size()) return;
        i = next++;
      }
      Packed one;
      // Reading and compressing happen outside the lock; only the hand-over is done under it.
      pack_one(files[i], work, &one);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        one.done = true;
        packed[i] = std::move(one);
      }
      changed.notify_all();
    }
  };
  // LZO has to be initialised before its first use, so this stands before the threads start. Being
  // static, it runs once in the process.
  static const bool lzo_ready = lzo_init() == LZO_E_OK;
  (void)lzo_ready;
  std::vector<std::thread> threads;
  // No more threads than files. With folders only, a single worker starts and returns at once.
  for (unsigned t = 0; t < std::min<std::size_t>(jobs, std::max<std::size_t>(files.size(), 1)); ++t)
    threads.emplace_back(worker);
  // The threads use local variables of this function and have to be joined before it ends. Every
  // way out of the writing loop is therefore a break that leads to the one call below; a return in
  // between would destroy running threads and end the program.
  auto stop_workers = [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  };

  common::OutputFileSet set;
  PackProgress progress;
  progress.files_total = files.size();
  // Counted in unpacked bytes, as bytes_done is, so the two meet at the end.
  for (const Source& f : files) progress.bytes_total += f.size;
  bool failed = false;
  for (std::size_t v = 0; v < volumes.size() && !failed; ++v) {
    const Volume& volume = volumes[v];
    std::FILE* out = set.open(names[v].c_str());
    if (out == nullptr) {
      refuse(PackError::CANNOT_CREATE, names[v], {}, 0, set.failure());
      failed = true;
      break;
    }
    std::vector<Entry> entries;
    if (volume.folders) {
      for (const Source& f : folders) {
        Entry e;
        e.name = f.name;
        e.kind = BodyKind::FOLDER;
        entries.push_back(e);
      }
    }
    std::uint64_t position = 0;
    bool ok = true;
    // From here on each write depends on `ok`, so after a failure nothing more is written and
    // errno still belongs to the write that failed.
    if (!header.empty()) ok = put_u32s(out, CHUNK_HEADER, static_cast<std::uint32_t>(header.size())) &&
                              put(out, header.data(), header.size());
    position = header.empty() ? 0 : 8 + header.size();
    const std::uint64_t data_header_at = position;
    // The size is not known yet: 0 holds its place until the bodies and any padding are written.
    ok = ok && put_u32s(out, CHUNK_DATA, 0);
    position += 8;
    const std::uint64_t data_start = position;
    // (size, crc) -> the first file of this volume with them.
    std::multimap<std::pair<std::uint64_t, std::uint32_t>, std::size_t> seen;
    // The table entries of the files in `seen`, by file index, from which a duplicate copies the
    // place of its body.
    std::map<std::size_t, Entry> first_entries;
    for (std::size_t i = volume.first; i < volume.end && ok; ++i) {
      Packed one;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return packed[i].done; });
        // Taking the result out and putting an empty one in its place frees the file's memory.
        // Raising `written` then moves the window on by one, and the notify below wakes workers
        // waiting for that.
        one = std::move(packed[i]);
        packed[i] = Packed();
        written = i + 1;
      }
      changed.notify_all();
      // Asked once per file, so a stop takes effect after the file in hand has been awaited.
      if (options.stop_requested && options.stop_requested()) {
        refuse(PackError::STOPPED, {});
        ok = false;
        break;
      }
      if (one.failed) {
        refuse(PackError::READ_FAILED, files[i].relative, {}, 0, one.failed.why);
        ok = false;
        break;
      }
      Entry e;
      e.name = files[i].name;
      e.size_real = static_cast<std::uint32_t>(one.plain.size());
      e.crc = one.crc;
      // An identical file of this volume already written: its body.
      bool shared = false;
      // Kept per volume, because an offset means nothing outside its own volume file.
      const auto range = seen.equal_range({one.plain.size(), one.crc});
      for (auto s = range.first; s != range.second && !shared; ++s) {
        std::vector<std::uint8_t> earlier;
        // Equal size and CRC do not prove equal content, so the earlier file is read again and
        // compared byte by byte. If it cannot be read now, the body is simply written a second
        // time.
        if (!read_whole(files[s->second], &earlier) && earlier == one.plain) {
          const Entry& first = first_entries[s->second];
          e.kind = first.kind;
          e.size_stored = first.size_stored;
          e.offset = first.offset;
          shared = true;
        }
      }
      if (!shared) {
        const std::vector<std::uint8_t>& body = one.lzo.empty() ? one.plain : one.lzo;
        e.kind = one.lzo.empty() ? BodyKind::STORED : BodyKind::LZO;
        e.size_stored = static_cast<std::uint32_t>(body.size());
        // Counted from the start of the volume file, not of the data chunk: without a header chunk
        // the first body is at 8, right after the data chunk's head.
        e.offset = static_cast<std::uint32_t>(position);
        ok = put(out, body.data(), body.size());
        position += body.size();
        result.compressed += !one.lzo.empty();
        // Empty files have no body worth sharing and are left out of the search.
        if (!one.plain.empty()) {
          seen.insert({{one.plain.size(), one.crc}, i});
          first_entries[i] = e;
        }
      } else {
        ++result.shared;
      }
      result.bytes_in += one.plain.size();
      entries.push_back(e);
      ++progress.files_done;
      progress.bytes_done += one.plain.size();
      if (options.progress) {
        const std::string current = common::cp1251_to_utf8(files[i].name);
        progress.current = current;
        options.progress(progress);
      }
    }
    if (!ok) {
      // A stop or a failed read has already added its problem. If there is none, it was a write
      // that failed.
      if (result.problems.empty()) refuse(PackError::WRITE_FAILED, names[v], {}, 0, common::FileFailure::system(errno));
      failed = true;
      break;
    }
    // The table, encoded (and encrypted for the first game); chunk 0
    // padded so that the file is not shorter than the decoded table.
    const std::vector<std::uint8_t> table = write_release_table(entries);
    std::vector<std::uint8_t> stream = lzhuf_encode(table);
    // Encrypted after compression, so a reader has to decrypt first and then decode.
    if (options.game == PackGame::SOC) stream = cipher_for(TableKey::WORLDWIDE).encrypt(stream);
    const std::uint64_t total = position + 8 + stream.size();
    if (total < table.size()) {
      // With 1000 bytes in total and a decoded table of 1200, 200 zero bytes follow the last body.
      const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(table.size() - total), 0);
      ok = put(out, zeros.data(), zeros.size());
      position += zeros.size();
    }
    // Taken after the padding, which thus counts as part of the data chunk, and before the table
    // chunk is written.
    const std::uint64_t data_size = position - data_start;
    ok = ok && put_u32s(out, CHUNK_TABLE | CHUNK_COMPRESSED, static_cast<std::uint32_t>(stream.size())) &&
         put(out, stream.data(), stream.size());
    std::uint8_t size_field[4];
    common::store_u32(size_field, static_cast<std::uint32_t>(data_size));
    // Goes back over the 4 bytes of the chunk's id to the placeholder size, then returns to the
    // end of the file.
    ok = ok && seek_to(out, data_header_at + 4) && put(out, size_field, 4) && seek_to_end(out);
    if (!ok) {
      refuse(PackError::WRITE_FAILED, names[v], {}, 0, common::FileFailure::system(errno));
      failed = true;
      break;
    }
    PackedVolume packed_volume;
    packed_volume.path = names[v];
    packed_volume.bytes = position + 8 + stream.size();
    for (const Entry& e : entries) (e.folder() ? packed_volume.folders : packed_volume.files) += 1;
    result.bytes_out += packed_volume.bytes;
    result.volumes.push_back(packed_volume);
  }
  // Reached after success and failure alike. After a failure workers may still wait for the window
  // to move, and `quit` is what releases them.
  stop_workers();
  if (failed) {
    // One failed volume drops the whole set, including volumes already complete.
    set.discard_all();
    result.volumes.clear();
    return result;
  }
  // Keeping the files can fail as well. The problem names the destination that failed, or the last
  // volume if none is given.
  if (!set.keep_all()) {
    refuse(PackError::WRITE_FAILED, set.failed_destination().empty() ? names.back() : set.failed_destination(), {}, 0,
           set.failure());
    result.volumes.clear();
    return result;
  }
  result.files = files.size();
  result.folders = folders.size();
  return result;
}

}  // namespace archive
