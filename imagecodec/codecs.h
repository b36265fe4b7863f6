#pragma once
// The one table of image file formats: each format's signature test,
// header query, reader and writer, in the order in which a file is tried.
// The D3DX entry points find a file's format, query it, read it and write
// it through this table alone, and each reader checks its own signature
// test first, so detection, query and reader cannot disagree about a file.

#include "common/file_open.h"
#include "imagecodec/formats.h"

namespace imagecodec {

struct FormatCodec {
  FileFormat file_format;
  bool (*has_signature)(FileBytes file);
  ReadError (*read_info)(FileBytes file, ImageInfo& info);
  ReadError (*read)(FileBytes file, Image& image);
  // Writes the image to the file at `path`: every level for DDS, the top
  // level for the others, converted first to the format their writer
  // takes. Nothing is created when the image is refused.
  WriteError (*write)(const Image& image, const char* path);
};

// The codec of the first format whose signature the file carries: the
// formats with a distinct signature first, TGA (which has none) last.
// Null when no format takes the file.
const FormatCodec* find_codec(FileBytes file);

// The codec of a file format.
const FormatCodec& codec_of(FileFormat format);

// Finds the format of a file held in memory and queries its header into
// `info`; when `image` is not null, reads its pixels too and checks them
// against the query.
ReadError read_image(FileBytes file, ImageInfo& info, Image* image);

// The same for the file at `path`, read into memory whole. When the file
// gives no bytes to decode, the error is CANNOT_OPEN_FILE (the system
// would not open it) or FILE_READ_FAILED (something other than a regular
// file, a read that failed, an empty file), and `file_failure`, where
// given, says why in full; it is NONE otherwise.
ReadError read_image_file(const char* path, ImageInfo& info, Image* image, common::FileFailure* file_failure = nullptr);
// The same for a whole file that was read for it (a finder's answer, or
// common::read_file_contents), with the same errors.
ReadError read_image_contents(const common::FileContents& file, ImageInfo& info, Image* image,
                              common::FileFailure* file_failure = nullptr);

}  // namespace imagecodec
