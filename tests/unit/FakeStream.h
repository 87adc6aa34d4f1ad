#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/Stream.h"

// A stream that takes at most the next planned number of bytes per request (the last plan entry
// repeats; no plan means everything) and records every request's size.
class FakeStream : public rtl::TStream {
public:
  explicit FakeStream(std::vector<std::size_t> plan = {}) : plan_(std::move(plan)) {}

  std::size_t Write(const void* buffer, std::size_t count) override {
    requests_.push_back(count);
    std::size_t take = count;
    if (!plan_.empty()) take = std::min(count, plan_[std::min(next_++, plan_.size() - 1)]);
    bytes_.append(static_cast<const char*>(buffer), take);
    return take;
  }

  const std::string& Bytes() const { return bytes_; }
  const std::vector<std::size_t>& Requests() const { return requests_; }

private:
  std::vector<std::size_t> plan_;
  std::size_t next_ = 0;
  std::string bytes_;
  std::vector<std::size_t> requests_;
};
