#pragma once
// A conversion that writes its destination as the walk reads the model:
// the .x and POV-Ray writers. The writer is a plain class made on the
// destination's buffered stream, with these operations, called in file
// order:
//   write_prologue()                        once, before the walk
//   write_texture(std::string_view name)    each texture chunk
//   write_vertices(const VertexBlock&)      each vertex chunk with its head
//   write_indices(std::span<const u16>)     each index chunk with its head
// and, where it keeps files of its own, failed_file(): the first of them
// that this run could not write or read back, or null; it fails the run.
//
// The destination is held under the write contract: it replaces the file
// there only when the whole walk was read and every byte written.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/buffered_writer.h"
#include "common/output_file.h"
#include "ogf/conversion.h"
#include "ogf/model_texts.h"

namespace ogf {

template <typename Writer>
class StreamingConversion : public Conversion, public RecordListener {
 public:
  // Makes the writer on the destination's stream, once it is open.
  using MakeWriter = std::function<std::unique_ptr<Writer>(common::BufferedWriter& dest)>;

  explicit StreamingConversion(const char* dest_path, MakeWriter make_writer = {})
      : dest_path_(dest_path), make_writer_(std::move(make_writer)) {}

  bool open() override {
    if (!file_.open(dest_path_.c_str())) return false;
    dest_.emplace(file_.stream());
    if (make_writer_) {
      writer_ = make_writer_(*dest_);
    } else if constexpr (std::is_constructible_v<Writer, common::BufferedWriter&>) {
      writer_ = std::make_unique<Writer>(*dest_);
    }
    writer_->write_prologue();
    return true;
  }
  RecordListener* streamed() override { return this; }

  bool finish(const Model&, bool complete, common::BufferedWriter& console) override {
    const char* failed_file = nullptr;
    if constexpr (requires(const Writer& w) { w.failed_file(); }) failed_file = writer_->failed_file();
    // A destination that could not be written whole is a failure, not a
    // conversion; each failure is named once.
    bool write_failed = !dest_->flush();
    writer_.reset();
    dest_.reset();
    if (failed_file != nullptr) model_text::temp_file_failed(console, failed_file);
    const bool whole = complete && failed_file == nullptr && !write_failed;
    if (!whole)
      file_.discard();
    else if (!file_.keep())
      write_failed = true;
    if (write_failed) console.put(TEXT_WRITE_FAILED);
    return whole && !write_failed;
  }

  void on_texture(const TextureName& texture) override { writer_->write_texture(texture.name); }
  void on_vertices(const VertexChunk& chunk) override {
    if (chunk.head_present && !chunk.read_failed) writer_->write_vertices(chunk.block);
  }
  void on_indices(const IndexChunk& chunk) override {
    if (chunk.head_present && !chunk.read_failed) writer_->write_indices(chunk.block.indices);
  }

 private:
  std::string dest_path_;
  MakeWriter make_writer_;
  common::OutputFile file_;
  std::optional<common::BufferedWriter> dest_;
  std::unique_ptr<Writer> writer_;
};

template <typename Writer>
std::unique_ptr<Conversion> make_streaming_conversion(const ConversionRequest& request) {
  return std::make_unique<StreamingConversion<Writer>>(request.dest_path);
}

}  // namespace ogf
