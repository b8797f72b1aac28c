# Writes one page script into a C++ header as a string_view named after its
# file: bridge/page/core.js -> "bridge/page/core_js.hpp" with
# norvek::bridge::page::core_js.
# Run with -DSCRIPT=<file.js> -DOUTPUT=<header>.
get_filename_component(stem "${SCRIPT}" NAME_WE)
string(MAKE_C_IDENTIFIER "${stem}_js" name)
file(READ "${SCRIPT}" source)
string(FIND "${source}" ")norvek_js\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} contains the raw-string delimiter )norvek_js\"")
endif()
file(WRITE "${OUTPUT}" "// Generated from bridge/page/${stem}.js; edit that file instead.
#pragma once

#include <string_view>

namespace norvek::bridge::page {

inline constexpr std::string_view ${name} = R\"norvek_js(${source})norvek_js\";

} // namespace norvek::bridge::page
")
