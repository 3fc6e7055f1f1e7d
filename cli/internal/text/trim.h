#pragma once

#include <string>
#include <string_view>

namespace text {

// The text without surrounding white space, as Unicode defines it (the ASCII set, U+0085 and
// the separators); bytes that are not UTF-8 count as text.
std::string trimSpace(std::string_view s);

}  // namespace text
