// Argument and input-line parsing shared by the subcommands.
#include "tools/zylgeo/cli_args.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zyl::cli {

namespace {

// Newline is not a blank here.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "-33.9" and "-.5" are negative numbers, not options.
bool LooksLikeNegativeNumber(std::string_view a) {
  // '-5' and '-.5' match; '-e', '-' and '--' do not.
  return a.size() >= 2 && a[0] == '-' && (IsDigit(a[1]) || a[1] == '.');
}

// from_chars takes no '+'; allow one in front of a digit or a point.
std::string_view DropPlus(std::string_view text) {
  // A lone '+' or '+-3' keeps its plus, so from_chars rejects it.
  if (text.size() >= 2 && text[0] == '+' && (IsDigit(text[1]) || text[1] == '.')) {
    return text.substr(1);
  }
  return text;
}

const OptionSpec* FindOption(std::span<const OptionSpec> specs, std::string_view long_name,
                             char short_name) {
  for (const OptionSpec& s : specs) {
    // When a short name is given, only the short name is compared; otherwise the long name is. The
    // first matching spec wins.
    if (short_name != 0 ? s.short_name == short_name : s.long_name == long_name) return &s;
  }
  return nullptr;
}

}  // namespace

bool ParsedArgs::Has(std::string_view long_name) const { return Value(long_name).has_value(); }

// Scans every option and keeps overwriting the result, so the last occurrence wins: '--e a --e b'
// gives b.
std::optional<std::string_view> ParsedArgs::Value(std::string_view long_name) const {
  std::optional<std::string_view> result;
  for (const auto& [name, value] : options) {
    if (name == long_name) result = value;
  }
  return result;
}

bool ParseArgs(Args args, std::span<const OptionSpec> specs, ParsedArgs& parsed,
               std::string& error) {
  // Starts empty, so a reused ParsedArgs keeps nothing from before. On failure it holds what was
  // parsed up to the error.
  parsed = ParsedArgs{};
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Plain words, a lone '-', negative numbers and everything after '--' are positional.
    if (options_ended || arg.size() < 2 || arg[0] != '-' || LooksLikeNegativeNumber(arg)) {
      parsed.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::optional<std::string_view> inline_value;
    // '--name=value' splits at the first '='. A single dash followed by several letters, such as
    // '-ab', finds no spec and fails as unknown.
    if (arg[1] == '-') {
      std::string_view name = arg.substr(2);
      if (const size_t eq = name.find('='); eq != std::string_view::npos) {
        inline_value = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
      spec = FindOption(specs, name, 0);
    } else if (arg.size() == 2) {
      spec = FindOption(specs, {}, arg[1]);
    }
    if (spec == nullptr) {
      error = "unknown option " + Quote(arg);
      return false;
    }
    std::string_view value;
    if (spec->takes_value) {
      if (inline_value) {
        value = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next argument becomes the value even when it starts with '-': '-e -x' gives e the
        // value '-x'.
        value = args[++i];
      } else {
        error = "option --" + std::string(spec->long_name) + " needs a value";
        return false;
      }
    } else if (inline_value) {
      error = "option --" + std::string(spec->long_name) + " takes no value";
      return false;
    }
    // Stored under the long name, so '-e' and '--ellipsoid' read the same through Value.
    parsed.options.emplace_back(spec->long_name, value);
  }
  return true;
}

bool ParseNumber(std::string_view text, double& value) {
  text = DropPlus(text);
  const char* const end = text.data() + text.size();
  double v = 0;
  // The general format accepts fixed and exponent forms but not hex. ptr != end rejects trailing
  // text such as '5x', isfinite rejects inf and nan, and an out-of-range value sets ec.
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseInteger(std::string_view text, int32_t& value) {
  text = DropPlus(text);
  const char* const end = text.data() + text.size();
  int32_t v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
  // Overflow past int32 sets ec; value is left untouched on any failure.
  if (ec != std::errc() || ptr != end) return false;
  value = v;
  return true;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

namespace {

// Keeps at most max bytes. text[max] is the first byte dropped, and if it is a continuation byte
// the cut moves back to before that sequence's lead byte.
std::string Quoted(std::string_view text, size_t max) {
  size_t len = text.size();
  const bool cut = len > max;
  if (cut) {
    len = max;
    // Do not split a UTF-8 sequence: back up over continuation bytes.
    while (len > 0 && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80) --len;
  }
  std::string q = "'";
  for (size_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only control bytes are replaced; bytes 0x80 and up pass through, so UTF-8 text stays whole.
    q += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  q += cut ? "...'" : "'";
  return q;
}

}  // namespace

std::string Quote(std::string_view text) { return Quoted(text, 40); }

// max equals the length, so a file name is never cut.
std::string QuoteFile(std::string_view name) { return Quoted(name, name.size()); }

bool IsBlankOrComment(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  // True for an empty line, a line of only blanks, or a line whose first non-blank is '#'. A '#'
  // after data does not count.
  return i == line.size() || line[i] == '#';
}

// One comma between two fields is a single separator, with blanks allowed around it: 'a , b' and
// 'a b' both give a and b.
bool SplitFields(std::string_view line, std::vector<std::string_view>& fields, std::string& error) {
  fields.clear();
  const size_t n = line.size();
  size_t i = 0;
  const auto skip_blanks = [&] {
    while (i < n && IsBlank(line[i])) ++i;
  };
  skip_blanks();
  while (i < n) {
    // Reached only at the start of the line or right after a consumed comma, so a comma here means
    // an empty field.
    if (line[i] == ',') {
      error = "empty field (a comma at the start or two commas in a row)";
      return false;
    }
    const size_t start = i;
    while (i < n && !IsBlank(line[i]) && line[i] != ',') ++i;
    fields.push_back(line.substr(start, i - start));
    skip_blanks();
    if (i < n && line[i] == ',') {
      ++i;
      skip_blanks();
      // A comma followed only by blanks leaves nothing for the next field.
      if (i == n) {
        error = "empty field (a comma at the end of the line)";
        return false;
      }
    }
  }
  return true;
}

}  // namespace zyl::cli
