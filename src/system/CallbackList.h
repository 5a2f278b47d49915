#pragma once
// Multicast handler lists with handler identity.
//
// The game removes "that same handler" before adding it again, so every entry carries an
// identity: an (object, member function) pair, a free function, or a token returned when a
// plain callable was added. Like a multicast delegate, adding twice lists a handler twice,
// removing takes out the most recently added matching entry, and an invocation runs over the
// list as it was when the invocation began (handlers may add or remove themselves safely).

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class CallbackToken {
 public:
  CallbackToken() = default;
  explicit operator bool() const { return id_ != 0; }
  bool operator==(const CallbackToken&) const = default;

 private:
  template <class...>
  friend class CallbackList;
  explicit CallbackToken(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

template <class... Args>
class CallbackList {
  using Thunk = void (*)(void*, Args...);

  struct Entry {
    void* owner = nullptr;    // object of a member handler
    Thunk thunk = nullptr;    // identity of a member or free-function handler
    std::uint64_t token = 0;  // identity of a plain callable
    std::function<void(Args...)> callable;
  };
  using Entries = std::vector<Entry>;

 public:
  // Member function handler, identified by (object, member).
  template <auto Member, class C>
  void Add(C* object) {
    Mutable().push_back(Entry{object, &MemberThunk<Member, C>, 0, {}});
  }
  template <auto Member, class C>
  bool Remove(C* object) {
    return RemoveLast([&](const Entry& e) { return e.owner == object && e.thunk == &MemberThunk<Member, C>; });
  }

  // Free function handler, identified by the function.
  template <auto Function>
  void Add() {
    Mutable().push_back(Entry{nullptr, &FreeThunk<Function>, 0, {}});
  }
  template <auto Function>
  bool Remove() {
    return RemoveLast([](const Entry& e) { return e.owner == nullptr && e.thunk == &FreeThunk<Function>; });
  }

  // Any callable; the returned token is its identity.
  CallbackToken Add(std::function<void(Args...)> callable) {
    const std::uint64_t id = ++lastToken_;
    Mutable().push_back(Entry{nullptr, nullptr, id, std::move(callable)});
    return CallbackToken(id);
  }
  bool Remove(CallbackToken token) {
    if (!token) return false;
    return RemoveLast([&](const Entry& e) { return e.token == token.id_; });
  }

  // Removes every handler whose object is `object` (used when that object goes away).
  void RemoveAllOf(const void* object) {
    if (!entries_) return;
    auto& list = Mutable();
    std::erase_if(list, [&](const Entry& e) { return e.owner == object; });
  }

  void Clear() { entries_.reset(); }
  std::size_t Count() const { return entries_ ? entries_->size() : 0; }
  bool Empty() const { return Count() == 0; }

  template <auto Member, class C>
  bool Contains(C* object) const {
    if (!entries_) return false;
    for (const Entry& e : *entries_)
      if (e.owner == object && e.thunk == &MemberThunk<Member, C>) return true;
    return false;
  }

  void Invoke(Args... args) const {
    // Hold the list as it is now; changes made by handlers build a new list.
    const std::shared_ptr<const Entries> snapshot = entries_;
    if (!snapshot) return;
    for (const Entry& e : *snapshot) {
      if (e.thunk)
        e.thunk(e.owner, args...);
      else
        e.callable(args...);
    }
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

 private:
  template <auto Member, class C>
  static void MemberThunk(void* object, Args... args) {
    (static_cast<C*>(object)->*Member)(args...);
  }
  template <auto Function>
  static void FreeThunk(void*, Args... args) {
    Function(args...);
  }

  // Copy-on-write: an invocation in progress keeps its own snapshot alive.
  Entries& Mutable() {
    if (!entries_)
      entries_ = std::make_shared<Entries>();
    else if (entries_.use_count() > 1)
      entries_ = std::make_shared<Entries>(*entries_);
    return *std::const_pointer_cast<Entries>(entries_);
  }

  template <class Match>
  bool RemoveLast(Match match) {
    if (!entries_) return false;
    for (std::size_t i = entries_->size(); i-- > 0;) {
      if (match((*entries_)[i])) {
        auto& list = Mutable();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<const Entries> entries_;
  std::uint64_t lastToken_ = 0;
};

}  // namespace engine
