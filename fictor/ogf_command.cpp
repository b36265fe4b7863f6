/*
 * Turns one glTF file into an OGF model, with a separate motion file and the textures of a game
 * folder where they are asked for. run_ogf reads the glTF, decides where its motions go, has the
 * writer check them and lay out their keys, and plans the output files before it creates the
 * first. The planned write callbacks refer to its local variables, so those have to live until the
 * writing loop ends. The files go through one OutputFileSet, which is kept as a whole at the end
 * or discarded on a failure.
 */
#include "fictor/ogf_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "bumpmap/bump_pair.h"
#include "common/ascii_case.h"
#include "common/file_open.h"
#include "common/output_file.h"
#include "fictor/fictor_texts.h"
#include "gltfreader/gltf_reader.h"
#include "imagecodec/codecs.h"
#include "imagecodec/formats.h"
#include "imagecodec/pixel_convert.h"
#include "ogf/chunk_ids.h"
#include "ogfwriter/ogf_writer.h"

namespace fictor {

namespace {

// Changes ASCII letters alone, whatever the locale, and keeps the length; material_of relies on
// that to use positions found in the lowered copy on the original line.
std::string lower_case(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The name a model references a motion file by: its path after the last
// folder named "meshes" (or its file name where there is none), without
// the extension, with "\", in lower case.
std::string reference_name_of(const std::string& omf_path) {
  // "g/meshes/actors/Hero.omf" splits into g, meshes, actors, Hero.omf; the name starts after
  // meshes, and the result is "actors\hero".
  std::vector<std::string> parts;
  std::string part;
  for (char c : omf_path) {
    if (c == '/' || c == '\\') {
      // Doubled separators and "." folders leave no part behind; ".." is kept as a part.
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  std::size_t start = parts.empty() ? 0 : parts.size() - 1;
  // The last part is not tested, so a file itself called "meshes" still gives a name. A later
  // match overwrites an earlier one, which makes the last such folder count.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    if (common::equal_ignoring_case(parts[i], "meshes")) start = i + 1;
  std::string name;
  for (std::size_t i = start; i < parts.size(); ++i) {
    if (!name.empty()) name += '\\';
    name += parts[i];
  }
  // A dot counts as the start of an extension if it stands after the last backslash, so
  // "v1.0\walk" is not cut to "v1".
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of('\\');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return lower_case(name);
}

void say_refusal(common::BufferedWriter& err, const std::string& file, const gltfreader::Failure& f) {
  using R = gltfreader::Refusal;
  // What f.name and f.count hold depends on the refusal. For FILE_UNREADABLE the name is the file
  // that failed, which may not be the glTF itself, so it is said in place of `file`.
  switch (f.refusal) {
    case R::FILE_UNREADABLE: return text::cannot_read(err, f.name, f.file);
    case R::NOT_GLTF: return text::gltf_not_read(err, file, f.name);
    case R::EXTENSION_REQUIRED: return text::gltf_extension_required(err, file, f.name);
    case R::NO_SCENE: return text::gltf_no_scene(err, file);
    case R::NO_MESHES: return text::gltf_no_meshes(err, file);
    case R::TOO_MANY_BONES: return text::gltf_too_many_bones(err, file, f.count);
    case R::NO_POSITIONS: return text::gltf_no_positions(err, file, f.name);
    case R::NOT_TRIANGLES: return text::gltf_not_triangles(err, file, f.name, f.count);
    case R::BAD_ACCESSOR: return text::gltf_bad_accessor(err, file, f.count, f.name);
    case R::NOT_FINITE: return text::gltf_not_finite(err, file, f.count);
    case R::JOINT_NOT_IN_SCENE: return text::gltf_joint_not_in_scene(err, file, f.name, f.count);
    case R::BAD_JOINT: return text::gltf_bad_joint(err, file, f.name, f.count);
    case R::WEIGHTS_SUM_TO_ZERO: return text::gltf_weights_zero(err, file, f.name, f.count);
    case R::DUPLICATE_BONE_NAME: return text::gltf_duplicate_bone(err, file, f.name);
    case R::NAME_TOO_LONG: return text::gltf_name_too_long(err, file, f.name);
    case R::BAD_INDEX: return text::gltf_bad_index(err, file, f.name, f.count);
    case R::SINGULAR_MATRIX: return text::gltf_singular(err, file, f.name);
    case R::TOO_MANY_FRAMES: return text::gltf_too_many_frames(err, file, f.name, f.count);
  }
}

// Notes are told on the error stream but do not change the exit code; a new kind needs a case
// here, or it passes in silence.
void say_notes(common::BufferedWriter& err, const std::string& file, const std::vector<gltfreader::Note>& notes) {
  using N = gltfreader::NoteKind;
  for (const gltfreader::Note& n : notes) {
    switch (n.kind) {
      case N::NEW_ROOT: text::note_new_root(err, n.count); break;
      case N::LINKS_DROPPED: text::note_links_dropped(err, n.count, n.extra); break;
      case N::MORPH_TARGETS: text::note_morph_targets(err, n.name); break;
      case N::MESH_SPLIT: text::note_mesh_split(err, n.name, n.count); break;
      case N::POSITIONS_BEYOND: text::warning_positions_beyond(err, n.count); break;
      case N::UVS_BEYOND: text::warning_uvs_beyond(err, n.count); break;
      case N::NORMALS_MADE: text::note_normals_made(err, n.name); break;
      case N::SCALE_IGNORED: text::note_scale_ignored(err, n.name); break;
      case N::NO_SKIN: text::note_no_skin(err, file); break;
      case N::MARK_PADDED: text::note_mark_padded(err, n.name, n.count); break;
      case N::ANIMATIONS_LEFT_OUT: text::note_animations_left_out(err, file, n.count); break;
    }
  }
}

// The parameters of a set of motions: the glTF's partitions or one with
// every bone, and a definition per motion in their order.
ogf::MotionParams params_for(const gltfreader::GltfModel& gltf, const std::vector<const gltfreader::Animation*>& motions) {
  ogf::MotionParams params;
  params.version = ogfwriter::SMPARAMS_VERSION;
  params.partitions = gltf.partitions;
  // Without partitions from the glTF, one named "default" takes in the whole skeleton, each bone
  // listed with its index in the model.
  if (params.partitions.empty()) {
    ogf::Partition& all = params.partitions.emplace_back();
    all.name = "default";
    for (std::size_t b = 0; b < gltf.model.bones.size(); ++b)
      all.bones.push_back({gltf.model.bones[b].name, static_cast<std::uint32_t>(b)});
  }
  for (std::size_t m = 0; m < motions.size(); ++m) {
    ogf::MotionDef def = motions[m]->def;
    // The number is the motion's place in this set, not in the glTF, so it must follow the order
    // of `motions`. It is held at 65535 instead of wrapping: place 70000 would otherwise become
    // 4464.
    def.motion = static_cast<std::uint16_t>(std::min<std::size_t>(m, 0xFFFF));
    params.motions.push_back(std::move(def));
  }
  params.partition_count = static_cast<std::uint16_t>(params.partitions.size());
  params.motion_count = static_cast<std::uint16_t>(params.motions.size());
  return params;
}

// The motions of one motions chunk: the animations, with their parameters
// kept in `params`.
ogfwriter::MotionSet motion_set(const gltfreader::GltfModel& gltf,
                                const std::vector<const gltfreader::Animation*>& motions, ogf::MotionParams* params) {
  *params = params_for(gltf, motions);
  ogfwriter::MotionSet set;
  // The set points at the caller's parameters and holds no copy, so they must outlive it; run_ogf
  // keeps own_params and file_params beside the sets for this.
  set.params = params;
  set.motions.assign(motions.begin(), motions.end());
  return set;
}

// A refusal of the writer's checks, about the file the motions go to
// where it is their size.
void say_problem(common::BufferedWriter& err, const std::string& file, const ogfwriter::Refusal& refusal) {
  // Too large a set of motions is the one problem told with a file, a size and a frame count.
  // Other problems are worded by their kind, with the name added where there is one.
  if (refusal.problem == ogfwriter::Problem::MOTIONS_TOO_LARGE)
    return text::motions_too_large(err, file, refusal.size, refusal.name, refusal.frames);
  std::string why(text::problem_text(refusal.problem));
  if (!refusal.name.empty()) why += ": " + refusal.name;
  text::model_refused(err, why);
}

// A texture's image as the engine's textures are: DXT1, or DXT5 where it
// has alpha, with every mip level.
bool texture_dds(const std::vector<std::uint8_t>& bytes, imagecodec::Image* dds, std::string* why) {
  imagecodec::ImageInfo info;
  imagecodec::Image image;
  const imagecodec::ReadError error = imagecodec::read_image(bytes, info, &image);
  if (error != imagecodec::ReadError::NONE) {
    *why = imagecodec::refusal_text(error);
    return false;
  }
  // Just the first level of the source is used; smaller levels it may have are ignored and made
  // anew below.
  imagecodec::ImageLevel level;
  if (image.levels.empty() || !imagecodec::convert_level(image.format, image.levels[0], D3DFMT_A8R8G8B8, level)) {
    *why = "its pixels cannot be converted";
    return false;
  }
  bool alpha = false;
  // A8R8G8B8 lies in memory as blue, green, red, alpha, so alpha is byte 3 of each four. A single
  // pixel below 255 is enough to choose DXT5.
  for (std::size_t i = 3; i < level.pixels.size(); i += 4) alpha = alpha || level.pixels[i] != 255;
  dds->format = alpha ? D3DFMT_DXT5 : D3DFMT_DXT1;
  dds->levels.clear();
  // Each mip is made from the uncompressed level before it, not from the compressed copy, so the
  // block compression's loss does not add up down the chain. The loop ends after the 1x1 level, or
  // earlier where no further mip can be made.
  for (;;) {
    imagecodec::ImageLevel compressed;
    imagecodec::convert_level(D3DFMT_A8R8G8B8, level, dds->format, compressed);
    dds->levels.push_back(std::move(compressed));
    if (level.width == 1 && level.height == 1) break;
    imagecodec::ImageLevel next;
    if (!imagecodec::make_next_mip(D3DFMT_A8R8G8B8, level, next)) break;
    level = std::move(next);
  }
  return true;
}

// Makes the two images of a bump, `bump` and `correction`, from the bytes of a normal map. On
// false, `why` holds the reason and `pair` is not to be used.
bool normal_map_of(const std::vector<std::uint8_t>& bytes, bumpmap::EncodedBump* pair, std::string* why) {
  imagecodec::ImageInfo info;
  imagecodec::Image image;
  const imagecodec::ReadError error = imagecodec::read_image(bytes, info, &image);
  if (error != imagecodec::ReadError::NONE) {
    *why = imagecodec::refusal_text(error);
    return false;
  }
  // glTF normal textures have their green axis pointing up, hence YAxis::UP.
  if (bumpmap::encode_bump_pair(image, nullptr, nullptr, bumpmap::YAxis::UP, *pair) != bumpmap::EncodeError::NONE) {
    *why = "its pixels cannot be converted";
    return false;
  }
  return true;
}

// A form for comparing names: "Act/Act_Face" and "act\act_face" give the same key. It is not
// written out; the file gets the name as the glTF spells it.
std::string texture_key(std::string_view name) {
  std::string key = lower_case(std::string(name));
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

// Line endings count as space here, so a line that still carries its "\r\n" compares like one
// without. A blank line gives "".
std::string trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

// The material value of a textures.ltx line ("material[F]", in any case),
// or 0.00 where it names none.
std::string material_of(std::string_view line) {
  const std::string lower = lower_case(std::string(line));
  const std::size_t start = lower.find("material[");
  // Where "material[" is not found, npos is passed on to `end`, so one test covers both a missing
  // start and a missing bracket.
  const std::size_t end = start == std::string::npos ? start : lower.find(']', start);
  if (end == std::string::npos) return "0.00";
  // "material[" is 9 characters long: in "material[1.50]" start is 0 and end is 13, which leaves
  // the 4 characters "1.50".
  return std::string(line.substr(start + 9, end - start - 9));
}

// textures.ltx with the lines that give each texture its bump in its
// section [specification]: a texture's line replaced where it stands (its
// material kept, and its line ending), or one added at the section's end
// (and the section at the file's end where it has none); every other line
// kept as it was.
std::string textures_ltx_with(std::string text, const std::vector<std::pair<std::string, std::string>>& bumps) {
  // One "\r\n" anywhere makes the added lines end that way; an empty text gets "\n".
  const bool crlf = text.find("\r\n") != std::string::npos;
  const std::string eol = crlf ? "\r\n" : "\n";
  for (const auto& [texture, bump] : bumps) {
    // The text is split again for each bump, because the one before may have moved lines or added
    // the section, which the next then finds.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      // Each line keeps its own ending, and the last may have none, so joining the lines again
      // gives back the same text.
      lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
      start = end == std::string::npos ? text.size() : end + 1;
    }
    std::optional<std::size_t> section, section_end, replace;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string t = trimmed(lines[i]);
      if (!t.empty() && t[0] == '[') {
        // Tested before the section's own header is looked for, so that header cannot end its own
        // section. section_end stays empty where the section runs to the end of the file.
        if (section && !section_end) section_end = i;
        // The comparison stops at the first "]", so whatever follows it on the header line does
        // not matter. Without a "]" the cut is empty and matches nothing.
        if (!section && common::equal_ignoring_case(t.substr(0, t.find(']') + 1), "[specification]")) section = i;
        continue;
      }
      if (section && !section_end) {
        const std::size_t equals = t.find('=');
        // There is no break, so of several lines for one texture the last is replaced and the
        // others stay. A line commented out with ";" has the sign in its key and does not match.
        if (equals != std::string::npos && texture_key(trimmed(t.substr(0, equals))) == texture_key(texture))
          replace = i;
      }
    }
    const std::string material = replace ? material_of(lines[*replace]) : "0.00";
    // For texture "act\a" with an old material of 1.50 this gives: act\a =
    // bump_mode[use:act\a_bump], material[1.50]
    const std::string line = texture + " = bump_mode[use:" + bump + "], material[" + material + "]";
    if (replace) {
      std::string& old = lines[*replace];
      // "\r\n" has to be tested first, since it also ends with "\n". 0 is for a last line without
      // an ending, which stays without one.
      const std::size_t ending = old.ends_with("\r\n") ? 2 : old.ends_with("\n") ? 1 : 0;
      old = line + old.substr(old.size() - ending);
    } else if (section) {
      // The new line goes before the blank lines that close the section, right after its last
      // filled line. The bound of section + 1 keeps it below the header.
      std::size_t at = section_end.value_or(lines.size());
      while (at > *section + 1 && trimmed(lines[at - 1]).empty()) --at;
      // A last line without an ending would otherwise run together with the inserted one.
      if (at > 0 && !lines[at - 1].empty() && lines[at - 1].back() != '\n') lines[at - 1] += eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line + eol);
    } else {
      // A split line holds at least one character, so back() is valid on it.
      if (!lines.empty() && lines.back().back() != '\n') lines.back() += eol;
      lines.push_back("[specification]" + eol);
      lines.push_back(line + eol);
    }
    text.clear();
    for (const std::string& l : lines) text += l;
  }
  return text;
}

// The text of a file, or "" where there is none; why not when it cannot
// be read.
common::FileFailure read_text_file(const std::filesystem::path& path, std::string* text) {
  std::vector<std::uint8_t> bytes;
  const common::FileFailure failure = common::read_whole_file(path.string().c_str(), &bytes);
  // A missing file counts as success and leaves the text as the caller made it. It is empty in
  // run_ogf, so textures.ltx is then built from nothing.
  if (failure.missing()) return {};
  text->assign(bytes.begin(), bytes.end());
  return failure;
}

struct PlannedFile {
  std::string path;
  // Writes the file's whole content to an open stream and returns false on failure. It may hold
  // references to locals of run_ogf, so a plan must not outlive that call.
  std::function<bool(std::FILE*)> write;
  // Kept with the plan and told when opening the file fails, not when the folder does.
  common::FileFailure folder_failure = {};  // its folder could not be made
};

}  // namespace

int run_ogf(const Arguments& arguments, Console& console) {
  const std::string& source = arguments.positional[0];
  std::string ogf_path = arguments.positional[1];
  const std::string* omf = arguments.value("--omf");
  const std::string* ref = arguments.value("--ref");
  const std::string* game_value = arguments.value("--game");
  const std::string* gamedata = arguments.value("--gamedata");
  ogfwriter::Game game = ogfwriter::Game::COP;
  if (game_value != nullptr) {
    if (*game_value == "soc") {
      game = ogfwriter::Game::SOC;
    } else if (*game_value != "cop") {
      text::usage_error(console.err, arguments.where, text::GAME_VALUE, *game_value);
      return EXIT_USAGE;
    }
  }
  // The reference names the motion file, so without one it has nothing to name.
  if (ref != nullptr && omf == nullptr) {
    text::usage_error(console.err, arguments.where, text::REF_WITHOUT_OMF);
    return EXIT_USAGE;
  }

  gltfreader::ReadOptions options;
  // The game must be settled before the glTF is read, because the limit on links works inside the
  // reader: 2 for soc, 4 for cop.
  options.max_links = game == ogfwriter::Game::SOC ? 2 : 4;
  gltfreader::GltfModel gltf;
  if (std::optional<gltfreader::Failure> failure = gltfreader::read_gltf_file(source, options, &gltf)) {
    say_refusal(console.err, source, *failure);
    return EXIT_NOT_WRITTEN;
  }
  say_notes(console.err, source, gltf.notes);

  // Where the motions go: all into --omf, which the model references
  // after the glTF's references; else the model's own into the model,
  // unless it references motion files, whose motions stay there.
  std::string omf_path = omf != nullptr ? *omf : std::string();
  if (gamedata != nullptr) {
    // With --gamedata g, "actors/a.ogf" becomes "g/meshes/actors/a.ogf"; an absolute path replaces
    // the left side and stands as given. This has to come before reference_name_of, which looks
    // for the "meshes" folder in omf_path.
    const std::filesystem::path meshes = std::filesystem::path(*gamedata) / "meshes";
    ogf_path = (meshes / ogf_path).string();
    if (omf != nullptr) omf_path = (meshes / *omf).string();
  }
  ogf::Model& model = gltf.model;
  // The model's own motions, and those of --omf.
  ogf::MotionParams own_params, file_params;
  ogfwriter::MotionSet own, in_file;
  std::vector<std::string> refs = gltf.motion_refs;
  std::string reference;
  if (omf != nullptr) {
    if (gltf.animations.empty()) {
      text::omf_without_animations(console.err, *omf, source);
      return EXIT_NOT_WRITTEN;
    }
    // These are pointers into gltf.animations, so that vector must not change until the files are
    // written.
    std::vector<const gltfreader::Animation*> all;
    for (const gltfreader::Animation& a : gltf.animations) all.push_back(&a);
    in_file = motion_set(gltf, all, &file_params);
    reference = ref != nullptr ? *ref : reference_name_of(omf_path);
    // A reference the glTF already names is not added twice; the comparison is exact, case
    // included.
    if (std::find(refs.begin(), refs.end(), reference) == refs.end()) refs.push_back(reference);
  } else {
    std::vector<const gltfreader::Animation*> mine;
    for (const gltfreader::Animation& a : gltf.animations)
      if (!gltfreader::from_reference(a, refs)) mine.push_back(&a);
    // Motions of its own and references are not allowed together without --omf, so the run stops
    // and lists the references.
    if (!mine.empty() && !refs.empty()) {
      std::string list;
      for (const std::string& r : refs) list += (list.empty() ? "" : ", ") + r;
      text::both_kinds_of_motions(console.err, source, list);
      return EXIT_NOT_WRITTEN;
    }
    // Without motions `own` stays an empty set, which still goes through the checks and the layout
    // below.
    if (!mine.empty()) own = motion_set(gltf, mine, &own_params);
  }
  if (!refs.empty()) {
    ogf::MotionRefs motion_refs;
    motion_refs.names = refs;
    // The same names go into one of two fields, each with its own chunk id, depending on the game.
    if (game == ogfwriter::Game::SOC) {
      motion_refs.chunk_id = ogf::OGF_S_MOTION_REFS;
      model.motion_refs_list = motion_refs;
    } else {
      motion_refs.chunk_id = ogf::OGF_S_MOTION_REFS2;
      model.motion_refs_counted = motion_refs;
    }
  }
  // Checked before a key is made; then every key is made once, checked and
  // laid out, and made again as it is written.
  ogfwriter::KeyLayout own_layout, file_layout;
  // Tells a refusal if there is one and returns whether there was, so each step below can stop the
  // run in one line.
  const auto refused = [&](const std::optional<ogfwriter::Refusal>& refusal, const std::string& file) {
    if (refusal) say_problem(console.err, file, *refusal);
    return refusal.has_value();
  };
  // No output file has been created yet, so running out of memory here leaves nothing to discard.
  try {
    if (refused(ogfwriter::check_model(model, game, own), ogf_path)) return EXIT_NOT_WRITTEN;
    if (omf != nullptr && refused(ogfwriter::check_motions(in_file, model.bones), omf_path)) return EXIT_NOT_WRITTEN;
    if (refused(ogfwriter::lay_out_keys(own, &own_layout), ogf_path)) return EXIT_NOT_WRITTEN;
    if (omf != nullptr && refused(ogfwriter::lay_out_keys(in_file, &file_layout), omf_path)) return EXIT_NOT_WRITTEN;
  } catch (const std::bad_alloc&) {
    console.err.put(text::OUT_OF_MEMORY);
    return EXIT_NOT_WRITTEN;
  }

  // Every file of the run, planned before the first is created: the
  // textures are made in memory, the model and its motions as they are
  // written.
  std::vector<PlannedFile> files;
  // The model has to be first in the plan and the motion file second: the closing messages find
  // them by position.
  files.push_back({ogf_path, [&](std::FILE* stream) {
                     return ogfwriter::write_model_file(model, own, own_layout, stream);
                   }});
  if (omf != nullptr)
    files.push_back({omf_path, [&](std::FILE* stream) {
                       return ogfwriter::write_motion_file(in_file, file_layout, stream);
                     }});
  std::vector<imagecodec::Image> images;
  // dds_file keeps references to elements of `images`, and a reallocation would leave them
  // dangling. Each glTF image adds at most three: the texture, its bump and the correction, so 2
  // images need room for 6.
  images.reserve(3 * gltf.images.size());
  const auto dds_file = [](const imagecodec::Image& dds) {
    return [&dds](std::FILE* stream) { return imagecodec::write_dds(dds, stream) == imagecodec::WriteError::NONE; };
  };
  std::vector<std::pair<std::string, std::string>> bumps;
  std::filesystem::path textures;
  if (gamedata != nullptr) {
    textures = std::filesystem::path(*gamedata) / "textures";
    for (const gltfreader::MaterialImage& image : gltf.images) {
      // An image without a texture name has no place in the folder, so nothing is made for it.
      if (image.texture.empty()) continue;
      std::string relative = image.texture;
      // Only this copy gets "/" for the path on disk; image.texture keeps its spelling for
      // textures.ltx and the messages.
      std::replace(relative.begin(), relative.end(), '\\', '/');
      const std::string base = (textures / relative).string();
      std::string why;
      imagecodec::Image& dds = images.emplace_back();
      if (image.base_colour_unread) {
        text::texture_file_unreadable(console.err, image.texture, image.base_colour_unread->path,
                                      image.base_colour_unread->why);
        return EXIT_NOT_WRITTEN;
      }
      if (!texture_dds(image.base_colour, &dds, &why)) {
        text::texture_unreadable(console.err, image.texture, why);
        return EXIT_NOT_WRITTEN;
      }
      files.push_back({base + ".dds", dds_file(dds)});
      if (image.normal_unread) {
        text::texture_file_unreadable(console.err, image.texture + "_bump", image.normal_unread->path,
                                      image.normal_unread->why);
        return EXIT_NOT_WRITTEN;
      }
      // Without a normal map the texture file planned above is all there is, and textures.ltx gets
      // no line for it.
      if (image.normal.empty()) continue;
      bumpmap::EncodedBump pair;
      if (!normal_map_of(image.normal, &pair, &why)) {
        text::texture_unreadable(console.err, image.texture + "_bump", why);
        return EXIT_NOT_WRITTEN;
      }
      // Each image is stored before its file is planned, because the callback refers to
      // images.back() as it is at that moment.
      images.push_back(std::move(pair.bump));
      files.push_back({base + "_bump.dds", dds_file(images.back())});
      images.push_back(std::move(pair.correction));
      files.push_back({base + "_bump#.dds", dds_file(images.back())});
      bumps.emplace_back(image.texture, image.texture + "_bump");
    }
    if (!bumps.empty()) {
      const std::filesystem::path ltx = textures / "textures.ltx";
      std::string text;
      if (const common::FileFailure failure = read_text_file(ltx, &text)) {
        text::ltx_unreadable(console.err, ltx.string(), failure);
        return EXIT_NOT_WRITTEN;
      }
      // The edited text is made now and owned by the callback, since `text` is gone when the file
      // is written. It also means the old file is read before its destination is opened.
      files.push_back({ltx.string(), [edited = textures_ltx_with(text, bumps)](std::FILE* stream) {
                         return edited.empty() || std::fwrite(edited.data(), 1, edited.size(), stream) == edited.size();
                       }});
    }
    // The folders of a game folder are made where they are missing; where
    // one cannot be, its files cannot be created, for that reason.
    for (PlannedFile& file : files) {
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::path(file.path).parent_path();
      // create_directories returns false for a folder that already exists too, so the error code
      // decides whether it failed.
      if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error)
        file.folder_failure = common::FileFailure::system(error);
    }
  }

