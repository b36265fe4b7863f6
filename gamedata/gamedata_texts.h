#pragma once
// Every text of the game folder conversion ("fictor gamedata"): what it
// prints while it runs and at the end, and what OUT/conversion-log.txt
// holds, each beside the printf format whose bytes it gives. The command
// line's own texts (the usage, its errors) are fictor's
// (fictor/fictor_texts.h).
//
// Paths in these texts are relative to GAMEDATA ("meshes/x.ogf") or, for
// an output, to OUT.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "archive/body.h"
#include "archive/fsgame.h"
#include "common/buffered_writer.h"
#include "common/file_open.h"

namespace gamedata::text {

using Out = common::BufferedWriter;

// ---------------------------------------------------------------------------
// The game's archives, as every command of fictor says what is wrong with
// them (fictor/fictor_texts.h takes these from here).

// The parts one after the other (appended, not added up: MinGW's GCC 12
// warns falsely, -Wrestrict, on a literal plus a string).
inline std::string joined_text(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// Why an archive's entry gives no bytes ("its CRC is %08x, not the %08x of
// its record", ...).
inline std::string body_problem_text(const archive::BodyResult& r);

// ---------------------------------------------------------------------------
// Why a file cannot be read or written, as every command of fictor says it
// (fictor/fictor_texts.h takes it from here): the system's own text for its
// reason, as strerror gives it ("No such file or directory", "Permission
// denied", "Input/output error"), or what stands at the path.
inline void file_failure_reason(Out& out, const common::FileFailure& failure) {
  using Kind = common::FileFailure::Kind;
  switch (failure.kind) {
    case Kind::NONE: return;
    case Kind::SYSTEM: out.put(std::strerror(failure.error_number)); return;
    case Kind::FOLDER: out.put("it is a folder"); return;
    case Kind::NOT_A_REGULAR_FILE: out.put("it is not a regular file (a pipe, a device or a socket)"); return;
    case Kind::EMPTY: out.put("the file is empty"); return;
    case Kind::TOO_LARGE: out.put("the file is larger than this program can hold in memory"); return;
    case Kind::ARCHIVED_ENTRY: {
      archive::BodyResult body;
      body.error = static_cast<archive::BodyError>(failure.error_number);
      body.value = failure.value;
      body.limit = failure.limit;
      out.put(body_problem_text(body));
      return;
    }
  }
}
// The reason as text.
inline std::string file_failure_text(const common::FileFailure& failure) {
  return common::text_of([&](Out& out) { file_failure_reason(out, failure); });
}

// Why an archive cannot be read ("its file table declares %llu bytes, more
// than the file's %llu", ...); one that cannot be opened or read at all,
// "cannot be read: %s" with the reason above.
inline std::string archive_problem_text(const archive::ArchiveProblem& p) {
  using E = archive::ArchiveError;
  const std::string value = std::to_string(p.value), limit = std::to_string(p.limit);
  const std::string record = std::to_string(p.record);
  switch (p.error) {
    case E::NONE: return "";
    case E::CANNOT_OPEN:
    case E::NOT_A_FILE:
    case E::EMPTY:
    case E::READ_FAILED:
      return p.file ? joined_text({"cannot be read: ", file_failure_text(p.file)}) : std::string("cannot be read");
    case E::NO_TABLE: return "has no file table (chunk 1)";
    case E::TABLE_CUT: return joined_text({"its file table (chunk 1) declares ", value, " bytes, but the file holds ", limit, " after its chunk header"});
    case E::TABLE_EMPTY: return "its file table declares 0 bytes: it has no records, and the engine refuses it";
    case E::TABLE_TOO_LARGE: return joined_text({"its file table declares ", value, " bytes, 2^31 or more"});
    case E::TABLE_LARGER_THAN_FILE: return joined_text({"its file table declares ", value, " bytes, more than the file's ", limit});
    case E::TABLE_RUNS_OUT: return joined_text({"its file table's stream ends after ", limit, " of the ", value, " bytes it declares"});
    case E::TABLE_UNSET_RING: return joined_text({"its file table's stream copies bytes that were never written (after ", value, " bytes)"});
    case E::TABLE_UNUSED_BYTES: return joined_text({"its file table's stream has ", value, " bytes after its end"});
    case E::TABLE_NO_SIZE: return joined_text({"its file table has ", value, " bytes, too few for its size"});
    case E::RECORD_SHORT: return joined_text({"record ", record, " of its file table gives its size as ", value, ", below 16"});
    case E::RECORD_CUT: return joined_text({"its file table ends inside record ", record});
    case E::NAME_TOO_LONG: return joined_text({"record ", record, " of its file table has a name of ", value, " bytes, longer than any path"});
    case E::NAME_UNENDED: return joined_text({"record ", record, " of its file table has a name without its end"});
    case E::BODY_BEYOND_FILE: return joined_text({"entry ", p.name, " (record ", record, ") ends at byte ", value, ", past the end of the file (", limit, " bytes)"});
    case E::UNKNOWN_LAYOUT: return "no known layout reads its file table";
  }
  return "";
}

inline std::string body_problem_text(const archive::BodyResult& r) {
  using E = archive::BodyError;
  char crc[2][9];
  for (int i = 0; i < 2; ++i) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    const std::uint64_t v = i == 0 ? r.value : r.limit;
    for (int d = 0; d < 8; ++d) crc[i][d] = DIGITS[(v >> (28 - 4 * d)) & 15];
    crc[i][8] = '\0';
  }
  const std::string value = std::to_string(r.value), limit = std::to_string(r.limit);
  switch (r.error) {
    case E::NONE: return "";
    case E::BEYOND_FILE: return joined_text({"its bytes end at byte ", value, ", past the end of the file (", limit, " bytes)"});
    case E::READ_FAILED:
      return r.file ? joined_text({"its bytes cannot be read: ", file_failure_text(r.file)})
                    : std::string("its bytes cannot be read");
    case E::PACKED_H1: return "it is marked packed, in a layout (H1) whose packing was never written down";
    case E::SIZE_UNREACHABLE: return joined_text({"its size, ", value, " bytes, is more than its ", limit, " bytes of LZO1X can give"});
    case E::LZO_DAMAGED: return joined_text({"its LZO1X bytes are damaged (liblzo2 error ", std::to_string(static_cast<std::int64_t>(r.value)), ")"});
    case E::LZO_SIZE: return joined_text({"its LZO1X bytes give ", value, " bytes, not the ", limit, " of its record"});
    case E::CRC_MISMATCH: return joined_text({"its CRC is ", crc[0], ", not the ", crc[1], " of its record"});
    case E::SINK_FAILED: return "its file could not be written";
    case E::OUT_OF_MEMORY: return "there is not enough memory to read it";
  }
  return "";
}
// ": %s" (the reason above), or nothing when no reason is known (a writer
// that stopped for a reason of its own).
inline void file_failure_suffix(Out& out, const common::FileFailure& failure) {
  if (!failure) return;
  out.put(": ");
  file_failure_reason(out, failure);
}

// ---------------------------------------------------------------------------
// Why a file failed: "%s: %s\n" (path, reason) on standard error as it
// happens, and in the log. Each reason has a short name for the summary's
// count of failures by reason.

enum class Failure : std::uint8_t {
  UNREADABLE,              // the file cannot be opened or read (file: why)
  NOT_A_REGULAR_FILE,      // a pipe, a device or a socket under a model's or a texture's name
  DANGLING_LINK,           // a symbolic link that leads nowhere
  FOLDER_NOT_LISTED,       // a folder of GAMEDATA that cannot be listed (file: why)
  DAMAGED,                 // the model reader's damage line (detail)
  UNKNOWN_VERSION,         // not a model of format version 3 or 4
  MOTION_FILE,             // a motion file under a model's name
  UNDECODABLE,             // a texture the image codecs refuse (detail: their reason)
  CORRECTION_UNDECODABLE,  // a _bump whose _bump# the codecs refuse (detail: "path: reason")
  CORRECTION_UNREADABLE,   // a _bump whose _bump# cannot be read (detail: its path, file: why)
  NAME_CLASH,              // its output differs only in case from another's, on a file system that cannot hold both (detail)
  CANNOT_WRITE,            // an output file could not be written (detail: its path in OUT, file: why, where known)
  IMAGE_NOT_WRITTEN,       // a .gltf's image could not be written (detail: its path in OUT)
  OUT_OF_MEMORY,
};

// "cannot be read: %s", "damaged: %s", ...
inline void failure_reason(Out& out, Failure failure, std::string_view detail, const common::FileFailure& file = {}) {
  switch (failure) {
    case Failure::UNREADABLE:
      out.put("cannot be read");
      file_failure_suffix(out, file);
      return;
    case Failure::NOT_A_REGULAR_FILE: out.put("not a regular file (a pipe, a device or a socket)"); return;
    case Failure::DANGLING_LINK: out.put("a symbolic link that leads nowhere"); return;
    case Failure::FOLDER_NOT_LISTED:
      out.put("the folder cannot be listed");
      file_failure_suffix(out, file);
      out.put("; what it holds is left out");
      return;
    case Failure::DAMAGED:
      out.put("damaged: ");
      out.put(detail);
      return;
    case Failure::UNKNOWN_VERSION: out.put("not a model of format version 3 or 4"); return;
    case Failure::MOTION_FILE: out.put("a motion file (.omf) under a model's name: there is nothing to convert"); return;
    case Failure::UNDECODABLE:
      out.put("cannot be decoded: ");
      out.put(detail);
      return;
    case Failure::CORRECTION_UNDECODABLE:
      out.put("its _bump# cannot be decoded: ");
      out.put(detail);
      return;
    case Failure::CORRECTION_UNREADABLE:
      out.put("its _bump# ");
      out.put(detail);
      out.put(" cannot be read");
      file_failure_suffix(out, file);
      return;
    case Failure::NAME_CLASH:
      out.put("its output differs only in case from ");
      out.put(detail);
      out.put(", which the file system of OUT cannot hold beside it");
      return;
    case Failure::CANNOT_WRITE:
      out.put("cannot write ");
      out.put(detail);
      file_failure_suffix(out, file);
      return;
    case Failure::IMAGE_NOT_WRITTEN:
      out.put("its image ");
      out.put(detail);
      out.put(" could not be written");
      return;
    case Failure::OUT_OF_MEMORY: out.put("out of memory"); return;
  }
}

// The short names in the summary ("2 damaged, 1 dangling link").
inline std::string_view failure_kind(Failure failure) {
  switch (failure) {
    case Failure::UNREADABLE:
    case Failure::CORRECTION_UNREADABLE:
    case Failure::FOLDER_NOT_LISTED: return "unreadable";
    case Failure::NOT_A_REGULAR_FILE: return "not a regular file";
    case Failure::DANGLING_LINK: return "dangling link";
    case Failure::DAMAGED: return "damaged";
    case Failure::UNKNOWN_VERSION:
    case Failure::MOTION_FILE: return "unsupported";
    case Failure::UNDECODABLE:
    case Failure::CORRECTION_UNDECODABLE: return "undecodable";
    case Failure::NAME_CLASH: return "name clash";
    case Failure::CANNOT_WRITE:
    case Failure::IMAGE_NOT_WRITTEN: return "not written";
    case Failure::OUT_OF_MEMORY: return "out of memory";
  }
  return "";
}

// "holds no colour channels to decode": the detail of UNDECODABLE for a
// texture that the codecs read but that has nothing to show.
inline constexpr std::string_view NO_COLOUR = "it holds no colour channels to decode";
// "it cannot be written as PNG": the detail of UNDECODABLE when encoding fails.
inline constexpr std::string_view NOT_ENCODABLE = "it cannot be encoded as PNG";

// ---------------------------------------------------------------------------
// A game mounted from its fsgame.ltx: what keeps a part of it out of the
// mount, failures of the run as the others ("%s: %s\n", the path below the
// game's root): an archive ("%s; what it holds is left out", its reason
// from archive_problem_text), an archive whose entry point the engine cannot
// take, and a name this system's file calls cannot take.
inline void archive_left_out(Out& out, const archive::ArchiveProblem& problem) {
  out.put(archive_problem_text(problem));
  out.put("; what it holds is left out");
}
inline constexpr std::string_view ENTRY_POINT_LEFT_OUT =
    "its header's entry_point is neither gamedata nor $alias$\\folder\\, which the engine cannot take; what it holds "
    "is left out";
inline constexpr std::string_view NAME_LEFT_OUT = "its name cannot be written in this system's code page; left out";

// ---------------------------------------------------------------------------
// Warnings: kept with the output they belong to, in the log and counted in
// the summary. A model's are the glTF export's console lines, without
// their "glTF: " (gltfwriter/gltf_texts.h); a bump texture's are these.

// "no %s beside the _bump: decoded without the correction, and the height is flat"
inline void no_correction(Out& out, std::string_view correction_name) {
  out.put("no ");
  out.put(correction_name);
  out.put(" beside the _bump: decoded without the correction, and the height is flat");
}
// "%llu texels sum to a zero vector; written as straight up" ("1 texel sums")
inline void zero_normals(Out& out, std::uint64_t count) {
  out.put_uint(count);
  out.put(count == 1 ? " texel sums to a zero vector; written as straight up"
                     : " texels sum to a zero vector; written as straight up");
}

// ---------------------------------------------------------------------------
// The log, OUT/conversion-log.txt, written afresh by every run: one line
// per failure of the run and per warning of each output in OUT, sorted by
// path: "%s: %s\n" for a failure, "%s: warning: %s\n" for a warning. Of a
// mounted game, also where each file that an output was made from came
// from, a line each: "%s: read %s from the archive %s\n" or "%s: read %s
// from the loose file %s\n" (the output's source, the file read, and the
// archive or the loose file, below the game's root).
inline constexpr std::string_view LOG_FILE_NAME = "conversion-log.txt";
inline constexpr std::string_view WARNING = "warning: ";
inline std::string read_from(std::string_view file, bool archived, std::string_view from) {
  return joined_text({"read ", file, archived ? " from the archive " : " from the loose file ", from});
}

// ---------------------------------------------------------------------------
// Before the run (standard error; status 2 for the first four).

// "fictor gamedata: %s is not a folder\n" (a file, or what is not a folder)
inline void not_a_folder(Out& err, std::string_view gamedata) {
  err.put("fictor gamedata: ");
  err.put(gamedata);
  err.put(" is not a folder\n");
}
// "fictor gamedata: cannot read %s: %s\n" (GAMEDATA is not there, or
// cannot be listed)
inline void gamedata_unreadable(Out& err, std::string_view gamedata, const common::FileFailure& why) {
  err.put("fictor gamedata: cannot read ");
  err.put(gamedata);
  file_failure_suffix(err, why);
  err.put("\n");
}
// "fictor gamedata: cannot create %s: %s\n"
inline void cannot_create_out(Out& err, std::string_view out, const common::FileFailure& why) {
  err.put("fictor gamedata: cannot create ");
  err.put(out);
  file_failure_suffix(err, why);
  err.put("\n");
}
// "fictor gamedata: OUT is GAMEDATA itself: %s\n"
inline void out_is_gamedata(Out& err, std::string_view out) {
  err.put("fictor gamedata: OUT is GAMEDATA itself: ");
  err.put(out);
  err.put("\n");
}
// "fictor gamedata: note: %s cannot be read; every output is made again\n"
inline void record_damaged(Out& err, std::string_view record) {
  err.put("fictor gamedata: note: ");
  err.put(record);
  err.put(" cannot be read; every output is made again\n");
}
// "fictor gamedata: note: %s cannot be read: %s; every output is made again\n"
// (the system's reason)
inline void record_unreadable(Out& err, std::string_view record, const common::FileFailure& why) {
  err.put("fictor gamedata: note: ");
  err.put(record);
  err.put(" cannot be read");
  file_failure_suffix(err, why);
  err.put("; every output is made again\n");
}

// GAME holds an fsgame.ltx that the engine refuses: "fictor gamedata: %s: %s\n"
// (the file, and why; status 2). One that cannot be read is said as
// GAMEDATA is (gamedata_unreadable).
inline void fsgame_refused(Out& err, std::string_view fsgame, const archive::FsParse& parse) {
  err.put("fictor gamedata: ");
  err.put(fsgame);
  err.put(": ");
  const std::string line = std::to_string(parse.line_number);
  switch (parse.error) {
    case archive::FsError::NONE: break;
    case archive::FsError::LEADING_LINE_BREAK:
      err.put("it starts with a line break, which the engine takes for a line of its own and refuses");
      break;
    case archive::FsError::LINE_TOO_LONG:
      err.put(joined_text({"line ", line, " has 4095 bytes or more, which the engine refuses"}));
      break;
    case archive::FsError::TOO_FEW_FIELDS:
      err.put(joined_text({"line ", line, " (", parse.text,
                           ") has fewer than the 3 fields recurse | notify | root, which the engine refuses"}));
      break;
    case archive::FsError::DUPLICATE_ALIAS:
      err.put(joined_text({"line ", line, " gives ", parse.text, " again, which the engine refuses"}));
      break;
    case archive::FsError::NO_APP_DATA_ROOT: err.put("no line gives $app_data_root$, which the engine needs"); break;
  }
  err.put("\n");
}

// Notes of the mount (standard error, not with --quiet).
// "fictor gamedata: note: %s: auto_load is false: the engine keeps it closed until a multiplayer map asks for it, and so does this conversion\n"
inline void archive_closed(Out& err, std::string_view archive) {
  err.put("fictor gamedata: note: ");
  err.put(archive);
  err.put(": auto_load is false: the engine keeps it closed until a multiplayer map asks for it, and so does this "
          "conversion\n");
}
// "fictor gamedata: note: %s (%s) replaces %s (%s): they differ only in case, which the engine does not tell apart\n"
// (the names as the game mounts them, and where each came from)
inline void case_differs(Out& err, std::string_view name, std::string_view from, std::string_view other,
                         std::string_view other_from) {
  err.put("fictor gamedata: note: ");
  err.put(joined_text({name, " (", from, ") replaces ", other, " (", other_from,
                       "): they differ only in case, which the engine does not tell apart\n"}));
}

// After the run (standard error; status 1): the record or the log of OUT
// could not be written.
// "fictor gamedata: cannot write %s: %s\n"
inline void own_file_not_written(Out& err, std::string_view path, const common::FileFailure& why) {
  err.put("fictor gamedata: cannot write ");
  err.put(path);
  file_failure_suffix(err, why);
  err.put("\n");
}

// ---------------------------------------------------------------------------
// The status line, on a terminal only, redrawn in place and cut to its
// width: "[%u/%u] %u failed, %.1f files/s, %s left: %s" (done, total,
// failures, rate, time left, the file begun last); "?" for the rate and the
// time until a file is done.
inline void status_line(Out& out, std::uint64_t done, std::uint64_t total, std::uint64_t failed, double rate,
                        double seconds_left, std::string_view current) {
  out.put('[');
  out.put_uint(done);
  out.put('/');
  out.put_uint(total);
  out.put("] ");
  out.put_uint(failed);
  out.put(" failed, ");
  if (rate > 0) {
    out.put_fixed(rate, 1);
  } else {
    out.put('?');
  }
  out.put(" files/s, ");
  if (rate > 0) {
    const std::uint64_t whole = static_cast<std::uint64_t>(seconds_left + 0.5);
    if (whole >= 3600) {
      out.put_uint(whole / 3600);
      out.put('h');
      out.put_int_padded(static_cast<std::int64_t>(whole / 60 % 60), 2);
      out.put('m');
    } else if (whole >= 60) {
      out.put_uint(whole / 60);
      out.put('m');
      out.put_int_padded(static_cast<std::int64_t>(whole % 60), 2);
      out.put('s');
    } else {
      out.put_uint(whole);
      out.put('s');
    }
  } else {
    out.put('?');
  }
  out.put(" left: ");
  out.put(current);
}
// What stands in the middle of a file name cut to the terminal's width.
inline constexpr std::string_view ELLIPSIS = "...";

// ---------------------------------------------------------------------------
// The summary (standard output, not with --quiet).

struct SummaryCounts {
  std::uint64_t converted = 0;     // source files converted by this run
  std::uint64_t up_to_date = 0;    // source files whose outputs were up to date
  std::uint64_t failed = 0;        // source files that failed
  std::uint64_t not_done = 0;      // left by an interruption
  std::uint64_t models = 0;        // model files written
  std::uint64_t animations = 0;    // animations in them
  std::uint64_t textures = 0;      // texture images written
  std::uint64_t bump_pairs = 0;    // bump pairs written (their normal maps)
  std::uint64_t warnings = 0;      // warning lines in the log
  std::uint64_t removed = 0;       // outputs removed, their source gone
  // Every model in scope was read (this run, or up to date from one
  // before), so that the motion files no model names are known.
  bool motion_files_counted = false;
  std::uint64_t unnamed_motion_files = 0;
  bool log_written = false;  // OUT/conversion-log.txt holds this run's lines
  double seconds = 0;
  // A mounted game: its fsgame.ltx, the archives mounted, and the files
  // below $game_data$ that came from them and from loose files.
  bool mounted = false;
  std::string fsgame;
  std::uint64_t archives = 0, archived_files = 0, loose_files = 0;
};

// "fictor gamedata: %llu files converted, %llu up to date, %llu failed in %.1f s (%.1f files/s)\n"
//                                           (the rate of the files converted, when there are any)
// "  models: %llu written, %llu animations\n"
// "  textures: %llu written, %llu bump pairs\n"
// "  failures: %llu %s, ...\n"                              (when there are any)
// "  mounted: %s: %llu archives (%llu files), %llu loose files\n" (a mounted game)
// "  warnings: %llu\n"                                      (when there are any)
// "  motion files that no model names: %llu\n"              (when every model in scope was read)
// "  removed: %llu outputs whose source is gone\n"          (when there were any)
// "  interrupted: %llu files not converted; the next run goes on from there\n"
// "  log: %s\n"                                             (when it was written)
inline void summary_head(Out& out, const SummaryCounts& c) {
  out.put("fictor gamedata: ");
  out.put_uint(c.converted);
  out.put(c.converted == 1 ? " file converted, " : " files converted, ");
  out.put_uint(c.up_to_date);
  out.put(" up to date, ");
  out.put_uint(c.failed);
  out.put(" failed in ");
  out.put_fixed(c.seconds, 1);
  out.put(" s");
  if (c.converted > 0 && c.seconds > 0) {
    out.put(" (");
    out.put_fixed(static_cast<double>(c.converted) / c.seconds, 1);
    out.put(" files/s)");
  }
  out.put("\n  models: ");
  out.put_uint(c.models);
  out.put(" written, ");
  out.put_uint(c.animations);
  out.put(c.animations == 1 ? " animation\n  textures: " : " animations\n  textures: ");
  out.put_uint(c.textures);
  out.put(" written, ");
  out.put_uint(c.bump_pairs);
  out.put(c.bump_pairs == 1 ? " bump pair\n" : " bump pairs\n");
}
inline constexpr std::string_view FAILURES_HEAD = "  failures: ";
// "%llu %s" one per kind of failure, ", " between, then "\n"
inline void failure_count(Out& out, bool first, std::uint64_t count, std::string_view kind) {
  if (!first) out.put(", ");
  out.put_uint(count);
  out.put(' ');
  out.put(kind);
}
inline void summary_tail(Out& out, const SummaryCounts& c, std::string_view log_path) {
  if (c.mounted) {
    out.put("  mounted: ");
    out.put(c.fsgame);
    out.put(": ");
    out.put_uint(c.archives);
    out.put(c.archives == 1 ? " archive (" : " archives (");
    out.put_uint(c.archived_files);
    out.put(c.archived_files == 1 ? " file), " : " files), ");
    out.put_uint(c.loose_files);
    out.put(c.loose_files == 1 ? " loose file\n" : " loose files\n");
  }
  if (c.warnings > 0) {
    out.put("  warnings: ");
    out.put_uint(c.warnings);
    out.put("\n");
  }
  if (c.motion_files_counted) {
    out.put("  motion files that no model names: ");
    out.put_uint(c.unnamed_motion_files);
    out.put("\n");
  }
  if (c.removed > 0) {
    out.put("  removed: ");
    out.put_uint(c.removed);
    out.put(c.removed == 1 ? " output whose source is gone\n" : " outputs whose source is gone\n");
  }
  if (c.not_done > 0) {
    out.put("  interrupted: ");
    out.put_uint(c.not_done);
    out.put(c.not_done == 1 ? " file not converted" : " files not converted");
    out.put("; the next run goes on from there\n");
  }
  if (c.log_written) {
    out.put("  log: ");
    out.put(log_path);
    out.put("\n");
  }
}

}  // namespace gamedata::text
