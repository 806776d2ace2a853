// Checked output: every line is flushed and the stream's state looked at, so
// that a full disk or a closed pipe stops the run instead of passing
// unnoticed.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <ostream>
#include <stdexcept>
#include <string_view>

namespace kavori {

// A write that failed: "cannot write output".
class OutputError : public std::runtime_error {
 public:
  OutputError() : std::runtime_error("cannot write output") {}
};

// Writes text and flushes; throws OutputError if the stream fails.
void write_text(std::ostream& out, std::string_view text);
// write_text of the line and a newline.
void write_line(std::ostream& out, std::string_view line);

}  // namespace kavori
