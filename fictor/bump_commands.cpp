/*
 * Runs the two bump subcommands, turning a bump pair into three PNG files and a normal map with
 * optional grey images into a bump pair. Both handlers take arguments already checked against
 * their table row, read the inputs, hand the pixels to the bumpmap functions and write the
 * outputs. Each failure is said on the error writer and ends in EXIT_NOT_WRITTEN; the result line
 * is printed only after the files are written. Nothing is kept between runs.
 */
#include "fictor/bump_commands.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/ascii_case.h"
#include "common/output_file.h"
#include "fictor/fictor_texts.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "imagecodec/refusal.h"

namespace fictor {

namespace {

// Spelled as in the option rows of commands.cpp. The parser stores the flag under that name, so a
// spelling that differs here would just read as not given.
constexpr std::string_view Y_DOWN = "--y-down";

// Shared by both handlers, so the flag describes the map written by decode and the map read by
// encode in the same way, with +Y up when it is absent.
bumpmap::YAxis y_axis_of(const Arguments& arguments) {
  return arguments.has_flag(Y_DOWN) ? bumpmap::YAxis::DOWN : bumpmap::YAxis::UP;
}

// Why an image file gave no image: the file's own failure where it gave
// no bytes, else the codecs' reason.
void say_unreadable(Console& console, const std::string& path, imagecodec::ReadError error,
                    const common::FileFailure& file) {
  if (file)
    text::cannot_read(console.err, path, file);
  else
    text::cannot_read(console.err, path, imagecodec::refusal_text(error));
}

// Reads an image file; says why not on the console.
bool read_image(const std::string& path, imagecodec::Image& image, Console& console) {
  // The pixels land in the caller's image. The info is required by the call but not used here, and
  // the file failure is kept apart so that say_unreadable can prefer it to the codec's reason.
  imagecodec::ImageInfo info;
  common::FileFailure file;
  const imagecodec::ReadError error = imagecodec::read_image_file(path.c_str(), info, &image, &file);
  if (error == imagecodec::ReadError::NONE) return true;
  say_unreadable(console, path, error, file);
  return false;
}

// Writes the three images as one set of PNG files: all of them, or none.
// The normal map is the largest: it is compressed on this thread while a
// second one compresses the two grey images.
bool write_pngs(const std::vector<std::string>& paths, const bumpmap::DecodedBump& decoded, Console& console) {
  common::OutputFileSet files;
  // Slots 0, 1 and 2 are the normal map, gloss and height. The caller's paths must come in that
  // same order, since streams, results and error messages share the index.
  std::FILE* streams[3];
  for (std::size_t f = 0; f < 3; ++f) {
    streams[f] = files.open(paths[f].c_str());
    // All three files are opened before anything is compressed, so a path that cannot be created
    // ends the run early and drops the files opened before it.
    if (streams[f] == nullptr) {
      const common::FileFailure why = files.failure();
      files.discard_all();
      text::cannot_create(console.err, paths[f], why);
      return false;
    }
  }
  imagecodec::WriteError results[3] = {};
  // The lambda writes slots 1 and 2 while this thread writes slot 0, so no slot or stream is
  // shared between the threads and no lock is needed.
  auto write_greys = [&] {
    results[1] = imagecodec::write_png(decoded.gloss, D3DFMT_L8, streams[1]);
    results[2] = imagecodec::write_png(decoded.height, D3DFMT_L8, streams[2]);
  };
  std::thread greys;
  try {
    // When the system cannot start a thread, std::thread throws std::system_error. The grey images
    // are then compressed right here, which is slower but gives the same files.
    greys = std::thread(write_greys);
  } catch (const std::system_error&) {
    write_greys();
  }
  results[0] = imagecodec::write_png(decoded.normal, D3DFMT_A8R8G8B8, streams[0]);
  // The join must come before the results are read and before the files are kept or discarded,
  // because the second thread may still be writing to its streams. After the fallback above there
  // is no thread to join.
  if (greys.joinable()) greys.join();
  // The first failing slot decides the message, in the order normal, gloss, height. Where the file
  // set recorded no failure, the path of that slot is named without a system reason.
  for (std::size_t f = 0; f < 3; ++f) {
    if (results[f] != imagecodec::WriteError::NONE) {
      files.discard_all();
      if (results[f] == imagecodec::WriteError::OUT_OF_MEMORY)
        console.err.put(text::OUT_OF_MEMORY);
      else if (files.failure())
        text::write_failed(console.err, files.failed_destination(), files.failure());
      else
        text::write_failed(console.err, paths[f], {});
      return false;
    }
  }
  // Compressing without error is not enough: the set still has to be kept as a whole, and a
  // failure at this step also counts as nothing written.
  if (!files.keep_all()) {
    text::write_failed(console.err, files.failed_destination(), files.failure());
    return false;
  }
  return true;
}

// The bump's name as textures.ltx names it: relative to the last folder
// named "textures" in its path, with "\", or the file name alone when
// there is none.
std::string ltx_bump_name(const std::string& prefix) {
  // Normalising first removes "." and ".." parts, so a "textures" folder that the path leaves
  // again through ".." is not taken for the root.
  const std::filesystem::path path = std::filesystem::path(prefix).lexically_normal();
  std::vector<std::string> parts;
  for (const std::filesystem::path& part : path) parts.push_back(part.string());
  // Starts at the last part, the file name, and moves only when a folder matches. The loop stops
  // before the last part, so a file itself named "textures" keeps its name. For
  // "out/Textures/wpn/ak_bump" the match at 1 sets the start to 2 and gives "wpn\ak_bump";
  // "out/ak_bump" gives "ak_bump".
  std::size_t start = parts.empty() ? 0 : parts.size() - 1;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (common::equal_ignoring_case(parts[i], "textures")) start = i + 1;
  std::string name;
  for (std::size_t i = start; i < parts.size(); ++i) {
    if (!name.empty()) name += '\\';
    name += parts[i];
  }
  return name;
}

}  // namespace

int run_bump_decode(const Arguments& arguments, Console& console) {
  // Both positional words exist, because the parser refuses a command line with fewer words than
  // the row has names.
  const std::string& bump_path = arguments.positional[0];
  const std::string& prefix = arguments.positional[1];
  const std::string correction_path = bumpmap::correction_path_of(bump_path);

  bumpmap::DecodedBump decoded;
  const bumpmap::DecodeResult result = bumpmap::decode_bump_files(bump_path, y_axis_of(arguments), decoded);
  switch (result.error) {
    case bumpmap::DecodeError::NONE:
      break;
    case bumpmap::DecodeError::BUMP_UNREADABLE:
      say_unreadable(console, bump_path, result.read_error, result.file);
      return EXIT_NOT_WRITTEN;
    case bumpmap::DecodeError::CORRECTION_UNREADABLE:
      say_unreadable(console, correction_path, result.read_error, result.file);
      return EXIT_NOT_WRITTEN;
    case bumpmap::DecodeError::UNSUPPORTED_FORMAT:
      text::no_colour(console.err, bump_path);
      return EXIT_NOT_WRITTEN;
  }
  // From here on the decode has succeeded. These messages go to the error writer but leave the
  // exit status alone.
  if (!decoded.corrected) text::no_correction(console.err, correction_path);
  if (decoded.correction_resampled)
    text::correction_resampled(console.err, decoded.correction_width, decoded.correction_height, decoded.normal.width,
                               decoded.normal.height);
  if (decoded.zero_normals > 0) text::zero_normals(console.err, decoded.zero_normals);

  // The order is the one write_pngs expects: normal, gloss, height. The suffixes are appended to
  // the prefix as text, so "out/a" gives "out/a_normal.png".
  const std::vector<std::string> paths = {prefix + "_normal.png", prefix + "_gloss.png", prefix + "_height.png"};
  if (!write_pngs(paths, decoded, console)) return EXIT_NOT_WRITTEN;
  text::wrote_three(console.out, paths[0], paths[1], paths[2], decoded.normal.width, decoded.normal.height);
  return EXIT_DONE;
}

int run_bump_encode(const Arguments& arguments, Console& console) {
  const std::string& normal_path = arguments.positional[0];
  // A copy, because it may be shortened: "out/X_bump.DDS" loses its last four characters, and both
  // output names and the textures.ltx name are then built from "out/X_bump".
  std::string prefix = arguments.positional[1];
  // "OUT/X_bump.dds" names the same pair as "OUT/X_bump".
  if (common::ends_with_ignoring_case(prefix, ".dds")) prefix.resize(prefix.size() - 4);

  imagecodec::Image normal_map, gloss, height;
  if (!read_image(normal_path, normal_map, console)) return EXIT_NOT_WRITTEN;
  // Null means the option was not given. The encoder then gets a null image instead of an empty
  // one, which keeps "absent" apart from "unreadable", an error that ends the run.
  const std::string* gloss_path = arguments.value("--gloss");
  const std::string* height_path = arguments.value("--height");
  if (gloss_path != nullptr && !read_image(*gloss_path, gloss, console)) return EXIT_NOT_WRITTEN;
  if (height_path != nullptr && !read_image(*height_path, height, console)) return EXIT_NOT_WRITTEN;

  bumpmap::EncodedBump encoded;
  const bumpmap::EncodeError error =
      bumpmap::encode_bump_pair(normal_map, gloss_path ? &gloss : nullptr, height_path ? &height : nullptr,
                                y_axis_of(arguments), encoded);
  // The largest level of the normal map gives the size quoted in the mismatch messages and in the
  // final result line.
  const imagecodec::ImageLevel& top = normal_map.levels[0];
  switch (error) {
    case bumpmap::EncodeError::NONE:
      break;
    case bumpmap::EncodeError::IMAGE_UNUSABLE:
      text::no_colour(console.err, normal_path);
      return EXIT_NOT_WRITTEN;
    case bumpmap::EncodeError::GLOSS_SIZE_DIFFERS:
      text::size_differs(console.err, text::ROLE_GLOSS, *gloss_path, gloss.levels[0].width, gloss.levels[0].height,
                         top.width, top.height);
      return EXIT_NOT_WRITTEN;
    case bumpmap::EncodeError::HEIGHT_SIZE_DIFFERS:
      text::size_differs(console.err, text::ROLE_HEIGHT, *height_path, height.levels[0].width,
                         height.levels[0].height, top.width, top.height);
      return EXIT_NOT_WRITTEN;
    case bumpmap::EncodeError::OUT_OF_MEMORY:
      console.err.put(text::OUT_OF_MEMORY);
      return EXIT_NOT_WRITTEN;
  }
  const bumpmap::WriteResult written = bumpmap::write_bump_pair(encoded, prefix);
  switch (written.error) {
    case bumpmap::WriteError::NONE:
      break;
    case bumpmap::WriteError::CANNOT_CREATE:
      text::cannot_create(console.err, written.path, written.file);
      return EXIT_NOT_WRITTEN;
    case bumpmap::WriteError::WRITE_FAILED:
      text::write_failed(console.err, written.path, written.file);
      return EXIT_NOT_WRITTEN;
  }
  text::wrote_pair(console.out, prefix + ".dds", prefix + "#.dds", top.width, top.height,
                   static_cast<std::uint32_t>(encoded.bump.levels.size()));
  // The line is only printed, after the pair has been written; no textures.ltx is changed here.
  if (const std::string* texture = arguments.value("--for")) text::ltx_line(console.out, *texture, ltx_bump_name(prefix));
  return EXIT_DONE;
}

}  // namespace fictor
