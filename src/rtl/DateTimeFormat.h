#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "FormatSettings.h"
#include "Moment.h"

namespace rtl {

// Writes `m` with the date/time pattern `pattern` (letters in either case, runs of one letter as
// one element, quoted text as it stands). When `timeSeparators` is given, it receives the
// positions (0-based, UTF-16 units) of the characters that the pattern's ":" elements wrote.
std::u16string FormatDateTime(std::u16string_view pattern, const TMoment& m, const TFormatSettings& fs,
                              std::vector<std::size_t>* timeSeparators = nullptr);

}  // namespace rtl
