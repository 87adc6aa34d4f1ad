/*
 * Finds, loads and locks the resource in turn; a null at any step gives the empty result.
 */
#include "Resources.h"

#include "vcl/SysUtils.h"

namespace vcl {

TResourceData ResourceData(HMODULE module, const std::u16string& name) {
  HRSRC info = FindResourceW(module, W(name), RT_RCDATA);
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  if (!data) return {};
  // Nothing is copied: the pointer holds only while the module stays loaded.
  return {data, SizeofResource(module, info)};
}

}  // namespace vcl
