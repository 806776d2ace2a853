// How the protocol's parties report: they do not throw, they write one line
// on standard error and flush it, so that the line is out before the caller
// goes on.
#pragma once

#include <iostream>
#include <string_view>

namespace kavori {

inline void report(std::string_view line) { std::cerr << line << '\n' << std::flush; }

}  // namespace kavori
