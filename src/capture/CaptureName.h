#pragma once

#include <functional>
#include <optional>
#include <string>

#include "rtl/FormatSettings.h"
#include "rtl/Moment.h"

namespace capture {

inline constexpr char16_t CaptureExtension[] = u".jpeg";

// The name a capture taken at `m` is saved under, in the current folder: the short date text, ".",
// the long time text with its time separators turned into ".", and ".jpeg". Characters that a
// Windows file name cannot hold become "-", so the name never reaches into a folder.
std::u16string CaptureFileName(const rtl::TMoment& m, const rtl::TFormatSettings& fs);

// The n-th name for pictures that would share `name`: the name itself for n = 1, else
// "<name without its extension> (n)<extension>".
std::u16string NumberedFileName(const std::u16string& name, int n);

// Enough for any burst of captures within one second, small enough to give up quickly.
inline constexpr int MaxNumberedNames = 10000;

// Offers `name` and then its numbered forms to `tryCreate`, which creates the file exclusively and
// answers false when the name is taken (and throws on any other failure). Returns the name that
// was created, or nullopt when every number up to MaxNumberedNames is taken.
std::optional<std::u16string> CreateUnderFreeName(const std::u16string& name,
                                                  const std::function<bool(const std::u16string&)>& tryCreate);

}  // namespace capture
