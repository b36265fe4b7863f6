#pragma once
// The guard around the release of a texture: a fault inside the guarded
// call is contained, and the caller goes on with the next step.

namespace platform {

// Runs action(context). Returns true when it returned normally, false when
// a fault inside it was contained. Not reentrant; one thread at a time.
bool run_guarded(void (*action)(void*), void* context);

}  // namespace platform
