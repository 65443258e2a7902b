// Owns one handle of the operating system (a descriptor, a kernel handle, a window) and releases
// it on every path. What an empty handle is and how one is released is the platform's part:
//
//   struct Traits {
//     using Handle = ...;
//     static Handle Empty() noexcept;            // what an owner holds when it holds nothing
//     static bool Held(Handle h) noexcept;       // whether h is a handle to release
//     void Release(Handle h) const noexcept;     // may use state, e.g. the driver that opened h
//   };
#pragma once

#include <utility>

template <class Traits>
class HandleOwner {
 public:
  using Handle = typename Traits::Handle;

  HandleOwner() noexcept = default;
  explicit HandleOwner(Handle handle, Traits traits = {}) noexcept
      : handle_(Traits::Held(handle) ? handle : Traits::Empty()), traits_(std::move(traits)) {}
  ~HandleOwner() { Reset(); }
  HandleOwner(HandleOwner&& other) noexcept : handle_(other.Release()), traits_(other.traits_) {}
  HandleOwner& operator=(HandleOwner&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());
      traits_ = other.traits_;
    }
    return *this;
  }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;

  Handle Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return Traits::Held(handle_); }

  // Gives the handle up without releasing it (someone else released it, or takes it over).
  Handle Release() noexcept { return std::exchange(handle_, Traits::Empty()); }
  // Releases the handle held, if any, and holds the given one instead.
  void Reset(Handle handle = Traits::Empty()) noexcept {
    const Handle old = std::exchange(handle_, Traits::Held(handle) ? handle : Traits::Empty());
    if (Traits::Held(old)) traits_.Release(old);
  }

 private:
  Handle handle_ = Traits::Empty();
  [[no_unique_address]] Traits traits_{};
};
