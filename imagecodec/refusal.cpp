/*
 * Maps read and write error codes to fixed English phrases, the argument's enum type choosing the
 * overload. The results are string literals, so callers never free them and even the out-of-memory
 * text needs no allocation.
 */
#include "imagecodec/refusal.h"

namespace imagecodec {

// There is no default label, so compilers that check enum switches can warn when a new enumerator
// lacks a case.
const char* refusal_text(ReadError error) {
  switch (error) {
    case ReadError::NONE:
      return "read";
    case ReadError::UNKNOWN_FORMAT:
      return "not a file of any image format read here";
    case ReadError::BAD_SIGNATURE:
      return "does not start with the format's signature";
    case ReadError::TRUNCATED:
      return "the file ends before the data that its header declares";
    case ReadError::BAD_HEADER:
      return "a header field holds a value that the format does not allow";
    case ReadError::ZERO_SIZE:
      return "a side of zero pixels";
    case ReadError::BAD_PIXEL_DATA:
      return "damaged pixel data";
    // The number is typed into the text and does not follow a change to the limit itself.
    case ReadError::SIDE_TOO_LARGE:
      return "a side above 16384 pixels";
    case ReadError::TOO_MANY_SCANS:
      return "more than 256 progressive scans";
    case ReadError::UNSUPPORTED_TEXTURE_KIND:
      return "a cube map or volume texture, which is not read here";
    case ReadError::UNSUPPORTED_HEADER:
      return "a header version that is not read here";
    case ReadError::UNSUPPORTED_PIXEL_FORMAT:
      return "a pixel format that is not read here";
    case ReadError::UNSUPPORTED_ENCODING:
      return "a compression or encoding that is not read here";
    case ReadError::OUT_OF_MEMORY:
      return "out of memory";
    case ReadError::CANNOT_OPEN_FILE:
      return "the file cannot be opened";
    case ReadError::FILE_READ_FAILED:
      return "the file cannot be read";
    case ReadError::READER_DISAGREES:
      return "the reader's pixels disagree with its header query";
  }
  // Reached by a value with no case, such as static_cast<ReadError>(99); without it the function
  // would run off its end, which is undefined behaviour.
  return "unknown reason";
}

const char* refusal_text(WriteError error) {
  switch (error) {
    // Success has a phrase too, so a non-null result does not mean failure.
    case WriteError::NONE:
      return "written";
    case WriteError::INVALID_IMAGE:
      return "not an image that this format can be written from";
    case WriteError::CANNOT_CREATE_FILE:
      return "the file cannot be created";
    case WriteError::WRITE_FAILED:
      return "writing the file failed";
    case WriteError::OUT_OF_MEMORY:
      return "out of memory";
  }
  return "unknown reason";
}

}  // namespace imagecodec
