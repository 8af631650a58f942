#pragma once

// The one UTF-8 decoder, in the lowest layer, for the engine's text routines and the platform's
// text input alike.

#include <cstddef>
#include <string_view>

namespace tev::os {

// The code point starting at text[pos]; pos moves past it. An ill-formed sequence (overlong form,
// surrogate, above U+10FFFF, bad or missing continuation) gives U+FFFD and pos moves past its
// longest valid-looking prefix, at least one byte. pos must be below text.size().
char32_t decode_utf8(std::string_view text, std::size_t& pos);

} // namespace tev::os
