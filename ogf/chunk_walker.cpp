#include "ogf/chunk_walker.h"

#include <algorithm>
#include <sys/types.h>

#include "common/little_endian.h"
#include "ogf/model_texts.h"

namespace ogf {

ChunkSource::ChunkSource(std::FILE* file, std::uint64_t payload_offset, std::uint32_t declared_size,
                         std::uint64_t available_size)
    : file_(file), payload_offset_(payload_offset), declared_size_(declared_size), available_size_(available_size) {}

std::span<const std::uint8_t> ChunkSource::load(std::uint64_t max_bytes) {
  std::uint64_t wanted = std::min(max_bytes, available_size_);
  storage_.reset();
  if (wanted == 0) return {};
  // available_size_ is bounded by the file's length, so this allocation is
  // backed by bytes that exist.
  storage_ = std::make_unique_for_overwrite<std::uint16_t[]>((wanted + 1) / 2);
  auto* bytes = reinterpret_cast<std::uint8_t*>(storage_.get());
  // A file that has shrunk since its size was taken gives fewer bytes, which
  // the decoders handle like any short payload; an I/O error gives none.
  if (fseeko(file_, static_cast<off_t>(payload_offset_), SEEK_SET) != 0) {
    read_failed_ = true;
    storage_.reset();
    return {};
  }
  std::size_t got = std::fread(bytes, 1, static_cast<std::size_t>(wanted), file_);
  if (std::ferror(file_)) {
    read_failed_ = true;
    storage_.reset();
    return {};
  }
  return {bytes, got};
}

namespace {

enum class HeaderRead { OK, END_OF_FILE, PAST_CONTAINER, READ_FAILED };

class Walk {
 public:
  Walk(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size,
       std::optional<std::uint32_t> children_chunk_id, ChunkDecoder decoder)
      : ctx_(ctx), source_(source), source_size_(source_size), children_id_(children_chunk_id), decoder_(decoder) {}

  WalkResult run() {
    WalkResult result;
    for (;;) {
      ChunkHeader header;
      HeaderRead r = read_header(pos_, UINT64_MAX, &header);
      if (r == HeaderRead::READ_FAILED) read_failed_ = true;
      if (r != HeaderRead::OK) break;
      if (dump()) model_text::chunk_line(ctx_.console, model_text::TOP_CHUNK, header.id, header.size);
      // Kept as designed: the sum wraps modulo 2^32.
      result.full_size += header.size + CHUNK_HEADER_SIZE;
      std::uint64_t payload = pos_ + CHUNK_HEADER_SIZE;
      if (children_id_ && header.id == *children_id_) {
        walk_children(header.id, payload, header.size);
      } else {
        decode(header.id, payload, header.size, UINT64_MAX);
        pos_ = payload + header.size;
      }
      if (ended_) break;
    }
    result.read_failed = read_failed_;
    return result;
  }

 private:
  bool dump() const { return !ctx_.state.conversion_mode; }

  // A header lies wholly inside the file and inside the container that
  // ends at limit, or it is not read.
  HeaderRead read_header(std::uint64_t at, std::uint64_t limit, ChunkHeader* header) {
    if (at > source_size_ || source_size_ - at < CHUNK_HEADER_SIZE) return HeaderRead::END_OF_FILE;
    if (at > limit || limit - at < CHUNK_HEADER_SIZE) return HeaderRead::PAST_CONTAINER;
    std::uint8_t bytes[CHUNK_HEADER_SIZE];
    if (fseeko(source_, static_cast<off_t>(at), SEEK_SET) != 0) return HeaderRead::READ_FAILED;
    if (std::fread(bytes, 1, sizeof bytes, source_) != sizeof bytes)
      return std::ferror(source_) ? HeaderRead::READ_FAILED : HeaderRead::END_OF_FILE;
    header->id = common::load_u32(bytes);
    header->size = common::load_u32(bytes + 4);
    return HeaderRead::OK;
  }

  void report_header_past_container(std::uint32_t container_id, std::uint64_t at, std::uint64_t limit) {
    model_text::short_payload(ctx_.console, container_id, at < limit ? limit - at : 0, CHUNK_HEADER_SIZE,
                              model_text::ITEM_CHUNK_HEADER_BYTES);
  }

  void decode(std::uint32_t id, std::uint64_t payload, std::uint32_t size, std::uint64_t limit) {
    std::uint64_t available = size;
    available = std::min(available, payload < limit ? limit - payload : 0);
    available = std::min(available, payload < source_size_ ? source_size_ - payload : 0);
    ChunkSource source(source_, payload, size, available);
    decoder_(ctx_, id, source);
    if (source.read_failed()) {
      read_failed_ = true;
      ended_ = true;
    }
  }

