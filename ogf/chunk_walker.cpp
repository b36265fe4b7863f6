#include "ogf/chunk_walker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/types.h>

#include "common/little_endian.h"

namespace ogf {

std::optional<std::size_t> ByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (file_ == nullptr) {
    if (offset >= size_) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    std::memcpy(out.data(), bytes_.data() + offset, count);
    return count;
  }
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return std::nullopt;
  const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
  if (std::ferror(file_)) return std::nullopt;
  return got;
}

ChunkSource::ChunkSource(const ByteSource& source, std::uint64_t payload_offset, std::uint32_t declared_size,
                         std::uint64_t available_size)
    : source_(source), payload_offset_(payload_offset), declared_size_(declared_size), available_size_(available_size) {}

std::span<const std::uint8_t> ChunkSource::load(std::uint64_t max_bytes) {
  std::uint64_t wanted = std::min(max_bytes, available_size_);
  storage_.reset();
  if (wanted == 0) return {};
  // available_size_ is bounded by the source's length, so a view of memory
  // lies inside it, and an allocation is backed by bytes that exist.
  if (const std::optional<std::span<const std::uint8_t>> memory = source_.in_memory()) {
    const std::span<const std::uint8_t> view = memory->subspan(static_cast<std::size_t>(payload_offset_),
                                                               static_cast<std::size_t>(wanted));
    if (reinterpret_cast<std::uintptr_t>(view.data()) % alignof(std::uint16_t) == 0) return view;
  }
  storage_ = std::make_unique_for_overwrite<std::uint16_t[]>((wanted + 1) / 2);
  auto* bytes = reinterpret_cast<std::uint8_t*>(storage_.get());
  // A file that has shrunk since its size was taken gives fewer bytes, which
  // the readers handle like any short payload; an I/O error gives none.
  const std::optional<std::size_t> got =
      source_.read(payload_offset_, std::span<std::uint8_t>(bytes, static_cast<std::size_t>(wanted)));
  if (!got) {
    read_failed_ = true;
    storage_.reset();
    return {};
  }
  return {bytes, *got};
}

std::uint64_t ChunkSource::load_zero_padded(std::span<std::uint8_t> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  const auto loaded = load(out.size());
  if (!loaded.empty()) std::memcpy(out.data(), loaded.data(), loaded.size());
  return loaded.size();
}

namespace {

enum class HeaderRead { OK, END_OF_FILE, PAST_CONTAINER, READ_FAILED };

// A header lies wholly inside the file and inside the container that ends
// at limit, or it is not read.
HeaderRead read_chunk_header(const ByteSource& source, std::uint64_t at, std::uint64_t limit, ChunkHeader* header) {
  const std::uint64_t source_size = source.size();
  if (at > source_size || source_size - at < CHUNK_HEADER_SIZE) return HeaderRead::END_OF_FILE;
  if (at > limit || limit - at < CHUNK_HEADER_SIZE) return HeaderRead::PAST_CONTAINER;
  std::uint8_t bytes[CHUNK_HEADER_SIZE];
  const std::optional<std::size_t> got = source.read(at, bytes);
  if (!got) return HeaderRead::READ_FAILED;
  if (*got != sizeof bytes) return HeaderRead::END_OF_FILE;
  header->id = common::load_u32(bytes);
  header->size = common::load_u32(bytes + 4);
  return HeaderRead::OK;
}

class Walk {
 public:
  Walk(const ByteSource& source, std::optional<std::uint32_t> children_chunk_id, ChunkReader reader,
       DecoderState& state, RecordListener& listener)
      : source_(source),
        source_size_(source.size()),
        children_id_(children_chunk_id),
        reader_(reader),
        state_(state),
        listener_(listener) {}

  WalkResult run() {
    walk_level(ChunkLevel::TOP, 0, 0, std::nullopt, UINT64_MAX);
    return WalkResult{full_size_, read_failed_};
  }

