// What the programs' command lines share, on CLI11: ranges that CLI11 checks
// on an option's text before converting it (so nothing saturates) and that
// --help shows, one style of message for everything refused
// ("<program>: <option>: <what is wrong>"), and help text wrapped for an
// 80-column terminal.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kavori {

// The columns of --help.
inline constexpr std::size_t helpWidth = 80;

// Accepts decimal digits whose value is from lo to hi, and also `word` if
// one is given (kavori-scale's "all"); refuses with "<text> must be from lo
// to hi" or "'<text>' is not a whole number from lo to hi". Shown in --help
// as "[lo to hi]", or as shownRange in its brackets when the range depends
// on another option ("0 to N").
CLI::Validator whole_number(std::uint64_t lo, std::uint64_t hi, const std::string& shownRange = "",
                            const std::string& word = "");

// A list separated by commas, every item (none empty) accepted by element;
// refuses with the first item's refusal. Shown as element's range and ",...".
CLI::Validator list_of(const CLI::Validator& element);
// The items of such a list.
std::vector<std::string> list_items(const std::string& text);

// Accepts any text but the empty one ("needs a file name").
CLI::Validator file_name();

// --proofs placeholder|zk into proofs (whose text is its default).
CLI::Option* add_proofs_option(CLI::App& app, std::string& proofs);

// What a refused command line gets after "<program>: ", in that style
// whatever CLI11 reported: its validators' messages as they are, arguments
// it did not expect, an option given twice or left without its value.
std::string refusal_text(const CLI::ParseError& error, const CLI::App& app);

// Writes "<program>: <what>" and "Run with --help for more information." on
// err; returns 2, the status of a command line that runs nothing.
int refuse(std::ostream& err, const std::string& program, const std::string& what);

// The text with every line longer than width broken at spaces; a broken
// line of an option list continues under its description, any other under
// its own indentation.
std::string wrapped(const std::string& text, std::size_t width = helpWidth);

// app's help, wrapped.
std::string help_text(const CLI::App& app);

}  // namespace kavori