  // A children chunk: sub-chunks whose id is the next model index are nested
  // models, the others are decoded as they are.
  void walk_children(std::uint32_t children_id, std::uint64_t start, std::uint32_t size) {
    std::int64_t remaining = size;
    std::uint64_t end = start + size;
    pos_ = start;
    while (remaining > 0) {
      ChunkHeader sub;
      HeaderRead r = read_header(pos_, end, &sub);
      if (r == HeaderRead::END_OF_FILE || r == HeaderRead::READ_FAILED) {
        read_failed_ = r == HeaderRead::READ_FAILED;
        ended_ = true;
        return;
      }
      if (r == HeaderRead::PAST_CONTAINER) {
        report_header_past_container(children_id, pos_, end);
        pos_ = end;
        return;
      }
      if (dump()) model_text::chunk_line(ctx_.console, model_text::SUB_CHUNK, sub.id, sub.size);
      remaining -= static_cast<std::int64_t>(sub.size) + CHUNK_HEADER_SIZE;
      std::uint64_t payload = pos_ + CHUNK_HEADER_SIZE;
      // Kept as designed: next_model_index is never reset, so a second
      // children chunk goes on numbering where the first stopped; the id is
      // compared in full, so one of 0x10000 or more is never a nested model.
      if (sub.id == ctx_.state.next_model_index) {
        // Kept as designed: an empty line in both modes.
        ctx_.console.put(model_text::NESTED_MODEL_START);
        if (ctx_.sink != nullptr) ctx_.sink->begin_nested_model();
        walk_nested_model(sub.id, payload, sub.size, end);
        if (ctx_.sink != nullptr) ctx_.sink->end_nested_model();
        ++ctx_.state.next_model_index;
        if (ended_) return;
      } else {
        decode(sub.id, payload, sub.size, end);
        pos_ = payload + sub.size;
        if (ended_) return;
      }
    }
  }

  // A nested model: its chunks are decoded like top-level chunks.
  // Kept as designed: none of them opens a further level, not even a
  // children chunk.
  void walk_nested_model(std::uint32_t model_id, std::uint64_t start, std::uint32_t size,
                         std::uint64_t children_end) {
    std::int64_t left = size;
    std::uint64_t limit = std::min(start + size, children_end);
    pos_ = start;
    while (left > 0) {
      ChunkHeader header;
      HeaderRead r = read_header(pos_, limit, &header);
      if (r == HeaderRead::END_OF_FILE || r == HeaderRead::READ_FAILED) {
        read_failed_ = r == HeaderRead::READ_FAILED;
        ended_ = true;
        return;
      }
      if (r == HeaderRead::PAST_CONTAINER) {
        report_header_past_container(model_id, pos_, limit);
        pos_ = limit;
        return;
      }
      if (dump()) model_text::chunk_line(ctx_.console, model_text::NESTED_CHUNK, header.id, header.size);
      std::uint64_t payload = pos_ + CHUNK_HEADER_SIZE;
      decode(header.id, payload, header.size, limit);
      if (ended_) return;
      pos_ = payload + header.size;
      left -= static_cast<std::int64_t>(header.size) + CHUNK_HEADER_SIZE;
    }
  }

  ReaderContext& ctx_;
  std::FILE* source_;
  std::uint64_t source_size_;
  std::optional<std::uint32_t> children_id_;
  ChunkDecoder decoder_;
  std::uint64_t pos_ = 0;
  bool ended_ = false;        // a header could not be read: the whole walk is over
  bool read_failed_ = false;  // ... because the source reported an I/O error
};

}  // namespace

WalkResult walk_chunks(ReaderContext& ctx, std::FILE* source, std::uint64_t source_size,
                       std::optional<std::uint32_t> children_chunk_id, ChunkDecoder decoder) {
  return Walk(ctx, source, source_size, children_chunk_id, decoder).run();
}

std::optional<ChunkSource> find_top_level_chunk(std::FILE* source, std::uint64_t source_size,
                                                std::uint32_t chunk_id) {
  std::uint64_t at = 0;
  while (at <= source_size && source_size - at >= CHUNK_HEADER_SIZE) {
    std::uint8_t bytes[CHUNK_HEADER_SIZE];
    if (fseeko(source, static_cast<off_t>(at), SEEK_SET) != 0) return std::nullopt;
    if (std::fread(bytes, 1, sizeof bytes, source) != sizeof bytes) return std::nullopt;
    const std::uint32_t id = common::load_u32(bytes);
    const std::uint32_t size = common::load_u32(bytes + 4);
    const std::uint64_t payload = at + CHUNK_HEADER_SIZE;
    if (id == chunk_id) return ChunkSource(source, payload, size, std::min<std::uint64_t>(size, source_size - payload));
    at = payload + size;
  }
  return std::nullopt;
}

}  // namespace ogf
