#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vcl {

// The bytes of an RCDATA resource of `module`, as the module holds them; Data is null when the
// module has no resource of that name. FindResourceW compares upper-cased names, and windres
// upper-cases only ASCII letters: a name with other letters is found only as windres wrote it.
struct TResourceData {
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
};
TResourceData ResourceData(HMODULE module, const std::u16string& name);

}  // namespace vcl
