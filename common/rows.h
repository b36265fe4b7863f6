#pragma once
// Work spread over threads by rows (of texels or of 4x4 blocks): each
// thread takes the next row not yet taken, so the result is the same
// whatever the number of threads.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace common {

// Runs work(row) for every row below row_count on up to thread_count
// threads, the calling one among them; a thread that cannot be started
// leaves its share to the others.
template <typename Work>
void for_each_row(std::uint32_t row_count, unsigned thread_count, const Work& work) {
  std::atomic<std::uint32_t> next{0};
  auto worker = [&] {
    for (std::uint32_t row; (row = next.fetch_add(1, std::memory_order_relaxed)) < row_count;) work(row);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < std::min<unsigned>(thread_count, row_count); ++t) {
    try {
      helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      break;
    }
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace common
