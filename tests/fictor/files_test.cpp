// Files that fictor cannot read or write: every message names the file and
// says why, in the system's own words where the system refused (as
// strerror gives them, compared at run time) or by what stands at the path
// (a folder, an empty file); status 1, and no file of the run is left.
// Each source of each command is made missing, a folder, empty and
// unreadable (the last by a user whom the mode binds: a child process as
// the unprivileged user, since the tests may run as root).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/fictor/png_fixture.h"
#include "tests/support/fictor_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

enum class Spoil { MISSING, FOLDER, EMPTY, UNREADABLE };
constexpr Spoil EVERY_SPOIL[] = {Spoil::MISSING, Spoil::FOLDER, Spoil::EMPTY, Spoil::UNREADABLE};

const char* name_of(Spoil spoil) {
  switch (spoil) {
    case Spoil::MISSING: return "missing";
    case Spoil::FOLDER: return "a folder";
    case Spoil::EMPTY: return "empty";
    case Spoil::UNREADABLE: return "unreadable";
  }
  return "";
}

// What fictor says of it: the system's text for the errno where the system
// refused.
std::string reason_of(Spoil spoil) {
  switch (spoil) {
    case Spoil::MISSING: return std::strerror(ENOENT);
    case Spoil::FOLDER: return "it is a folder";
    case Spoil::EMPTY: return "the file is empty";
    case Spoil::UNREADABLE: return std::strerror(EACCES);
  }
  return "";
}

void spoil_file(const fs::path& file, Spoil spoil) {
  switch (spoil) {
    case Spoil::MISSING: fs::remove(file); return;
    case Spoil::FOLDER:
      fs::remove(file);
      fs::create_directory(file);
      return;
    case Spoil::EMPTY: ASSERT_TRUE(write_file(file, std::string())); return;
    case Spoil::UNREADABLE: fs::permissions(file, fs::perms::none); return;
  }
}

// Every file below a folder, relative to it, with "/".
std::set<std::string> files_below(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).generic_string());
  return files;
}

