// How the project's own code reports a failure: a Status is success or a
// failure with its one-line message; a Result<T> is a value or a failed
// Status. The message is printed once, by whoever ends the run, so that the
// code that knows the reason need not know where the run's errors go.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ravlin {

class [[nodiscard]] Status {
 public:
  // Success: no message is held, so that a success costs one null pointer.
  Status() = default;
  static Status success() { return Status(); }
  static Status failure(std::string message) { return Status(std::move(message)); }

  Status(const Status& other)
      : message_(other.message_ ? std::make_unique<std::string>(*other.message_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) message_ = other.message_ ? std::make_unique<std::string>(*other.message_) : nullptr;
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  ~Status() = default;

  bool ok() const { return message_ == nullptr; }
  explicit operator bool() const { return ok(); }
  // Empty on success.
  const std::string& message() const {
    static const std::string kNone;
    return message_ ? *message_ : kNone;
  }

 private:
  explicit Status(std::string message) : message_(std::make_unique<std::string>(std::move(message))) {}

  std::unique_ptr<std::string> message_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A failure; a successful status here would be a result with no value, so
  // it is taken as a failure with no message.
  Result(Status failure)  // NOLINT(google-explicit-constructor)
      : failure_(failure.ok() ? Status::failure("") : std::move(failure)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Success when ok(), else the failure.
  const Status& status() const { return failure_; }
  const std::string& message() const { return failure_.message(); }

 private:
  std::optional<T> value_;
  Status failure_;
};

}  // namespace ravlin