 private:
  // The chunks from start on, each header inside limit. A level with a size
  // (the children chunk, a nested model) ends when the declared sizes of
  // its chunks have used it up; the top level ends with the file. The next
  // level goes on where the one inside it stopped.
  void walk_level(ChunkLevel level, std::uint32_t container_id, std::uint64_t start,
                  std::optional<std::uint32_t> size, std::uint64_t limit) {
    std::int64_t left = size.value_or(0);
    pos_ = start;
    while (!size || left > 0) {
      ChunkHeader header;
      const HeaderRead r = read_chunk_header(source_, pos_, limit, &header);
      if (r == HeaderRead::END_OF_FILE || r == HeaderRead::READ_FAILED) {
        read_failed_ = read_failed_ || r == HeaderRead::READ_FAILED;
        ended_ = true;
        return;
      }
      if (r == HeaderRead::PAST_CONTAINER) {
        listener_.on_header_past_container(container_id, pos_ < limit ? limit - pos_ : 0);
        pos_ = limit;
        return;
      }
      listener_.on_chunk(level, header.id, header.size);
      // Kept as designed: the sum wraps modulo 2^32.
      if (level == ChunkLevel::TOP) full_size_ += header.size + CHUNK_HEADER_SIZE;
      left -= static_cast<std::int64_t>(header.size) + CHUNK_HEADER_SIZE;
      const std::uint64_t payload = pos_ + CHUNK_HEADER_SIZE;
      if (level == ChunkLevel::TOP && children_id_ && header.id == *children_id_) {
        walk_level(ChunkLevel::SUB, header.id, payload, header.size, payload + header.size);
      } else if (level == ChunkLevel::SUB && header.id == state_.next_model_index) {
        // Kept as designed: next_model_index is never reset, so a second
        // children chunk goes on numbering where the first stopped; the id
        // is compared in full, so one of 0x10000 or more is never a nested
        // model. None of a nested model's chunks opens a further level, not
        // even a children chunk.
        listener_.on_nested_model_begin();
        walk_level(ChunkLevel::NESTED, header.id, payload, header.size, std::min(payload + header.size, limit));
        listener_.on_nested_model_end();
        ++state_.next_model_index;
      } else {
        read_chunk(header.id, payload, header.size, limit);
        pos_ = payload + header.size;
      }
      if (ended_) return;
    }
  }

  void read_chunk(std::uint32_t id, std::uint64_t payload, std::uint32_t size, std::uint64_t limit) {
    std::uint64_t available = size;
    available = std::min(available, payload < limit ? limit - payload : 0);
    available = std::min(available, payload < source_size_ ? source_size_ - payload : 0);
    ChunkSource source(source_, payload, size, available);
    reader_(state_, id, source, listener_);
    if (source.read_failed()) {
      read_failed_ = true;
      ended_ = true;
    }
  }

  const ByteSource& source_;
  std::uint64_t source_size_;
  std::optional<std::uint32_t> children_id_;
  ChunkReader reader_;
  DecoderState& state_;
  RecordListener& listener_;
  std::uint64_t pos_ = 0;
  std::uint32_t full_size_ = 0;
  bool ended_ = false;        // a header could not be read: the whole walk is over
  bool read_failed_ = false;  // ... because the source reported an I/O error
};

}  // namespace

WalkResult walk_chunks(const ByteSource& source, std::optional<std::uint32_t> children_chunk_id, ChunkReader reader,
                       DecoderState& state, RecordListener& listener) {
  return Walk(source, children_chunk_id, reader, state, listener).run();
}

std::optional<ChunkSource> find_top_level_chunk(const ByteSource& source, std::uint32_t chunk_id) {
  std::uint64_t at = 0;
  ChunkHeader header;
  while (read_chunk_header(source, at, UINT64_MAX, &header) == HeaderRead::OK) {
    const std::uint64_t payload = at + CHUNK_HEADER_SIZE;
    if (header.id == chunk_id)
      return ChunkSource(source, payload, header.size, std::min<std::uint64_t>(header.size, source.size() - payload));
    at = payload + header.size;
  }
  return std::nullopt;
}

}  // namespace ogf
