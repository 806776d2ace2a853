/*
 * Supplies what a CLI11 program needs around parsing: validators, refusal messages and wrapped
 * help. A validator returns an empty string to accept an argument and the refusal text otherwise,
 * which lets list_of apply another validator item by item. After a failed parse, refusal_text
 * condenses the error, reading leftover arguments from the app, and refuse prints the message and
 * returns the exit status.
 */
#include "kavori/simulation/command_line.hpp"

#include <sstream>
#include <vector>

namespace kavori {

namespace {

std::string range_text(std::uint64_t lo, std::uint64_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

// "a b c" from the words.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

// shownRange changes only the help text, while refusals state the real bounds. Bounds 1 and 9 with
// the word "all" show as "[1 to 9 or all]".
CLI::Validator whole_number(std::uint64_t lo, std::uint64_t hi, const std::string& shownRange,
                            const std::string& word) {
  const std::string range = range_text(lo, hi);
  const std::string shown = "[" + (shownRange.empty() ? range : shownRange) + (word.empty() ? "" : " or " + word) + "]";
  return CLI::Validator(
      [lo, hi, range, word](const std::string& text) -> std::string {
        if (!word.empty() && text == word) return "";
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return "'" + text + "' is not a whole number from " + range;
        // Past 20 digits (leading zeros aside) the value exceeds any bound.
        const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
        // At 20 digits, string order equals numeric order, so the comparison with the largest
        // 64-bit value is exact. It must come before std::stoull, which throws on overflow.
        const bool fits = text.size() - first <= 20 &&
                          (text.size() - first < 20 || text.substr(first) <= "18446744073709551615");
        if (!fits || std::stoull(text) < lo || std::stoull(text) > hi) return text + " must be from " + range;
        return "";
      },
      shown, "whole number");
}

// Empty items are kept: "a,,b" gives three items and an empty text gives one, so the element check
// gets to judge them.
std::vector<std::string> list_items(const std::string& text) {
  std::vector<std::string> items;
  std::size_t at = 0;
  for (std::size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1)
    items.push_back(text.substr(at, comma - at));
  items.push_back(text.substr(at));
  return items;
}

CLI::Validator list_of(const CLI::Validator& element) {
  return CLI::Validator(
      [element](std::string& text) {
        // Each item is a copy, so a change made by the element validator doesn't reach text. The
        // first refusal ends the check.
        for (std::string item : list_items(text))
          if (std::string refused = element(item); !refused.empty()) return refused;
        return std::string();
      },
      element.get_description() + ",...", "list");
}

CLI::Validator file_name() {
  return CLI::Validator([](const std::string& text) { return text.empty() ? std::string("needs a file name") : ""; },
                        "", "file name");
}

std::string refusal_text(const CLI::ParseError& error, const CLI::App& app) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    const std::vector<std::string> extras = app.remaining();
    return std::string(extras.size() == 1 ? "unexpected argument " : "unexpected arguments ") + joined(extras);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // "<option>: At Most 1 required but received 2" or "<option>: 1
    // required <TYPE> missing".
    const std::string option = what.substr(0, what.find(':'));
    // This relies on the wording of CLI11's message, as both cases arrive as the same exception
    // type.
    if (what.find("At Most") != std::string::npos) return option + ": given more than once";
    return option + ": needs a value";
  }
  return what;
}

int refuse(std::ostream& err, const std::string& program, const std::string& what) {
  // One write: on an unbuffered stream each << is a write of its own, and
  // under mpirun the launcher's own notices may land between them.
  err << (program + ": " + what + "\nRun with --help for more information.\n") << std::flush;
  return 2;
}

std::string wrapped(const std::string& text, std::size_t width) {
  std::istringstream in(text);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    while (line.size() > width) {
      // An option line ("  --name TYPE   description") continues under its
      // description, any other line under its own indentation.
      const std::size_t leading = line.find_first_not_of(' ');
      // With width 20, "  --a N   one two three four" has its gap at 7 and its description at 10.
      // The cut falls at 17, and "three four" continues after 10 spaces.
      std::size_t indent = leading == std::string::npos ? 0 : leading;
      if (leading > 0 && leading != std::string::npos) {
        const std::size_t gap = line.find("  ", leading);
        if (gap != std::string::npos && gap < width) indent = line.find_first_not_of(' ', gap);
      }
      std::size_t cut = line.rfind(' ', width);
      // If no space past the indent lies within the width, the cut moves to the next space beyond
      // it, so a long word overruns instead of being split. Without such a space the line stays
      // whole.
      if (cut == std::string::npos || cut <= indent) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      result += line.substr(0, line.find_last_not_of(' ', cut) + 1) + "\n";
      const std::size_t rest = line.find_first_not_of(' ', cut);
      line = rest == std::string::npos ? "" : std::string(indent, ' ') + line.substr(rest);
    }
    result += line + "\n";
  }
  return result;
}

std::string help_text(const CLI::App& app) { return wrapped(app.help()); }

// The option is bound to proofs by reference, so the string must outlive parsing, and its value at
// this call becomes the default shown in the help.
CLI::Option* add_proofs_option(CLI::App& app, std::string& proofs) {
  return app
      .add_option("--proofs", proofs, "How the parties prove: placeholder (the text \"PROOF\") or zk (zero-knowledge)")
      ->capture_default_str()
      ->check(CLI::IsMember({"placeholder", "zk"}));
}

}  // namespace kavori
