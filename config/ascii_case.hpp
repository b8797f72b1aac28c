#pragma once

#include <string>
#include <string_view>

namespace norvek::config {

// The text with A-Z turned into a-z and every other byte as it was: the case
// folding of names that HTTP, URLs and media types compare without regard to
// case. Bytes beyond ASCII are never touched, so UTF-8 stays intact.
std::string ascii_lowercase(std::string_view text);

} // namespace norvek::config
