// The guard around a texture's release: a call that returns, a C++
// exception and, on Windows, processor faults, each followed by the step
// after the guard.

#include "platform/release_guard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform {
namespace {

struct GuardCase {
  const char* what;
  void (*action)(void*);
  bool returns;
};

void count_call(void* calls) { ++*static_cast<int*>(calls); }

void throw_after_count(void* calls) {
  ++*static_cast<int*>(calls);
  throw std::runtime_error("release failed");
}

#if defined(_WIN32)
// The address comes from memory that the compiler cannot see through, so
// the write is a real access violation, not something it may drop.
volatile std::uintptr_t unmapped_address = 16;

void write_to_unmapped_page(void* calls) {
  ++*static_cast<int*>(calls);
  *reinterpret_cast<volatile int*>(unmapped_address) = 1;
}

void raise_access_violation(void* calls) {
  ++*static_cast<int*>(calls);
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}
#endif

const GuardCase GUARD_CASES[] = {
    {"call that returns", count_call, true},
    {"C++ exception", throw_after_count, false},
#if defined(_WIN32)
    {"write to an unmapped page", write_to_unmapped_page, false},
    {"raised access violation", raise_access_violation, false},
#endif
};

TEST(ReleaseGuardTest, ContainsEveryFaultAndGoesOn) {
  for (const GuardCase& c : GUARD_CASES) {
    int calls = 0;
    EXPECT_EQ(run_guarded(c.action, &calls), c.returns) << c.what;
    EXPECT_EQ(calls, 1) << c.what;
    // The guard is whole again for the next release.
    int later_calls = 0;
    EXPECT_TRUE(run_guarded(count_call, &later_calls)) << "after " << c.what;
    EXPECT_EQ(later_calls, 1) << "after " << c.what;
  }
}

TEST(ReleaseGuardTest, LeavesExceptionsOutsideTheGuardToTheirHandlers) {
  int calls = 0;
  EXPECT_FALSE(run_guarded(throw_after_count, &calls));
  EXPECT_THROW(throw_after_count(&calls), std::runtime_error);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace platform
