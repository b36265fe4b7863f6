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

// A bound on the threads that for_each_row takes for the calling thread (0:
// none). A program whose own threads each take whole jobs (the game folder
// conversion's workers) sets 1 in each of them, so that N workers are N
// threads, not N times the helpers of every texture decoded.
inline thread_local unsigned row_thread_limit = 0;

// Sets the bound for the calling thread while it lives.
class RowThreadLimit {
 public:
  explicit RowThreadLimit(unsigned limit) : previous_(row_thread_limit) { row_thread_limit = limit; }
  ~RowThreadLimit() { row_thread_limit = previous_; }
  RowThreadLimit(const RowThreadLimit&) = delete;
  RowThreadLimit& operator=(const RowThreadLimit&) = delete;

 private:
  unsigned previous_;
};

// Runs work(row) for every row below row_count on up to thread_count
// threads (and the calling thread's bound), the calling one among them; a
// thread that cannot be started leaves its share to the others.
template <typename Work>
void for_each_row(std::uint32_t row_count, unsigned thread_count, const Work& work) {
  if (row_thread_limit != 0) thread_count = std::min(thread_count, row_thread_limit);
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
