#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

// A byte sink. Write hands over up to `count` bytes and returns how many were taken; a failed
// request returns 0. It never throws for a short write: WriteBuffer decides what that means.
class TStream {
public:
  virtual ~TStream() = default;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
};

// Writes the whole block: a short write is repeated for the rest until the block is complete,
// and EWriteError ("Stream write error") is raised as soon as a repeated request writes nothing.
void WriteBuffer(TStream& stream, const void* buffer, std::size_t count);

}  // namespace rtl
