/*
 * Gathers a model's motion files by resolving its references through the finder, then adding the
 * files the caller lists. What is found goes to one reader object, which skips identities it has
 * seen, checks the contents and appends an entry with either motions or a note. Failures stay in
 * the result as notes, so a bad file does not stop the rest.
 */
#include "assets/motion_files.h"

#include <filesystem>
#include <string_view>
#include <utility>

namespace assets {

namespace {

// One object must serve the whole search, since its set of identities is what stops repeats. It
// keeps a reference to the finder, which must outlive it.
class MotionFileReader {
 public:
  explicit MotionFileReader(Finder& finder) : finder_(finder) {}

  void read(const Location& file, std::string shown_name, std::string named_as, bool named_by_caller) {
    // The identity is recorded before the read, so a file that fails is noted once and not tried
    // again under another name.
    if (!identities_read_.insert(file.identity).second) return;
    MotionFile& out = files_.emplace_back();
    out.shown_name = std::move(shown_name);
    out.named_as = std::move(named_as);
    out.named_by_caller = named_by_caller;
    const common::FileContents contents = finder_.read(file);
    // What could not be opened, because it is not there or may not be, is
    // not found; what is there but is no file, or gave no bytes, cannot be
    // read.
    if (!contents.opened && contents.failure.error_number != 0) {
      out.note = Note::of(Note::Kind::MOTION_FILE_NOT_FOUND, out.shown_name);
      return;
    }
    ogf::Model motion_file;
    bool read = !contents.failure;
    if (read) {
      const ogf::ByteSource source(contents.bytes);
      bool read_failed = false;
      bool has_motions = false;
      // The check of the file's start comes first, so other files are not parsed in full. One that
      // parses but lacks motions or their parameters counts as unreadable.
      read = ogf::starts_like_motion_file(source, &read_failed) &&
             ogf::read_motion_file(source, &motion_file, &has_motions) == ogf::MotionFileRead::OK && has_motions &&
             motion_file.motion_params.has_value();
    }
    if (!read) {
      out.note = Note::of(Note::Kind::MOTION_FILE_UNREADABLE, out.shown_name);
      return;
    }
    out.motions = std::move(motion_file);
  }

  // A name that resolves to nothing has no identity to compare, so a missing reference named twice
  // gives two entries.
  void not_found(const std::string& name) {
    MotionFile& out = files_.emplace_back();
    out.shown_name = name;
    out.named_as = name;
    out.note = Note::of(Note::Kind::MOTION_FILE_NOT_FOUND, name);
  }

  // This empties the reader, so it comes after the last read.
  std::vector<MotionFile> take() { return std::move(files_); }

 private:
  Finder& finder_;
  std::set<std::string> identities_read_;
  std::vector<MotionFile> files_;
};

}  // namespace

std::vector<MotionFile> find_motion_files(const ogf::Model& model, const Location& model_folder, bool references,
                                          const std::vector<Location>& more, Finder& finder) {
  MotionFileReader reader(finder);
  // The list (0x13) is used where both kinds of reference are present.
  const ogf::MotionRefs* refs = model.motion_refs_list      ? &*model.motion_refs_list
                                : model.motion_refs_counted ? &*model.motion_refs_counted
                                                            : nullptr;
  if (references && refs != nullptr) {
    for (const std::string& name : refs->names) {
      const std::string_view relative = name;
      // The star needs a separator before it: "anims\*" means a folder, while "anims*" is looked
      // up as a file. The size test keeps the index size() - 2 in range.
      if (relative.size() >= 2 && relative.back() == '*' &&
          (relative[relative.size() - 2] == '\\' || relative[relative.size() - 2] == '/')) {
        const std::optional<Location> folder =
            finder.find_folder(model_folder, relative.substr(0, relative.size() - 2));
        if (!folder) {
          reader.not_found(name);
          continue;
        }
        // The separator is kept here as a prefix: for "act\walk\*" the search uses "act\walk", and
        // idle.omf in that folder is named "act\walk\idle". A folder without such files adds no
        // entry and no note.
        const std::string folder_part(relative.substr(0, relative.size() - 1));
        for (const Location& file : finder.files_with_extension(*folder, ".omf"))
          reader.read(file, file.name, folder_part + std::filesystem::path(file.name).stem().string(), false);
        continue;
      }
      const std::optional<Location> file = finder.find_file(model_folder, name + ".omf");
      if (!file) {
        reader.not_found(name);
        continue;
      }
      reader.read(*file, file->name, name, false);
    }
  }
  // These come last, so a file already read through a reference keeps that entry, with
  // named_by_caller false.
  for (const Location& file : more) reader.read(file, file.shown, file.shown, true);
  return reader.take();
}

}  // namespace assets
