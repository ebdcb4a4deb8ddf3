#pragma once

#include <memory>
#include <utility>

#include "engine/fs/SystemError.h"

namespace pagescour::fs {

// What an operation of the file system, or a step of a repair, a backup or a restore built on
// them, came to: done, or failed with the system's reason (0 where no system call gave one).
// The reason travels with the failure, so nothing needs to keep the system's last error intact
// across the clean-ups that follow it.
struct [[nodiscard]] Result {
  bool done = true;
  ErrorNumber error = 0;

  static Result Done() { return {}; }
  static Result Failed(ErrorNumber error) { return {false, error}; }
  // The failure of the system call that just returned, with the reason it gave: the backends
  // read it there and nowhere else.
  static Result FailedNow() { return Failed(LastSystemError()); }
  // Done when the call succeeded, else its failure as the system gave it.
  static Result Of(bool succeeded) { return succeeded ? Done() : FailedNow(); }

  explicit operator bool() const { return done; }
};

// Something the file system opened or made (a folder, a file), owned, or the reason it could
// not: used as the owning pointer it holds.
template <typename T>
class [[nodiscard]] Opened {
 public:
  template <typename U>
  Opened(std::unique_ptr<U> opened) : value_(std::move(opened)) {}  // NOLINT: a success
  template <typename U>
  Opened(Opened<U>&& other) : value_(std::move(other).Take()), error_(other.Error()) {}  // NOLINT

  static Opened Failed(ErrorNumber error) { return Opened(error); }
  static Opened FailedNow() { return Failed(LastSystemError()); }

  explicit operator bool() const { return value_ != nullptr; }
  T* operator->() const { return value_.get(); }
  T& operator*() const { return *value_; }
  T* get() const { return value_.get(); }
  bool operator==(std::nullptr_t) const { return value_ == nullptr; }
  // Why it could not be opened; 0 when it was, or when no system call said.
  ErrorNumber Error() const { return error_; }
  // The failure as a step's result.
  Result AsResult() const { return value_ ? Result::Done() : Result::Failed(error_); }

  std::unique_ptr<T> Take() && { return std::move(value_); }
  // Where only what was opened matters, the reason is let go.
  operator std::unique_ptr<T>() && { return std::move(value_); }  // NOLINT

 private:
  explicit Opened(ErrorNumber error) : error_(error) {}

  std::unique_ptr<T> value_;
  ErrorNumber error_ = 0;
};

}  // namespace pagescour::fs
