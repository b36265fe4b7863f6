/*
 * Collects file records and their body bytes through chained calls, then lays them out as one
 * archive image in build(). Records hold offsets relative to the collected bodies, and table()
 * turns them into file positions through data_start(), so the header may be set before or after
 * records are added. build() leaves the collected state unchanged, so a test can edit records and
 * build again.
 */
#pragma once
// Archives built in memory for the tests (archive-facts sections 3 to 5,
// 8 and 12): chunk 666 when a header is given, chunk 0 with the bodies,
// chunk 1 with the records of one layout, LZHUF-compressed (flagged) or
// plain, and encrypted with a key when asked. The records can be edited
// before build() to make hostile archives; LZO1X bodies are made with
// liblzo2's lzo1x_1 compressor.

#include <lzo1x.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/file_table.h"
#include "archive/lzhuf.h"
#include "archive/table_cipher.h"
#include "tests/support/byte_builder.h"

// The setters replace an earlier value, while the record calls append in table order; duplicate
// names are not checked.
class ArchiveBuilder {
 public:
  struct Record {
    std::string name;  // cp1251 bytes
    std::uint32_t size_real = 0, size_stored = 0, crc = 0;
    std::uint32_t h1_flag = 1;  // H1: 0 = packed
    std::size_t body = 0;       // offset within chunk 0's bodies
    std::optional<std::uint32_t> absolute_offset;  // replaces the computed one
  };

