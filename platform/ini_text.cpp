/*
 * Turns INI text into a flat map and back. ParseIni takes one line at a time, remembers the last
 * group header and stores each unescaped value under "group/key"; FormatIni splits those names
 * again, gathers them by group and escapes the values. The two directions meet in the escape
 * rules, so UnescapeValue has to understand what EscapeValue emits.
 */
#include "platform/ini_text.h"

#include <vector>

namespace {
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kGeneral = "General";

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Three bytes are enough because the caller reads at most four hex digits, so code stays within
// 0xFFFF. 0x263A becomes E2 98 BA.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A value as QSettings writes it: parts in double quotes keep their blanks,
// a backslash escapes the next character ("\x263a" a code unit in hex).
std::string UnescapeValue(std::string_view text) {
  std::string value;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Quotes switch the state and are not copied: "a;b";c gives a;b, since the second semicolon
      // is outside them.
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      switch (next) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '0': value += '\0'; break;
        case 'x': {
          unsigned code = 0;
          int digits = 0;
          // Each digit is examined before i moves, so the first character that is not hex is left
          // for the outer loop.
          for (int d; i + 1 < text.size() && digits < 4 && (d = HexDigit(text[i + 1])) >= 0; ++i, ++digits)
            code = code << 4 | static_cast<unsigned>(d);
          AppendUtf8(value, code);
          break;
        }
        default: value += next; break;
      }
    } else if (!quoted && c == ';') {
      break;  // a comment
    } else {
      value += c;
    }
  }
  return value;
}

// Quotes are needed where reading back would lose text: ParseIni trims outer blanks and
// UnescapeValue stops at a bare semicolon. Tabs need none, as EscapeValue writes them as \t.
bool NeedsQuotes(const std::string& value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ') return true;
  return value.find_first_of(";,=") != std::string::npos;
}

std::string EscapeValue(const std::string& value) {
  std::string out;
  const bool quotes = NeedsQuotes(value);
  if (quotes) out += '"';
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // land in this branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          const char* hex = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4 & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  if (quotes) out += '"';
  return out;
}
}  // namespace

IniValues ParseIni(std::string_view text) {
  IniValues values;
  std::string group;
  // A byte order mark left in place would hide a group header on the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Splitting at \n leaves the \r of a CRLF ending, and blanks before it can be trimmed only
    // once it is gone.
    if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      group = std::string(Trim(line.substr(1, close - 1)));
      if (group == kGeneral) group.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(Trim(line.substr(0, equals)));
    if (key.empty()) continue;
    // The last of several equal keys wins. Only the first "=" splits, so a=b=c gives key a and
    // value b=c.
    values[group.empty() ? key : group + "/" + key] = UnescapeValue(Trim(line.substr(equals + 1)));
  }
  return values;
}

std::string FormatIni(const IniValues& values) {
  // Groups in name order, [General] first, as QSettings writes them.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
  for (const auto& [name, value] : values) {
    // Only the first slash splits: Sort/a/b is written under [Sort] as a/b, which ParseIni joins
    // to the same name.
    const size_t slash = name.find('/');
    const std::string group = slash == std::string::npos ? std::string(kGeneral) : name.substr(0, slash);
    groups[group].emplace_back(slash == std::string::npos ? name : name.substr(slash + 1), value);
  }
  std::string text;
  auto write = [&](const std::string& group) {
    if (!text.empty()) text += '\n';
    text += "[" + group + "]\n";
    for (const auto& [key, value] : groups[group]) text += key + "=" + EscapeValue(value) + "\n";
  };
  // The map would sort General after a group such as Apps, hence the separate first call. The
  // count test keeps operator[] from creating an empty group.
  if (groups.count(std::string(kGeneral))) write(std::string(kGeneral));
  for (const auto& entry : groups)
    if (entry.first != kGeneral) write(entry.first);
  return text;
}