  common::OutputFileSet set;
  for (const PlannedFile& file : files) {
    std::FILE* stream = set.open(file.path.c_str());
    if (stream == nullptr) {
      // A folder that could not be made is the real cause, so it goes before the open's own error.
      // The reason is copied before the set is discarded.
      const common::FileFailure why = file.folder_failure ? file.folder_failure : set.failure();
      set.discard_all();
      text::cannot_create(console.err, file.path, why);
      return EXIT_NOT_WRITTEN;
    }
    bool written = false;
    // Keys are made again while they are written, so memory can still run out here, with files
    // already open.
    try {
      written = file.write(stream);
    } catch (const std::bad_alloc&) {
      set.discard_all();
      console.err.put(text::OUT_OF_MEMORY);
      return EXIT_NOT_WRITTEN;
    }
    if (!written) {
      set.discard_all();
      // The set's own failure names the destination it belongs to. Without one, the callback
      // itself gave up, and the current file is named without a reason.
      if (set.failure())
        text::write_failed(console.err, set.failed_destination(), set.failure());
      else
        text::write_failed(console.err, file.path, {});
      return EXIT_NOT_WRITTEN;
    }
  }
  // Success is told after this step and not before, since keeping the files can fail as well.
  if (!set.keep_all()) {
    text::write_failed(console.err, set.failed_destination(), set.failure());
    return EXIT_NOT_WRITTEN;
  }
  // The count is of motions inside the model, so it is 0 when --omf took them.
  text::wrote_model(console.out, files[0].path, model.meshes.size(), model.bones.size(), own.motions.size());
  // files[0] has been told, so counting starts at 1. The motion file takes that place if there is
  // one, and the loop tells the textures and textures.ltx after it.
  std::size_t next = 1;
  if (omf != nullptr) text::wrote_motions(console.out, files[next++].path, in_file.motions.size(), reference);
  for (; next < files.size(); ++next) text::wrote_file(console.out, files[next].path);
  return EXIT_DONE;
}

}  // namespace fictor
