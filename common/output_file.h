#pragma once
// The one write contract of every file the tools create. A writer checks
// what it was given before it creates anything, then holds each file it
// creates in an OutputFile. The bytes go to a temporary file beside the
// destination, which takes the destination's place only when its last byte
// is written and it is closed without error:
//   - a refused save creates no file and leaves one already there alone;
//   - a save that fails, half-way or at the very end, leaves the file that
//     was there before byte for byte, and no file of its own;
//   - a destination that names a link has the file the link names
//     replaced; the link stays;
//   - a destination that cannot be written (a read-only file, a folder
//     where no file can be created) is refused, never replaced;
//   - a replaced file keeps its permissions; a new one gets those that
//     fopen gives;
//   - a destination that is not a plain file (a device or a pipe:
//     /dev/null, /dev/stdout) is written directly and never removed.
// A writer that creates several files in one run (a scene and the files
// beside it) holds them in an OutputFileSet: none takes its place until
// every one is complete, and then the main file goes last.
//
// Files are opened and renamed through common/file_open.h, so long paths
// work on Windows too.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_open.h"

namespace common {

// Where the bytes for one destination are written before they take its
// place: a temporary file in the folder of the file that the destination
// names (".NAME.PID-N.tmp", created so that no other run can have it), or
// the destination itself when it is a device or a pipe. For the writers
// that can only be given a path to write (the system's D3DX9); an
// OutputFile holds one of its own.
class StagedFile {
 public:
  StagedFile() = default;
  // Removes a temporary file that did not take its place.
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Checks that `destination` may be written and creates its empty
  // temporary file. False, with nothing created, when the destination is a
  // folder, a file that cannot be written, or in a folder where no file can
  // be created.
  [[nodiscard]] bool create(const char* destination);
  // The path to write; empty when nothing is held.
  const std::string& write_path() const { return write_path_; }
  // The destination as given to create().
  const std::string& destination() const { return destination_; }
  // True when the bytes go straight to the destination (a device or a
  // pipe): nothing is renamed, and nothing is removed.
  bool direct() const { return direct_; }
  bool held() const { return !write_path_.empty(); }
  // Puts the temporary file in the place of the file that the destination
  // names, with that file's permissions. False when it cannot; the
  // temporary file is removed then, and the destination is as it was.
  // Nothing is held afterwards.
  [[nodiscard]] bool commit();
  // Removes the temporary file now (never a direct destination).
  void abandon();
  // Why the last create() or commit() failed: a folder, or the system's
  // reason (a read-only file, a folder where no file can be created, a
  // rename refused).
  const FileFailure& failure() const { return failure_; }

 private:
  std::string destination_;
  std::string target_;      // the file replaced: the destination, or what its links name
  std::string write_path_;  // the temporary file, or the destination when direct
  bool direct_ = false;
  bool keep_mode_ = false;  // a file was there: its mode goes to the new one
  unsigned mode_ = 0;
  FileFailure failure_;
};

class OutputFile {
 public:
  OutputFile() = default;
  // Closes the file and removes it unless it took its place.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens a file for binary writing whose bytes will go to `path` (see
  // StagedFile::create). False when the destination is refused; nothing is
  // held then, and nothing has changed.
  [[nodiscard]] bool open(const char* path);
  // The open file; null before open() and after keep() or discard().
  std::FILE* stream() const { return stream_; }
  // Flushes and closes the file and puts it in the destination's place.
  // When any byte did not reach it, or the rename fails, removes it instead
  // and returns false: the destination is then as it was.
  [[nodiscard]] bool keep();
  // Closes the file and removes it now.
  void discard();
  // Why open() or keep() failed, or what a write that failed left (the
  // system's reason, such as a full disk, taken as the file was flushed
  // and closed: after keep() or discard()).
  const FileFailure& failure() const { return failure_; }

 private:
  friend class OutputFileSet;
  // Flushes and closes the stream; true when every byte reached the file.
  // The file stays held, to be kept or removed.
  bool close();

  std::FILE* stream_ = nullptr;
  StagedFile staged_;
  FileFailure failure_;
};

class OutputFileSet {
 public:
  OutputFileSet() = default;
  // Removes every file of the set unless the set was kept.
  ~OutputFileSet() = default;
  OutputFileSet(const OutputFileSet&) = delete;
  OutputFileSet& operator=(const OutputFileSet&) = delete;

  // Opens one more file of the set (as OutputFile::open) and returns its
  // stream, which stays valid until keep_all() or discard_all(); null when
  // the destination is refused, which leaves the set as it was. The first
  // file opened is the set's main file.
  std::FILE* open(const char* path);
  // Flushes and closes every file. When every byte of every file reached
  // it, puts them in their destinations' places: the others first, in the
  // order they were opened, then the main file. Returns false, and removes
  // every file not yet in place, when any byte did not arrive (then no
  // destination has changed) or a rename fails (then replaced() tells which
  // destinations had already been replaced).
  [[nodiscard]] bool keep_all();
  // Closes every file and removes them all now.
  void discard_all();
  // The destinations, as given to open(), that the last keep_all() put in
  // place, in the order it did.
  const std::vector<std::string>& replaced() const { return replaced_; }
  // The destination, as given to open(), of the first file that failed
  // (one that open() refused, or whose write, flush or rename failed, as
  // keep_all() or discard_all() found it), and why.
  const std::string& failed_destination() const { return failed_; }
  const FileFailure& failure() const { return failure_; }

 private:
  std::vector<OutputFile> files_;
  std::vector<std::string> replaced_;
  std::string failed_;
  FileFailure failure_;
};

// ---- The temporary files of the process ----
//
// Every temporary file that a StagedFile holds is listed while it is held,
// so that a run stopped by a signal can take them all away before it ends:
// a thread that watches for the signal calls
// remove_temporary_files_and_refuse_more(), after which no new temporary
// file is created (create() refuses, as for a folder where none can be)
// until allow_temporary_files().
void remove_temporary_files_and_refuse_more();
void allow_temporary_files();
// The number of temporary files held now, for the tests.
std::size_t temporary_files_held();

// True when `file_name` (a name, without its folder) is that of a
// temporary file of the write contract, ".NAME.PID-N.tmp"; *pid is the
// process that created it.
bool is_temporary_file_name(std::string_view file_name, unsigned long* pid);
// This process's id, as temporary names hold it.
unsigned long current_process_id();
// True when a process with this id is running now (or may be: one that
// cannot be asked about counts as running).
bool process_is_running(unsigned long pid);

}  // namespace common
