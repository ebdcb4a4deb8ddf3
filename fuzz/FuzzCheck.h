#pragma once

// What the fuzz targets share: a check that stops the run with the failing input saved, and
// a reader that hands out the fuzzer's bytes as the fields a target needs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pagescour::fuzz {

// abort() makes libFuzzer keep the input as a crash, replayable with the target alone.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : input_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, 0 once the input is used up.
  std::uint8_t Byte() {
    if (input_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(input_.front());
    input_.remove_prefix(1);
    return byte;
  }
  // Up to size bytes.
  std::string Bytes(std::size_t size) {
    const std::string_view taken = input_.substr(0, size);
    input_.remove_prefix(taken.size());
    return std::string(taken);
  }
  // The bytes up to the next NUL (dropped), or the rest.
  std::string Field() {
    const std::size_t end = input_.find('\0');
    std::string field(input_.substr(0, end));
    input_.remove_prefix(end == std::string_view::npos ? input_.size() : end + 1);
    return field;
  }
  std::string Rest() { return Bytes(input_.size()); }
  bool Empty() const { return input_.empty(); }

 private:
  std::string_view input_;
};

}  // namespace pagescour::fuzz
