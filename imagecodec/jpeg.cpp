// JPEG (JFIF) files through libjpeg-turbo. Baseline, extended and
// progressive files are read; greyscale becomes L8 and colour R8G8B8 (the
// library writes B,G,R directly). CMYK and YCCK files (as Adobe programs
// write them, inverted) are turned into R8G8B8 here, as libjpeg has no such
// conversion.
//
// Not supported: 12-bit and lossless JPEG (refused as unsupported) and
// colour profiles (the samples are delivered as stored).
//
// A file whose entropy-coded data ends early is refused rather than
// delivered with grey rows; other recoverable damage that libjpeg warns
// about (extraneous bytes between markers, say) is tolerated, as in most
// viewers.
//
// The writer writes quality 95 with 4:4:4 sampling (textures carry detail
// in every channel) from A8R8G8B8; alpha cannot be kept.

// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imagecodec/formats.h"

namespace imagecodec {

namespace {

constexpr int JPEG_WRITE_QUALITY = 95;

// A progressive file may carry any number of scans, each of which makes the
// library walk every coefficient again; real encoders use about ten.
constexpr int MAX_SCANS = 256;

// Even the flattest image costs at least one bit per 8x8 block in its first
// scan, so a file cannot describe more than 512 pixels a byte. Twice that is
// the bound: a forged header cannot make us allocate beyond what the bytes
// could hold.
constexpr std::uint64_t MAX_PIXELS_PER_FILE_BYTE = 1024;

struct QuietErrorManager {
  jpeg_error_mgr base;  // first, so that a pointer to it is a pointer to this
  std::jmp_buf jump;
  // Why the last jump was made, when its message tells; NONE otherwise.
  ReadError refusal = ReadError::NONE;
};

[[noreturn]] void jump_with(j_common_ptr cinfo, ReadError refusal) {
  auto* manager = reinterpret_cast<QuietErrorManager*>(cinfo->err);
  manager->refusal = refusal;
  std::longjmp(manager->jump, 1);
}

// The refusal that a libjpeg error or fatal warning stands for, where its
// message code says; NONE leaves the choice to the step that failed.
ReadError refusal_of_message(int msg_code) {
  switch (msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
      return ReadError::TRUNCATED;
    case JERR_EMPTY_IMAGE:
      return ReadError::ZERO_SIZE;
    case JERR_IMAGE_TOO_BIG:
      return ReadError::SIDE_TOO_LARGE;
    case JERR_BAD_PRECISION:
      return ReadError::UNSUPPORTED_PIXEL_FORMAT;  // 12-bit samples
    case JERR_SOF_UNSUPPORTED:
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
      return ReadError::UNSUPPORTED_ENCODING;  // lossless and other processes
    default:
      return ReadError::NONE;
  }
}

[[noreturn]] void jump_on_error(j_common_ptr cinfo) { jump_with(cinfo, refusal_of_message(cinfo->err->msg_code)); }

// The refusal after a failed step: the message's, or `otherwise`.
ReadError refusal_after(const QuietErrorManager& manager, ReadError otherwise) {
  return manager.refusal != ReadError::NONE ? manager.refusal : otherwise;
}

void emit_quietly(j_common_ptr cinfo, int msg_level) {
  // Level -1 is a warning about damaged data. Missing data is an error here.
  if (msg_level < 0) {
    int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) jump_on_error(cinfo);
    cinfo->err->num_warnings++;
  }
}

void output_nothing(j_common_ptr) {}

void limit_scans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > MAX_SCANS) jump_with(cinfo, ReadError::TOO_MANY_SCANS);
}

void install_quiet_errors(QuietErrorManager& manager) {
  jpeg_std_error(&manager.base);
  manager.base.error_exit = jump_on_error;
  manager.base.emit_message = emit_quietly;
  manager.base.output_message = output_nothing;
}

