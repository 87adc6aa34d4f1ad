#include "Stream.h"

#include "Exceptions.h"

namespace rtl {

void WriteBuffer(TStream& stream, const void* buffer, std::size_t count) {
  if (count == 0) return;
  auto* p = static_cast<const unsigned char*>(buffer);
  std::size_t written = stream.Write(p, count);
  while (written < count) {
    const std::size_t more = stream.Write(p + written, count - written);
    if (more == 0) throw EWriteError(messages::WriteError);
    written += more;
  }
}

}  // namespace rtl
