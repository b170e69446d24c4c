// Argument and input-line parsing shared by the subcommands: options, strict
// numbers, fields of a batch line. Nothing here knows about geodesy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/zylgeo/cli.h"

namespace zyl::cli {

/// An option a subcommand accepts: `--long_name` and, if not 0, `-short_name`.
/// An option with a value takes it from the next argument or after '='
/// (`--ellipsoid WGS84`, `--ellipsoid=WGS84`, `-e WGS84`).
struct OptionSpec {
  std::string_view long_name;
  char short_name;
  bool takes_value;
};

/// Arguments split into positional fields and options (by long name).
struct ParsedArgs {
  std::vector<std::string_view> positional;
  std::vector<std::pair<std::string_view, std::string_view>> options;

  /// Whether the option was given at all.
  bool Has(std::string_view long_name) const;
  /// The value of the option's last occurrence, if given.
  std::optional<std::string_view> Value(std::string_view long_name) const;
};

/// Splits `args` by `specs`. An argument starting with '-' is an option
/// unless it looks like a number ("-33.9", "-.5"); "--" ends the options.
/// Returns false with a message on an unknown option or a missing value.
bool ParseArgs(Args args, std::span<const OptionSpec> specs, ParsedArgs& parsed,
               std::string& error);

/// Parses a whole field as a finite decimal number: optional sign, digits,
/// optional fraction and exponent ("52.5", "-33.9", "+7", "1e3"). Rejects
/// empty text, trailing characters, "nan", "inf", hexadecimal and values
/// beyond the double range.
bool ParseNumber(std::string_view text, double& value);

/// Parses a whole field as a decimal 32-bit integer with optional sign.
bool ParseInteger(std::string_view text, int32_t& value);

/// Whether two ASCII texts are equal ignoring letter case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

/// `text` in single quotes for a message: control characters shown as '?',
/// cut after 40 characters.
std::string Quote(std::string_view text);

/// A file name in single quotes for a message: the whole name as given (a
/// name cut short may name another file), control characters shown as '?'.
std::string QuoteFile(std::string_view name);

/// Whether a batch line carries no point: only blanks, or a '#' comment.
bool IsBlankOrComment(std::string_view line);

/// Splits a batch line into fields separated by blanks, tabs or one comma
/// (with blanks around it allowed). An empty field (",,", a leading or
/// trailing comma) gives false with a message.
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields, std::string& error);

}  // namespace zyl::cli