D3DFORMAT format_for(const jpeg_decompress_struct& cinfo) {
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      return D3DFMT_L8;
    case JCS_YCbCr:
    case JCS_RGB:
    case JCS_CMYK:
    case JCS_YCCK:
      return D3DFMT_R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// Owns libjpeg's decompression state; destroys it however the read ends.
class JpegReadSession {
 public:
  explicit JpegReadSession(FileBytes file) : file_size_(file.size()) {
    install_quiet_errors(errors_);
    cinfo_.err = &errors_.base;
    progress_.progress_monitor = limit_scans;
  }
  ~JpegReadSession() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
  }
  JpegReadSession(const JpegReadSession&) = delete;
  JpegReadSession& operator=(const JpegReadSession&) = delete;

  jpeg_decompress_struct& cinfo() { return cinfo_; }
  QuietErrorManager& errors() { return errors_; }
  jpeg_progress_mgr& progress() { return progress_; }
  std::size_t file_size() const { return file_size_; }
  void mark_created() { created_ = true; }

 private:
  jpeg_decompress_struct cinfo_{};
  QuietErrorManager errors_{};
  jpeg_progress_mgr progress_{};
  std::size_t file_size_;
  bool created_ = false;
};

// libjpeg reports errors by longjmp. Each guarded step holds its setjmp in a
// frame whose locals are plain values, so a jump skips no destructor.

bool read_header_guarded(JpegReadSession& session, FileBytes file) {
  jpeg_decompress_struct& cinfo = session.cinfo();
  if (setjmp(session.errors().jump) != 0) return false;
  jpeg_create_decompress(&cinfo);
  session.mark_created();
  cinfo.progress = &session.progress();
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

// The header query and the reader both take the header through here, so
// they cannot disagree about which files they accept.
ReadError read_header(JpegReadSession& session, FileBytes file, D3DFORMAT* format) {
  if (!has_jpeg_signature(file)) return ReadError::BAD_SIGNATURE;
  if (!read_header_guarded(session, file)) return refusal_after(session.errors(), ReadError::BAD_HEADER);
  const jpeg_decompress_struct& cinfo = session.cinfo();
  *format = format_for(cinfo);
  if (*format == D3DFMT_UNKNOWN) return ReadError::UNSUPPORTED_PIXEL_FORMAT;
  return check_dimensions(cinfo.image_width, cinfo.image_height);
}

// Converts a row of inverted CMYK (as Adobe writes it) to B,G,R in place;
// the three output bytes of a pixel never overtake its four input bytes.
void inverted_cmyk_to_bgr(std::uint8_t* row, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint8_t* cmyk = row + std::size_t{x} * 4;
    unsigned k = cmyk[3];
    std::uint8_t r = static_cast<std::uint8_t>((cmyk[0] * k + 127) / 255);
    std::uint8_t g = static_cast<std::uint8_t>((cmyk[1] * k + 127) / 255);
    std::uint8_t b = static_cast<std::uint8_t>((cmyk[2] * k + 127) / 255);
    std::uint8_t* bgr = row + std::size_t{x} * 3;
    bgr[0] = b;
    bgr[1] = g;
    bgr[2] = r;
  }
}

