/*
 * Converts between UTF-8 and code points, and turns text into a single displayable line. Both
 * decoding loops walk the bytes with ReadUtf8Sequence, which reports a bad sequence as length 0;
 * the caller must then step on one byte itself, or its loop would never end. Encoding goes through
 * AppendUtf8 one character at a time. No state is kept between calls.
 */
#include "platform/utf8.h"

namespace tintaro {

// `at` must be below `s.size()`, since the lead byte is read before any length check.
Utf8Sequence ReadUtf8Sequence(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  // The lead byte's high bits tell how many continuation bytes follow. 0xC3 >> 5 is 6, so one
  // follows; a continuation byte such as 0x82 matches no pattern and gives -1.
  const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0 || at + static_cast<std::size_t>(extra) >= s.size()) return {};
  // The mask keeps the lead byte's payload bits. For E2 82 AC, `extra` is 2 and the mask 0x0F,
  // leaving 2; the loop then makes 0x82 and finally 0x20AC.
  char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    if ((cc & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (cc & 0x3F);
  }
  return {cp, static_cast<std::size_t>(extra) + 1};
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Utf8Sequence seq = ReadUtf8Sequence(s, i);
    if (seq.length == 0) {
      ++i;  // a stray, truncated or broken sequence resynchronises at the next byte
      continue;
    }
    i += seq.length;
    // `i` has already moved on, so a dropped value is skipped whole, not byte by byte.
    if (seq.codePoint > 0x10FFFF || (seq.codePoint >= 0xD800 && seq.codePoint <= 0xDFFF)) continue;
    out.push_back(seq.codePoint);
  }
  return out;
}

namespace {

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

}  // namespace

std::string ReadableLine(std::string_view text, std::size_t maxBytes) {
  std::string out;
  bool spaceOwed = false;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence seq = ReadUtf8Sequence(text, i);
    if (seq.length == 0) {
      ++i;
      continue;
    }
    i += seq.length;
    // Tabs and line breaks separate words; other controls are dropped.
    if (IsSpace(seq.codePoint) || seq.codePoint == '\t' || seq.codePoint == '\n' ||
        seq.codePoint == '\r') {
      // The space is written only once another character follows, which trims both ends and joins
      // runs.
      spaceOwed = !out.empty();
      continue;
    }
    if (IsControl(seq.codePoint)) continue;
    std::string encoded;
    AppendUtf8(seq.codePoint, encoded);
    // Space and character are counted together, so the cut leaves no trailing space: "abc d" with
    // a limit of 4 gives "abc".
    if (out.size() + (spaceOwed ? 1 : 0) + encoded.size() > maxBytes) break;
    if (spaceOwed) out += ' ';
    spaceOwed = false;
    out += encoded;
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text)
    AppendUtf8(c, out);
  return out;
}

}  // namespace tintaro
