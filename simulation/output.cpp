/*
 * Flushes after each text or line, so a failed write surfaces at once as OutputError.
 */
#include "kavori/simulation/output.hpp"

namespace kavori {

void write_text(std::ostream& out, std::string_view text) {
  out << text << std::flush;
  if (!out) throw OutputError();
}

void write_line(std::ostream& out, std::string_view line) {
  out << line;
  write_text(out, "\n");
}

}  // namespace kavori
