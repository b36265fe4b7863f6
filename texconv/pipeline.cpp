#include "texconv/pipeline.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_open.h"
#include "common/output_file.h"
#include "platform/d3d.h"
#include "platform/release_guard.h"
#include "texconv/channels.h"
#include "texconv/console.h"
#include "texconv/device.h"
#include "texconv/texts.h"
#include "texconv/tga_writer.h"

namespace texconv {

namespace {

struct Options {
  bool verbose = false;
  ChannelMode mode = ChannelMode::NONE;
  std::string source;
  std::string destination;
};

struct DestinationFormat {
  std::string_view tail;
  D3DXIMAGE_FILEFORMAT format;
};

// Kept as designed: compared in this order, exactly and case-sensitively: ".DDS"
// is not ".dds".
constexpr DestinationFormat DESTINATION_FORMATS[] = {
    {".bmp", D3DXIFF_BMP}, {".jpg", D3DXIFF_JPG}, {".tga", D3DXIFF_TGA},
    {".png", D3DXIFF_PNG}, {".dds", D3DXIFF_DDS}, {".ppm", D3DXIFF_PPM},
    {".dib", D3DXIFF_DIB}, {".hdr", D3DXIFF_HDR}, {".pfm", D3DXIFF_PFM},
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The last four characters, or the whole path when it is shorter.
std::string_view destination_tail(std::string_view destination) {
  return destination.size() < 4 ? destination : destination.substr(destination.size() - 4);
}

// Kept as designed: every argument after the source is searched for every
// flag, the destination's place included, so "my-vid.png" switches verbose
// on; a flag given twice prints its text twice.
void read_flags(int argc, char** argv, Options& options, common::BufferedWriter& console) {
  for (int i = 2; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (contains(argument, texts::FLAG_VERBOSE)) {
      options.verbose = true;
      console.put(texts::VERBOSE_ON);
    }
    if (contains(argument, texts::FLAG_INVRGB)) {
      options.mode = ChannelMode::INVRGB;
      console.put(texts::MODE_INVRGB);
    }
    if (contains(argument, texts::FLAG_INVNRM)) {
      options.mode = ChannelMode::INVNRM;
      console.put(texts::MODE_INVNRM);
    }
  }
}

HRESULT load_texture(IDirect3DDevice9* p_device, const std::string& path, UINT mip_levels, D3DFORMAT format,
                     D3DXIMAGE_INFO& image_info, IDirect3DTexture9*& p_texture) {
  return D3DXCreateTextureFromFileExA(p_device, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                      mip_levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                      D3DX_FILTER_NONE, 0, &image_info, nullptr, &p_texture);
}

// A fault inside Release is contained by the platform's guard
// (platform/release_guard.h).
// Kept as designed: the run then goes on with its next step, and the
// texture pointer is left as it was, as its state is unknown.
void release_texture(IDirect3DTexture9*& p_texture, common::BufferedWriter& console) {
  if (p_texture == nullptr) return;
  auto release = [](void* texture) { static_cast<IDirect3DTexture9*>(texture)->Release(); };
  if (platform::run_guarded(release, p_texture))
    p_texture = nullptr;
  else
    print_text(console, texts::RELEASE_FAULT, "");
}

unsigned code_of(HRESULT hr) { return static_cast<unsigned>(hr); }

// A destination that cannot be written (a read-only file, a folder where
// no file can be created) is refused before D3DX is called, with the code
// that the stand-in gives for a file it cannot create.
constexpr HRESULT SAVE_REFUSED = D3DERR_INVALIDCALL;
// The save succeeded but its file could not take the destination's place:
// a failed write, as the stand-in reports one.
constexpr HRESULT RENAME_FAILED = E_FAIL;

class Conversion {
 public:
  Conversion(const Options& options, IDirect3DDevice9* p_device, common::BufferedWriter& console)
      : options_(options), p_device_(p_device), console_(console) {}

  // Returns true when every query, load and save succeeded.
  bool run() {
    bool saved = first_pass();
    if (saved && image_info_.ImageFileFormat == D3DXIFF_DDS) recompress_pass();
    return !failed_;
  }

 private:
  bool first_pass() {
    const std::string& source = options_.source;
    const std::string& destination = options_.destination;
    std::string_view tail = destination_tail(destination);
    print_text(console_, texts::CONVERTING, source.c_str());

    HRESULT info_result = D3DXGetImageInfoFromFileA(source.c_str(), &image_info_);
    // Kept as designed: the mipmap rule applies only with -v.
    if (options_.verbose && tail != ".dds") {
      image_info_.MipLevels = 1;
      console_.put(texts::MIPMAPS_DISABLED);
    }
    if (info_result == D3D_OK) {
      if (options_.verbose) console_.put(texts::IMAGE_INFO_OK);
    } else {
      print_text(console_, texts::IMAGE_INFO_FAILED, code_of(info_result));
      failed_ = true;
    }
    if (options_.verbose) {
      print_text(console_, texts::TEXTURE_FORMAT, image_info_.Width, image_info_.Height, image_info_.MipLevels,
                 static_cast<unsigned>(image_info_.ImageFileFormat), static_cast<unsigned>(image_info_.Format));
    }

    HRESULT hr = load_texture(p_device_, source, image_info_.MipLevels, D3DFMT_A8R8G8B8, image_info_, p_texture_);
    if (hr != D3D_OK) {
      p_texture_ = nullptr;
      print_text(console_, texts::LOAD_FAILED, code_of(hr));
      failed_ = true;
    } else {
      if (options_.verbose) console_.put(texts::LOAD_OK);
      // The texture's own level count is the count the load was asked for;
      // the MipLevels written back describe the file instead.
      if (options_.mode != ChannelMode::NONE)
        reorder_channels(p_texture_, options_.mode, p_texture_->GetLevelCount());
    }

    // Kept as designed: an unknown tail keeps the format the load (or query)
    // wrote, the source's own.
    for (const DestinationFormat& entry : DESTINATION_FORMATS) {
      if (tail == entry.tail) {
        image_info_.ImageFileFormat = entry.format;
        break;
      }
    }
    print_text(console_, texts::DESTINATION, destination.c_str());
    // Kept as designed: after a failed load the save still runs, with no
    // texture, and its refusal is printed as the save's failure.
    if (image_info_.ImageFileFormat == D3DXIFF_TGA)
      hr = save_tga(destination, p_texture_);
    else if (image_info_.ImageFileFormat == D3DXIFF_DDS)
      hr = save_first_pass(destination);
    else
      hr = save_replacing(destination, p_texture_);
    bool saved = hr == D3D_OK;
    if (saved) {
      if (options_.verbose) console_.put(texts::SAVE_OK);
      console_.put(texts::DONE_OK);
    } else {
      print_text(console_, texts::SAVE_FAILED, code_of(hr));
      failed_ = true;
    }
    release_texture(p_texture_, console_);
    return saved;
  }

  // The first pass of a DDS destination goes to a temporary file of its
  // own, which only the recompress pass reads; the destination is replaced
  // once, by the recompressed file.
  HRESULT save_first_pass(const std::string& destination) {
    if (!first_pass_file_.create(destination.c_str())) return SAVE_REFUSED;
    if (first_pass_file_.direct()) {
      // A device or a pipe cannot be read back: the first pass goes to a
      // temporary file in the system's temporary folder instead, and only
      // the recompressed file is written to the destination.
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
      if (error || !first_pass_file_.create((folder / "tinctor_first_pass.dds").string().c_str()))
        return SAVE_REFUSED;
    }
    HRESULT hr =
        D3DXSaveTextureToFileA(first_pass_file_.write_path().c_str(), image_info_.ImageFileFormat, p_texture_, nullptr);
    if (hr != D3D_OK) first_pass_file_.abandon();
    return hr;
  }

  // D3DX writes to a path: it is given a temporary file beside the
  // destination, which takes the destination's place only after a save
  // that succeeded (common/output_file.h).
  HRESULT save_replacing(const std::string& destination, IDirect3DTexture9* p_texture) {
    common::StagedFile file;
    if (!file.create(destination.c_str())) return SAVE_REFUSED;
    HRESULT hr = D3DXSaveTextureToFileA(file.write_path().c_str(), image_info_.ImageFileFormat, p_texture, nullptr);
    if (hr != D3D_OK) return hr;  // the file goes with `file`
    return file.commit() ? D3D_OK : RENAME_FAILED;
  }

  // Brings a DDS result back into the source's pixel format and level
  // count (a DXT source gives a DXT result), reading only the file that the
  // first pass has just written.
  void recompress_pass() {
    const std::string& destination = options_.destination;
    print_text(console_, texts::RECOMPRESS, destination.c_str());
    HRESULT hr = load_texture(p_device_, first_pass_file_.write_path(), image_info_.MipLevels, image_info_.Format,
                              image_info_, p_texture_);
    if (hr != D3D_OK) {
      p_texture_ = nullptr;
      print_text(console_, texts::RECOMPRESS_LOAD_FAILED, code_of(hr));
      failed_ = true;
      first_pass_file_.abandon();
      return;
    }
    if (options_.verbose) console_.put(texts::RECOMPRESS_LOAD_OK);
    // A device or a pipe as the destination was written directly by the
    // first pass, and is written directly again.
    hr = save_replacing(destination, p_texture_);
    first_pass_file_.abandon();
    if (hr == D3D_OK) {
      if (options_.verbose) console_.put(texts::RECOMPRESS_SAVE_OK);
      console_.put(texts::DONE_OK);
    } else {
      print_text(console_, texts::SAVE_FAILED, code_of(hr));
      failed_ = true;
    }
    release_texture(p_texture_, console_);
  }

  const Options& options_;
  IDirect3DDevice9* p_device_;
  common::BufferedWriter& console_;
  D3DXIMAGE_INFO image_info_{};
  IDirect3DTexture9* p_texture_ = nullptr;
  common::StagedFile first_pass_file_;
  bool failed_ = false;
};

}  // namespace

int run_tinctor(int argc, char** argv, common::BufferedWriter& console) {
  console.put(texts::BANNER);
  if (argc < 2) {
    for (const char* line : texts::USAGE) console.put(line);
    return 1;
  }

  Options options;
  read_flags(argc, argv, options, console);
  options.source = argv[1];
  // Kept as designed: a "-" anywhere in the second argument makes it a flag,
  // not a destination ("my-tex.png" gives "outfile.ext").
  options.destination = argc < 3 || contains(argv[2], "-") ? texts::DEFAULT_DESTINATION : argv[2];

  std::FILE* probe = common::open_file(options.source.c_str(), "rb");
  if (probe == nullptr) {
    print_text(console, texts::SOURCE_NOT_FOUND, options.source.c_str());
    return 1;
  }
  std::fclose(probe);

  std::unique_ptr<RenderingDevice> device = RenderingDevice::bring_up(options.verbose, console);
  if (device == nullptr) return 1;

  bool succeeded = Conversion(options, device->p_device(), console).run();

  if (options.verbose) console.put(texts::PROCESSING_DONE);
  device.reset();  // the teardown: device, Direct3D object, window
  if (options.verbose) console.put(texts::RETURN_OK);
  return succeeded ? 0 : 1;
}

}  // namespace texconv
