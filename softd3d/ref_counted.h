#pragma once
// The reference count that every object of the software device keeps, as
// COM objects do: it starts at one, and the Release that brings it to zero
// deletes the object.

#include <atomic>

#include "softd3d/d3d9.h"

namespace softd3d {

template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~RefCounted() override = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace softd3d
