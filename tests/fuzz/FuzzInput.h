#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Reads a fuzz input front to back; past its end every read gives zeros, so any input is usable.
class TFuzzInput {
public:
  TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  std::uint64_t Qword() {
    const std::uint64_t low = Dword();
    return low | static_cast<std::uint64_t>(Dword()) << 32;
  }
  // The rest as UTF-16LE code units, any of them (lone surrogates too); an odd last byte is dropped.
  std::u16string RestAsUtf16() {
    std::u16string text;
    while (size_ - pos_ >= 2) text += static_cast<char16_t>(Word());
    pos_ = size_;
    return text;
  }
  std::size_t Left() const { return size_ - pos_; }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken invariant is a finding: libFuzzer keeps the input that led here.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)
