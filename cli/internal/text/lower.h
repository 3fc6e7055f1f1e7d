#pragma once

#include <string>

namespace text {

// Full Unicode lower-casing (UTF-8 in, UTF-8 out); bytes that are not UTF-8 are kept.
std::string lowerUnicode(const std::string& s);

}  // namespace text
