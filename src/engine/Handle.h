#pragma once
// A non-owning reference to an object or component that reads as empty once its target has been
// destroyed. Components refer to each other only through these.

#include <memory>
#include <type_traits>

namespace engine {

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const std::shared_ptr<T>& p) : ptr_(p), raw_(p.get()) {}
  // From a live object: it must be owned by the world (all objects and components are).
  Handle(T* p) {
    if (!p) return;
    const std::shared_ptr<T> owned = std::static_pointer_cast<T>(p->shared_from_this());
    ptr_ = owned;
    raw_ = owned.get();
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& o) : ptr_(o.ptr_), raw_(o.raw_) {}

  // The weak pointer only says whether the target still lives; objects are made, used and
  // destroyed on the game's thread alone, so the pointer kept beside it is good while it does.
  // Locking the weak pointer on every use cost two atomic operations per arrow.
  T* Get() const { return ptr_.expired() ? nullptr : raw_; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return !ptr_.expired(); }
  bool operator==(const Handle& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() {
    ptr_.reset();
    raw_ = nullptr;
  }
  const std::weak_ptr<T>& Weak() const { return ptr_; }

 private:
  template <class>
  friend class Handle;

  std::weak_ptr<T> ptr_;
  T* raw_ = nullptr;
};

}  // namespace engine
