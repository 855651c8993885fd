// A command body's outcome: a value or an error. Bodies never throw across the bridge;
// they answer one of these and the dispatcher turns it into the reply.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ov {

// Wraps an error value so that Result<std::string> stays unambiguous.
template <class E = std::string>
struct Fail {
  E error;
};

inline Fail<std::string> fail(std::string text) { return {std::move(text)}; }

template <class T, class E = std::string>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Fail<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() { return std::get<1>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// A body that answers nothing on success.
struct Unit {};
inline constexpr Unit kDone{};

template <class E = std::string>
using Status = Result<Unit, E>;

}  // namespace ov
