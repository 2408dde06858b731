// Failures travel as values: every fallible operation returns Result<T> or Status.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tolvane {

// An error ends the run. `exitCode` is set only for an exit error (an API failure or a
// truncated listing); wrapping keeps it, so the status stays visible through a wrapper.
struct Error {
  std::string msg;
  std::optional<int> exitCode;
  // A network failure that may not happen again (refused, reset, timed out): trying the
  // same request later can succeed.
  bool transient = false;

  static Error plain(std::string m) { return Error{std::move(m), std::nullopt, false}; }
  static Error exit(int code, std::string m) { return Error{std::move(m), code, false}; }
  static Error transientFailure(std::string m) { return Error{std::move(m), std::nullopt, true}; }

  // "prefix" + cause text, same exit status and transience as the cause.
  Error wrapped(const std::string& prefix) const {
    return Error{prefix + msg, exitCode, transient};
  }
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error err) : v_(std::move(err)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error err) : err_(std::move(err)) {}  // NOLINT(google-explicit-constructor)
  static Status success() { return Status(); }

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::optional<Error> err_;
};

}  // namespace tolvane
