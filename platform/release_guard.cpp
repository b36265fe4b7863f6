#include "platform/release_guard.h"

#if defined(_WIN32)

#include "common/windows_headers.h"

// Windows only: faults (access violations, illegal instructions, ...) are
// structured exceptions here, and MinGW's GCC has no __try/__except to catch
// them. A vectored exception handler, installed only for the guarded call,
// sees them first and jumps back to the guard. GCC's own setjmp buffer is
// used because it restores the stack without unwinding through the frames
// of the exception dispatch; on 32-bit x86 the chain of frame-based handlers
// in the thread block is put back by hand, as no unwind took those frames
// off it. C++ exceptions stay with the C++ guard.

namespace platform {

namespace {

struct GuardFrame {
  void* jump[5];  // __builtin_setjmp's buffer: five words
#if defined(__i386__)
  EXCEPTION_REGISTRATION_RECORD* handler_chain;
#endif
};

GuardFrame* active_guard = nullptr;

#if defined(__i386__)
// The head of the thread's handler chain is the first word of the thread
// block, at fs:0 (NtCurrentTeb() reads the same through a constant address
// that GCC 12 takes for an out-of-bounds access).
EXCEPTION_REGISTRATION_RECORD* handler_chain_head() {
  EXCEPTION_REGISTRATION_RECORD* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void set_handler_chain_head(EXCEPTION_REGISTRATION_RECORD* head) {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}
#endif

// Error-severity exceptions raised by the processor or the system. C++
// exceptions (their codes carry the customer bit) and informational ones
// (debug output, thread names) are passed on.
bool is_fault(DWORD code) {
  constexpr DWORD ERROR_SEVERITY_BITS = 0xC0000000u;
  constexpr DWORD CUSTOMER_CODE_BIT = 0x20000000u;
  return (code & ERROR_SEVERITY_BITS) == ERROR_SEVERITY_BITS && (code & CUSTOMER_CODE_BIT) == 0;
}

LONG CALLBACK contain_fault(EXCEPTION_POINTERS* info) {
  if (active_guard == nullptr || !is_fault(info->ExceptionRecord->ExceptionCode))
    return EXCEPTION_CONTINUE_SEARCH;
  __builtin_longjmp(active_guard->jump, 1);
}

// Kept out of line so that every local of the caller lives in memory, not
// in registers, across the jump.
__attribute__((noinline)) bool call_under_handler(GuardFrame& frame, void (*action)(void*), void* context) {
  if (__builtin_setjmp(frame.jump) != 0) return false;
  active_guard = &frame;
  action(context);
  return true;
}

}  // namespace

bool run_guarded(void (*action)(void*), void* context) {
  GuardFrame frame{};
#if defined(__i386__)
  frame.handler_chain = handler_chain_head();
#endif
  PVOID handler = AddVectoredExceptionHandler(1, contain_fault);
  bool returned = false;
  try {
    returned = call_under_handler(frame, action, context);
  } catch (...) {
    returned = false;
  }
  active_guard = nullptr;
#if defined(__i386__)
  set_handler_chain_head(frame.handler_chain);
#endif
  if (handler != nullptr) RemoveVectoredExceptionHandler(handler);
  return returned;
}

}  // namespace platform

#else

namespace platform {

// There are no structured exceptions here; a C++ exception out of the call
// is the fault that can be contained.
bool run_guarded(void (*action)(void*), void* context) {
  try {
    action(context);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform

#endif
