#pragma once
// The one table of image file formats: each format's signature test,
// header query and reader, in the order in which a file is tried. The D3DX
// entry points find a file's format, query it and read it through this
// table alone, and each reader checks its own signature test first, so
// detection, query and reader cannot disagree about a file.

#include "imagecodec/formats.h"

namespace imagecodec {

struct FormatCodec {
  FileFormat file_format;
  bool (*has_signature)(FileBytes file);
  ReadError (*read_info)(FileBytes file, ImageInfo& info);
  ReadError (*read)(FileBytes file, Image& image);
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

// The same for the file at `path`, read into memory whole.
ReadError read_image_file(const char* path, ImageInfo& info, Image* image);

}  // namespace imagecodec