// What fictor said on standard error but its notes about the glTF (it has
// no skin and no normals).
std::string without_notes(const std::string& err) {
  std::string kept;
  for (std::size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
    if (err.compare(at, 14, "fictor: note: ") != 0) kept += err.substr(at, end - at + 1);
  return kept;
}

// Runs fictor in-process, or where a mode must refuse, as a user it binds;
// nothing when there is no such user to run as.
std::optional<FictorRun> run_bound_by_modes(const std::vector<std::string>& arguments, bool as_unprivileged) {
  if (!as_unprivileged) return run_fictor_in_process(arguments);
#if defined(_WIN32)
  return std::nullopt;
#else
  return run_fictor_unprivileged(arguments);
#endif
}

// The inputs of every command, in a scratch folder that every user may
// read and write: a normal map and a gloss image, a bump pair, a .gltf
// with its buffer and two images beside it (a base colour and a normal
// map), and a game folder with a textures.ltx.
//
// The .gltf: one triangle (positions and indices in mesh.bin, 44 bytes),
// its material's images wood.png and wood_normal.png (texture "wood").
constexpr char GLTF[] = R"({"asset":{"version":"2.0"},
 "buffers":[{"uri":"mesh.bin","byteLength":44}],
 "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
 "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
              {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],
 "images":[{"uri":"wood.png"},{"uri":"wood_normal.png"}],
 "textures":[{"source":0},{"source":1}],
 "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},"normalTexture":{"index":1}}],
 "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
 "nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";

class Inputs {
 public:
  Inputs() {
    fs::permissions(scratch_.path(), fs::perms::all);
    write_png_file(file("n.png"), 8, 8, 0xFF8080FF);
    write_png_file(file("g.png"), 8, 8, 0xFF646464);
    write_png_file(file("wood.png"), 4, 4, 0xFF8A5A2B);
    write_png_file(file("wood_normal.png"), 4, 4, 0xFF8080FF);
    EXPECT_EQ(run_fictor_in_process({"bump", "encode", file("n.png"), file("a_bump")}).status, 0);
    EXPECT_TRUE(write_file(file("model.gltf"), std::string(GLTF)));
    std::vector<std::uint8_t> mesh;
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint16_t indices[] = {0, 1, 2, 0};  // the last pads the buffer to 44 bytes
    mesh.insert(mesh.end(), reinterpret_cast<const std::uint8_t*>(positions),
                reinterpret_cast<const std::uint8_t*>(positions) + sizeof positions);
    mesh.insert(mesh.end(), reinterpret_cast<const std::uint8_t*>(indices),
                reinterpret_cast<const std::uint8_t*>(indices) + sizeof indices);
    EXPECT_TRUE(write_file(file("mesh.bin"), mesh));
    for (const char* folder : {"out", "game", "game/textures"}) {
      fs::create_directories(scratch_.path() / folder);
      fs::permissions(scratch_.path() / folder, fs::perms::all);
    }
    EXPECT_TRUE(write_file(file("game/textures/textures.ltx"), std::string("[specification]\n")));
  }

  const fs::path& path() const { return scratch_.path(); }
  std::string file(const std::string& name) const { return scratch_.file(name); }
  // The path under which the glTF reader reads a file beside the .gltf.
  std::string beside_gltf(const std::string& name) const { return scratch_.path().string() + "/" + name; }

 private:
  ScratchDirectory scratch_;
};

TEST(FictorFiles, ASourceThatCannotBeReadIsNamedWithWhy) {
  struct Row {
    const char* source;  // what the spoiled file is
    std::vector<std::string> (*arguments)(const Inputs&);
    std::string (*spoiled)(const Inputs&);
    std::string (*shown)(const Inputs&);  // as the message names it
    const char* head;                     // "fictor: " HEAD SHOWN ": " REASON TAIL "\n"
    const char* tail;
    std::vector<Spoil> spoils;
  };
  const std::vector<Spoil> every(std::begin(EVERY_SPOIL), std::end(EVERY_SPOIL));
  const Row rows[] = {
      {"bump decode: the _bump",
       [](const Inputs& in) { return std::vector<std::string>{"bump", "decode", in.file("a_bump.dds"), in.file("out/a")}; },
       [](const Inputs& in) { return in.file("a_bump.dds"); }, [](const Inputs& in) { return in.file("a_bump.dds"); },
       "cannot read ", "", every},
      // A missing _bump# is no failure: the pair is decoded without it.
      {"bump decode: the _bump#",
       [](const Inputs& in) { return std::vector<std::string>{"bump", "decode", in.file("a_bump.dds"), in.file("out/a")}; },
       [](const Inputs& in) { return in.file("a_bump#.dds"); }, [](const Inputs& in) { return in.file("a_bump#.dds"); },
       "cannot read ", "", {Spoil::FOLDER, Spoil::EMPTY, Spoil::UNREADABLE}},
      {"bump encode: the normal map",
       [](const Inputs& in) { return std::vector<std::string>{"bump", "encode", in.file("n.png"), in.file("out/x_bump")}; },
       [](const Inputs& in) { return in.file("n.png"); }, [](const Inputs& in) { return in.file("n.png"); },
       "cannot read ", "", every},
      {"bump encode: the gloss",
       [](const Inputs& in) {
         return std::vector<std::string>{"bump", "encode", in.file("n.png"), "--gloss", in.file("g.png"),
                                         in.file("out/x_bump")};
       },
       [](const Inputs& in) { return in.file("g.png"); }, [](const Inputs& in) { return in.file("g.png"); },
       "cannot read ", "", every},
      {"ogf: the glTF",
       [](const Inputs& in) { return std::vector<std::string>{"ogf", in.file("model.gltf"), in.file("out/m.ogf")}; },
       [](const Inputs& in) { return in.file("model.gltf"); }, [](const Inputs& in) { return in.file("model.gltf"); },
       "cannot read ", "", every},
      {"ogf: the buffer beside the glTF",
       [](const Inputs& in) { return std::vector<std::string>{"ogf", in.file("model.gltf"), in.file("out/m.ogf")}; },
       [](const Inputs& in) { return in.file("mesh.bin"); }, [](const Inputs& in) { return in.beside_gltf("mesh.bin"); },
       "cannot read ", "", every},
      {"ogf --gamedata: the base colour image beside the glTF",
       [](const Inputs& in) {
         return std::vector<std::string>{"ogf", in.file("model.gltf"), "m.ogf", "--gamedata", in.file("game")};
       },
       [](const Inputs& in) { return in.file("wood.png"); }, [](const Inputs& in) { return in.beside_gltf("wood.png"); },
       "the image of texture wood cannot be read: ", "; no file was written", every},
      {"ogf --gamedata: the normal map beside the glTF",
       [](const Inputs& in) {
         return std::vector<std::string>{"ogf", in.file("model.gltf"), "m.ogf", "--gamedata", in.file("game")};
       },
       [](const Inputs& in) { return in.file("wood_normal.png"); },
       [](const Inputs& in) { return in.beside_gltf("wood_normal.png"); },
       "the image of texture wood_bump cannot be read: ", "; no file was written", every},
      // A missing or empty textures.ltx is one with no lines yet.
      {"ogf --gamedata: textures.ltx",
       [](const Inputs& in) {
         return std::vector<std::string>{"ogf", in.file("model.gltf"), "m.ogf", "--gamedata", in.file("game")};
       },
       [](const Inputs& in) { return (fs::path(in.file("game")) / "textures" / "textures.ltx").string(); },
       [](const Inputs& in) { return (fs::path(in.file("game")) / "textures" / "textures.ltx").string(); },
       "cannot read ", "; no file was written", {Spoil::FOLDER, Spoil::UNREADABLE}},
  };
  for (const Row& row : rows) {
    {
      // The inputs as made are read and written.
      const Inputs inputs;
      const FictorRun run = run_fictor_in_process(row.arguments(inputs));
      ASSERT_EQ(run.status, 0) << row.source << "\n" << run.err;
    }
    for (Spoil spoil : row.spoils) {
      SCOPED_TRACE(std::string(row.source) + ", " + name_of(spoil));
      const Inputs inputs;
      spoil_file(row.spoiled(inputs), spoil);
      const std::set<std::string> before = files_below(inputs.path());
      const std::optional<FictorRun> run = run_bound_by_modes(row.arguments(inputs), spoil == Spoil::UNREADABLE);
      if (!run) {
        std::cout << "skipped: no unprivileged user to run as\n";
        continue;
      }
      EXPECT_EQ(run->status, 1);
      EXPECT_EQ(without_notes(run->err), "fictor: " + std::string(row.head) + row.shown(inputs) + ": " + reason_of(spoil) + row.tail + "\n");
      EXPECT_EQ(run->out, "");
      EXPECT_EQ(files_below(inputs.path()), before);
    }
  }
}

TEST(FictorFiles, ADestinationThatCannotBeWrittenIsNamedWithWhy) {
  const Inputs inputs;
  const fs::path out = inputs.path() / "out";
  // A folder where the file goes.
  fs::create_directory(out / "m.ogf");
  // A file where the folder of the game folder's models goes.
  fs::create_directory(inputs.path() / "blocked");
  ASSERT_TRUE(write_file(inputs.path() / "blocked" / "meshes", std::string("x")));
  // A folder that its user may not write in.
  fs::create_directory(out / "locked");
  const struct {
    std::vector<std::string> arguments;
    bool as_unprivileged;
    std::string err;
  } cases[] = {
      {{"bump", "decode", inputs.file("a_bump.dds"), inputs.file("none/a")}, false,
       "fictor: cannot create " + inputs.file("none/a") + "_normal.png: " + std::strerror(ENOENT) +
           "; no file was written\n"},
      {{"ogf", inputs.file("model.gltf"), (out / "m.ogf").string()}, false,
       "fictor: cannot create " + (out / "m.ogf").string() + ": it is a folder; no file was written\n"},
      {{"ogf", inputs.file("model.gltf"), "m.ogf", "--gamedata", (inputs.path() / "blocked").string()}, false,
       "fictor: cannot create " + (inputs.path() / "blocked" / "meshes" / "m.ogf").string() + ": " +
           std::strerror(ENOTDIR) + "; no file was written\n"},
      {{"bump", "encode", inputs.file("n.png"), (out / "locked" / "x_bump").string()}, true,
       "fictor: cannot create " + (out / "locked" / "x_bump").string() + ".dds: " + std::strerror(EACCES) +
           "; no file was written\n"},
  };
  fs::permissions(out / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const std::set<std::string> before = files_below(inputs.path());
    const std::optional<FictorRun> run = run_bound_by_modes(c.arguments, c.as_unprivileged);
    if (!run) {
      std::cout << "skipped: no unprivileged user to run as\n";
      continue;
    }
    EXPECT_EQ(run->status, 1);
    EXPECT_EQ(without_notes(run->err), c.err);
    EXPECT_EQ(files_below(inputs.path()), before);
  }
}

// A write that fails half-way (every write past 1,024 bytes of a file
// fails with EFBIG) says which file and the system's reason.
TEST(FictorFiles, AWriteThatFailsSaysWhy) {
  const Inputs inputs;
  write_png_file(inputs.file("large.png"), 64, 64, 0xFF8080FF);  // 5,488 bytes of DXT5 in the _bump
  const std::set<std::string> before = files_below(inputs.path());
  FictorRun run;
  {
    const FileSizeLimit limit(1024);
    if (!limit.active()) GTEST_SKIP() << "no file size limit here";
    run = run_fictor_in_process({"bump", "encode", inputs.file("large.png"), inputs.file("out/x_bump")});
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fictor: writing " + inputs.file("out/x_bump") + ".dds failed: " + std::strerror(EFBIG) +
                         "; no file was written\n");
  EXPECT_EQ(files_below(inputs.path()), before);
}

}  // namespace
