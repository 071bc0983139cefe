// UTF-8 reading and writing shared by text layout, text input and the save scrambler. Pure
// functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tintaro {

// One sequence read at `s[at]`: its value and byte length, or length 0 for a stray, truncated or
// broken sequence. Encoded surrogates and values above U+10FFFF come back as encoded; callers
// decide what to do with them.
struct Utf8Sequence {
  char32_t codePoint = 0;
  std::size_t length = 0;
};
Utf8Sequence ReadUtf8Sequence(std::string_view s, std::size_t at);
// Appends `c` in UTF-8: surrogate values get their three-byte form, values above U+10FFFF
// nothing.
void AppendUtf8(char32_t c, std::string& out);

// UTF-8 to code points; invalid sequences and encoded surrogates are dropped.
std::u32string DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(const std::u32string& text);

// `text` as it can be shown on one line: invalid sequences and control characters dropped (C0,
// DEL, C1, line and paragraph separators, bidirectional embeddings, overrides and isolates), runs
// of white space made one space, trimmed, then cut to at most `maxBytes` on a character boundary.
std::string ReadableLine(std::string_view text, std::size_t maxBytes);

}  // namespace tintaro
