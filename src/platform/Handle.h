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
  Handle(const std::shared_ptr<T>& p) : ptr_(p) {}
  // From a live object: it must be owned by the world (all objects and components are).
  Handle(T* p) {
    if (p) ptr_ = std::static_pointer_cast<T>(p->shared_from_this());
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& o) : ptr_(o.Weak()) {}

  T* Get() const {
    if (ptr_.expired()) return nullptr;
    return ptr_.lock().get();
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return !ptr_.expired(); }
  bool operator==(const Handle& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { ptr_.reset(); }
  const std::weak_ptr<T>& Weak() const { return ptr_; }

 private:
  std::weak_ptr<T> ptr_;
};

}  // namespace engine
