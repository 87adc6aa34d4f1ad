#pragma once

#include <map>
#include <optional>
#include <string>

#include "rtl/FormatSettings.h"

// A locale given as a table of items. Like GetLocaleInfoW, a query fails when the item is missing
// or when its text and terminator do not fit the room asked for.
class TableLocale : public rtl::TLocaleQuery {
public:
  TableLocale(std::map<rtl::TLocaleItem, std::u16string> items = {}, int primaryLanguage = 0x19)
      : items_(std::move(items)), language_(primaryLanguage) {}

  std::optional<std::u16string> Item(rtl::TLocaleItem item, int capacity) const override {
    auto it = items_.find(item);
    if (it == items_.end() || static_cast<int>(it->second.size()) + 1 > capacity) return std::nullopt;
    return it->second;
  }
  int PrimaryLanguage() const override { return language_; }

  std::map<rtl::TLocaleItem, std::u16string> items_;
  int language_;
};
