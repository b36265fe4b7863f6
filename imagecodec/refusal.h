#pragma once
// Why an image file was not read or not written. Every reader and writer
// names its reason; the D3DX entry points turn a reason into their HRESULT
// only at their boundary, where a damaged file and an unsupported one share
// D3DXERR_INVALIDDATA. Tests assert the reason, so a file refused for the
// wrong cause fails its test.

namespace imagecodec {

enum class ReadError {
  NONE,
  // Not a file of the format asked for, or of any format read here.
  UNKNOWN_FORMAT,
  BAD_SIGNATURE,
  // Damaged or forged files.
  TRUNCATED,
  BAD_HEADER,
  ZERO_SIZE,
  BAD_PIXEL_DATA,
  // Files beyond the limits that keep hostile input cheap.
  SIDE_TOO_LARGE,
  TOO_MANY_SCANS,
  // Valid files of a kind that is not read here.
  UNSUPPORTED_TEXTURE_KIND,
  UNSUPPORTED_HEADER,
  UNSUPPORTED_PIXEL_FORMAT,
  UNSUPPORTED_ENCODING,
  // The machine.
  OUT_OF_MEMORY,
  CANNOT_OPEN_FILE,
  FILE_READ_FAILED,
  // A reader whose pixels disagree with its own header query: a fault of
  // this library, not of the file.
  READER_DISAGREES,
};

enum class WriteError {
  NONE,
  // What the writer was given is not an image it can write: a level whose
  // pixels do not match its sides, a format it cannot store, sides its
  // header cannot hold.
  INVALID_IMAGE,
  CANNOT_CREATE_FILE,
  WRITE_FAILED,
  OUT_OF_MEMORY,
};

const char* refusal_text(ReadError error);
const char* refusal_text(WriteError error);

}  // namespace imagecodec