  ArchiveBuilder& header(std::string text) {
    header_ = std::move(text);
    return *this;
  }
  ArchiveBuilder& layout(archive::Layout layout) {
    layout_ = layout;
    return *this;
  }
  ArchiveBuilder& key(archive::TableKey key) {
    key_ = key;
    return *this;
  }
  // Sets the flag in chunk 1's id and decides whether build() compresses the table. With a stream
  // from table_stream() only the flag is affected.
  ArchiveBuilder& table_flagged(bool compressed) {
    compressed_ = compressed;
    return *this;
  }
  ArchiveBuilder& folder(std::string name) {
    Record r;
    r.name = std::move(name);
    // No bytes are added, so the offset equals that of the next body appended.
    r.body = bodies_.size();
    records_.push_back(r);
    return *this;
  }
  ArchiveBuilder& stored(std::string name, std::string_view bytes) {
    Record r;
    r.name = std::move(name);
    r.size_real = r.size_stored = static_cast<std::uint32_t>(bytes.size());
    r.crc = crc_of(bytes);
    r.body = bodies_.size();
    bodies_.insert(bodies_.end(), bytes.begin(), bytes.end());
    records_.push_back(r);
    return *this;
  }
  ArchiveBuilder& compressed(std::string name, std::string_view bytes) {
    static const bool ready = lzo_init() == LZO_E_OK;
    (void)ready;
    // LZO1X can expand incompressible input, so the buffer has room for the worst case: 1600 bytes
    // get 1600 + 100 + 67 = 1767. Only out_length bytes are kept.
    std::vector<std::uint8_t> out(bytes.size() + bytes.size() / 16 + 64 + 3);
    std::vector<std::uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint out_length = 0;
    lzo1x_1_compress(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data(), &out_length,
                     work.data());
    Record r;
    r.name = std::move(name);
    r.size_real = static_cast<std::uint32_t>(bytes.size());
    r.size_stored = static_cast<std::uint32_t>(out_length);
    // The checksum covers the unpacked bytes, as in stored().
    r.crc = crc_of(bytes);
    r.body = bodies_.size();
    bodies_.insert(bodies_.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_length));
    records_.push_back(r);
    return *this;
  }
  // A record that points at an earlier one's body.
  ArchiveBuilder& alias(std::string name, std::size_t of_record) {
    // Copies sizes, checksum and any absolute offset too; at() throws when of_record is out of
    // range.
    Record r = records_.at(of_record);
    r.name = std::move(name);
    records_.push_back(r);
    return *this;
  }
  // Edits here or in bodies() do not update the sizes, checksums or offsets already recorded.
  std::vector<Record>& records() { return records_; }
  std::vector<std::uint8_t>& bodies() { return bodies_; }
  // Replaces chunk 1's payload.
  ArchiveBuilder& table_stream(std::vector<std::uint8_t> stream) {
    stream_ = std::move(stream);
    return *this;
  }

  std::uint32_t data_start() const {
    // Each chunk starts with 8 bytes of id and size. A 100-byte header gives 108 + 8 = 116; no
    // header gives 8.
    return static_cast<std::uint32_t>((header_ ? 8 + header_->size() : 0) + 8);
  }
  std::vector<std::uint8_t> table() const {
    ByteBuilder t;
    for (const Record& r : records_) {
      const std::uint32_t offset = r.absolute_offset.value_or(data_start() + static_cast<std::uint32_t>(r.body));
      switch (layout_) {
        case archive::Layout::RELEASE_WITH_HEADER:
        case archive::Layout::RELEASE:
          // The leading length counts the name plus four 32-bit fields, not itself: a 5-byte name
          // gives 21. The name has no terminating zero here, unlike in the other layouts.
          t.u16(static_cast<std::uint32_t>(r.name.size() + 16)).u32(r.size_real).u32(r.size_stored).u32(r.crc)
              .text(r.name).u32(offset);
          break;
        case archive::Layout::H3: t.stringz(r.name).u32(r.crc).u32(offset).u32(r.size_real).u32(r.size_stored); break;
        case archive::Layout::H2: t.stringz(r.name).u32(offset).u32(r.size_real).u32(r.size_stored); break;
        case archive::Layout::H1: t.stringz(r.name).u32(r.h1_flag).u32(offset).u32(r.size_real); break;
      }
    }
    return t.data();
  }
  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> stream;
    if (stream_) {
      // A supplied stream is written as it is, neither compressed nor encrypted, even when a key
      // is set.
      stream = *stream_;
    } else {
      stream = compressed_ ? archive::lzhuf_encode(table()) : table();
      // Encryption comes after compression, so a reader must decrypt first.
      if (key_ != archive::TableKey::NONE) stream = archive::cipher_for(key_).encrypt(stream);
    }
    // Chunk 0 padded, as a packer must, so that the file is not shorter
    // than the table it declares.
    std::vector<std::uint8_t> bodies = bodies_;
    const std::size_t total = data_start() + bodies.size() + 8 + stream.size();
    // Compares the uncompressed table with the whole file: a 300-byte table and a 200-byte file
    // add 100 zeros. They go after the last body, so record offsets stay valid.
    if (!stream_ && table().size() > total) bodies.resize(bodies.size() + table().size() - total, 0);
    ByteBuilder file;
    if (header_) file.u32(666).u32(static_cast<std::uint32_t>(header_->size())).text(*header_);
    file.u32(0).u32(static_cast<std::uint32_t>(bodies.size())).bytes(bodies);
    file.u32(compressed_ ? 0x80000001u : 1u).u32(static_cast<std::uint32_t>(stream.size())).bytes(stream);
    return file.data();
  }

  static std::uint32_t crc_of(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uInt>(bytes.size())));
  }
  static constexpr std::string_view COP_HEADER =
      "[header]\r\nauto_load = true\r\nentry_point = $fs_root$\\gamedata\\\r\nlevel_name = single\r\nlevel_ver = 1.0\r\n";

 private:
  // Presence counts, not length: an empty header still writes its 8-byte chunk head.
  std::optional<std::string> header_;
  archive::Layout layout_ = archive::Layout::RELEASE_WITH_HEADER;
  archive::TableKey key_ = archive::TableKey::NONE;
  bool compressed_ = true;
  std::vector<Record> records_;
  std::vector<std::uint8_t> bodies_;
  std::optional<std::vector<std::uint8_t>> stream_;
};