// Decodes every row into pixels (pitch bytes a row); cmyk_row is scratch
// space of width * 4 bytes when the file is CMYK or YCCK, else null.
bool decode_rows_guarded(JpegReadSession& session, std::uint8_t* pixels, std::size_t pitch,
                         std::uint8_t* cmyk_row) {
  jpeg_decompress_struct& cinfo = session.cinfo();
  if (setjmp(session.errors().jump) != 0) return false;
  bool cmyk = cmyk_row != nullptr;
  cinfo.out_color_space = cmyk ? JCS_CMYK : (cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* row = pixels + std::size_t{cinfo.output_scanline} * pitch;
    JSAMPROW target = cmyk ? cmyk_row : row;
    if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) return false;
    if (cmyk) {
      // Adobe's APP14 marks inverted CMYK, which is what is met in practice;
      // plain CMYK is inverted first so that one conversion serves both.
      if (!cinfo.saw_Adobe_marker)
        for (std::size_t i = 0; i < std::size_t{cinfo.output_width} * 4; ++i) cmyk_row[i] = 255 - cmyk_row[i];
      inverted_cmyk_to_bgr(cmyk_row, cinfo.output_width);
      std::copy(cmyk_row, cmyk_row + pitch, row);
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

bool has_jpeg_signature(FileBytes file) {
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

ReadError read_jpeg_info(FileBytes file, ImageInfo& info) {
  JpegReadSession session(file);
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ReadError error = read_header(session, file, &format);
  if (error != ReadError::NONE) return error;
  const jpeg_decompress_struct& cinfo = session.cinfo();
  info = ImageInfo{cinfo.image_width, cinfo.image_height, 1, format, FileFormat::JPG};
  return ReadError::NONE;
}

ReadError read_jpeg(FileBytes file, Image& image) {
  JpegReadSession session(file);
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ReadError error = read_header(session, file, &format);
  if (error != ReadError::NONE) return error;
  const jpeg_decompress_struct& cinfo = session.cinfo();
  std::uint32_t width = cinfo.image_width;
  std::uint32_t height = cinfo.image_height;
  if (std::uint64_t{width} * height / MAX_PIXELS_PER_FILE_BYTE > file.size()) return ReadError::TRUNCATED;
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;

  ImageLevel level;
  std::vector<std::uint8_t> cmyk_row;
  try {
    level.pixels.resize(level_size(format, width, height));
    if (cmyk) cmyk_row.resize(std::size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    return ReadError::OUT_OF_MEMORY;
  }
  if (!decode_rows_guarded(session, level.pixels.data(), row_pitch(format, width),
                           cmyk ? cmyk_row.data() : nullptr))
    return refusal_after(session.errors(), ReadError::BAD_PIXEL_DATA);
  level.width = width;
  level.height = height;
  set_single_level(image, format, std::move(level));
  return ReadError::NONE;
}

namespace {

class JpegWriteSession {
 public:
  JpegWriteSession() {
    install_quiet_errors(errors_);
    cinfo_.err = &errors_.base;
  }
  ~JpegWriteSession() {
    if (created_) jpeg_destroy_compress(&cinfo_);
  }
  JpegWriteSession(const JpegWriteSession&) = delete;
  JpegWriteSession& operator=(const JpegWriteSession&) = delete;

  jpeg_compress_struct& cinfo() { return cinfo_; }
  QuietErrorManager& errors() { return errors_; }
  void mark_created() { created_ = true; }

 private:
  jpeg_compress_struct cinfo_{};
  QuietErrorManager errors_{};
  bool created_ = false;
};

bool write_guarded(JpegWriteSession& session, const ImageLevel& level, std::FILE* file) {
  jpeg_compress_struct& cinfo = session.cinfo();
  if (setjmp(session.errors().jump) != 0) return false;
  jpeg_create_compress(&cinfo);
  session.mark_created();
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = level.width;
  cinfo.image_height = level.height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, JPEG_WRITE_QUALITY, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t pitch = row_pitch(D3DFMT_A8R8G8B8, level.width);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(level.pixels.data() + std::size_t{cinfo.next_scanline} * pitch);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

WriteError write_jpeg(const ImageLevel& level, const char* path) {
  // JPEG's own limit is 65500 a side, above every size accepted here.
  if (!is_whole_level(level, D3DFMT_A8R8G8B8)) return WriteError::INVALID_IMAGE;
  JpegWriteSession session;
  common::OutputFile file;
  if (!file.open(path)) return WriteError::CANNOT_CREATE_FILE;
  if (!write_guarded(session, level, file.stream())) return WriteError::WRITE_FAILED;
  return keep_written_file(file);
}

}  // namespace imagecodec
