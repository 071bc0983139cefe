/*
 * Writes std::any values as JSON text, scrambles text with an XOR key, and answers small questions
 * about touches, canvases and grid layouts. The JSON part is a recursion: Write picks a branch by
 * the exact type held, and containers go through TryList to WriteList or WriteMap, which call
 * Write again for each element. A single output string is passed down and appended to. The UTF-8
 * scrambler relies on ToUtf16 and FromUtf16 being inverse to each other.
 */
#include "foundation/utilities.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/services.h"
#include "platform/ui.h"
#include "platform/utf8.h"

namespace tintaro {

// JSON writer.
namespace {
// Declared ahead because the templates below call it and it calls them in turn.
void Write(const std::any& data, const std::string& q, std::string& out);

template <typename T>
void WriteList(const std::vector<T>& list, const std::string& q, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    if constexpr (std::is_same_v<T, std::any>)
      Write(list[i], q, out);
    else
      Write(std::any(list[i]), q, out);
  }
  out += ']';
}

// Takes a std::map or a vector of pairs, since both yield a key and a value per element. A vector
// keeps its order, and a key it holds twice is written twice.
template <typename Map>
void WriteMap(const Map& map, const std::string& q, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ',';
    first = false;
    out += q;
    out += key;
    out += q;
    out += ':';
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::any>)
      Write(value, q, out);
    else
      Write(std::any(value), q, out);
  }
  out += '}';
}

// Writes nothing and returns false when the type is none of the three containers, so the caller
// can chain attempts with || and stop at the first hit.
template <typename T>
bool TryList(const std::any& data, const std::string& q, std::string& out) {
  if (data.type() == typeid(std::vector<T>)) {
    WriteList(std::any_cast<const std::vector<T>&>(data), q, out);
    return true;
  }
  if (data.type() == typeid(std::map<std::string, T>)) {
    WriteMap(std::any_cast<const std::map<std::string, T>&>(data), q, out);
    return true;
  }
  if (data.type() == typeid(std::vector<std::pair<std::string, T>>)) {
    WriteMap(std::any_cast<const std::vector<std::pair<std::string, T>>&>(data), q, out);
    return true;
  }
  return false;
}

// Matches the exact type, as std::any_cast does no conversions. A std::uint8_t of 65 is written as
// the number 65, while a char is written as quoted text.
template <typename T>
bool TryInteger(const std::any& data, std::string& out) {
  if (data.type() != typeid(T)) return false;
  out += std::to_string(std::any_cast<T>(data));
  return true;
}

void Write(const std::any& data, const std::string& q, std::string& out) {
  const std::type_info& t = data.type();
  if (t == typeid(std::string)) {
    out += q + std::any_cast<const std::string&>(data) + q;
  } else if (t == typeid(const char*)) {
    const char* s = std::any_cast<const char*>(data);
    out += q + (s ? s : "") + q;
  } else if (t == typeid(char)) {
    out += q + std::string(1, std::any_cast<char>(data)) + q;
  } else if (t == typeid(bool)) {
    out += std::any_cast<bool>(data) ? "true" : "false";
  } else if (TryInteger<int>(data, out) || TryInteger<long>(data, out) ||
             TryInteger<long long>(data, out) || TryInteger<unsigned>(data, out) ||
             TryInteger<unsigned long>(data, out) || TryInteger<unsigned long long>(data, out) ||
             TryInteger<short>(data, out) || TryInteger<std::uint8_t>(data, out)) {
  } else if (t == typeid(double) || t == typeid(float)) {
    double v = t == typeid(double) ? std::any_cast<double>(data) : std::any_cast<float>(data);
    char buffer[32];
    // Seventeen significant digits let a double be read back unchanged; a long result such as
    // -1.7976931348623157e+308 has 24 characters and fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    out += buffer;
  } else if (TryList<std::any>(data, q, out) || TryList<std::string>(data, q, out) ||
             TryList<int>(data, q, out) || TryList<bool>(data, q, out)) {
  } else {
    // An unsupported value (or an empty any) still leaves valid JSON behind.
    out += "null";
  }
}
}  // namespace

std::string Utilities::ConvertToJsonString(const std::any& data, bool addQuoteEscapes) {
  std::string out;
  Write(data, addQuoteEscapes ? "\\\"" : "\"", out);
  return out;
}

// Scrambler.
std::u16string Utilities::EncryptDecrypt(const std::u16string& inText, int key) {
  std::u16string out(inText.size(), u'\0');
  // Going through an unsigned type gives negative keys a defined result: -1 becomes 0xFFFF. A key
  // of 0x10003 keeps just 0x0003, which turns 'A' (0x41) into 'B' (0x42).
  auto k = static_cast<char16_t>(static_cast<std::uint32_t>(key) & 0xFFFF);
  for (std::size_t i = 0; i < inText.size(); ++i)
    out[i] = static_cast<char16_t>(inText[i] ^ k);
  return out;
}

std::string Utilities::EncryptDecrypt(const std::string& inText, int key) {
  return FromUtf16(EncryptDecrypt(ToUtf16(inText), key));
}

std::u16string Utilities::ToUtf16(const std::string& s) {
  std::u16string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const Utf8Sequence seq = ReadUtf8Sequence(s, i);
    if (seq.length == 0) {
      out.push_back(u'\uFFFD');
      // Stepping over a single byte keeps the loop moving and lets reading resume at the next one.
      // The replaced byte cannot be recovered by FromUtf16.
      ++i;
      continue;
    }
    i += seq.length;
    char32_t cp = seq.codePoint;
    if (cp >= 0x10000) {
      // The remaining 20 bits are split into two halves: U+1F600 leaves 0xF600, which gives 0xD83D
      // and 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));  // lone surrogates pass through unchanged
    }
  }
  return out;
}

std::string Utilities::FromUtf16(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(c, out);  // a lone surrogate keeps its three-byte form, so ToUtf16 restores it
  }
  return out;
}

// Pointer position.
Vec2 Utilities::MousePosition(const Engine& engine) {
  UISystem* ui = engine.Services().ui.get();
  return ui ? MousePosition(*ui) : Vec2{0, 0};
}

Vec2 Utilities::MousePosition(UISystem& ui) {
  const InputSystem& input = ui.Input();
  return input.TouchCount() > 0 ? input.GetTouch(0).position : Vec2{0, 0};
}

// Canvas look-ups.
Canvas* Utilities::GetCanvas(const SceneObject& object) {
  return object.GetComponentInParent<Canvas>();
}

Camera* Utilities::GetCanvasCamera(const SceneObject& canvasChild) {
  Canvas* canvas = GetCanvas(canvasChild);
  // A null result does not tell the caller whether there was no canvas or an overlay one.
  if (canvas && canvas->renderMode != Canvas::RenderMode::ScreenSpaceOverlay)
    return canvas->worldCamera;
  return nullptr;
}

// Grid cells.
void Utilities::SetGridCellSize(GridLayoutGroup& grid) {
  Rect r = grid.RectT().GetRect();
  float extent, padding, spacing;
  if (grid.constraint == GridLayoutGroup::Constraint::FixedColumnCount) {
    extent = r.width;
    padding = grid.padding.left + grid.padding.right;
    spacing = grid.spacing.x;
  } else {
    extent = r.height;
    padding = grid.padding.top + grid.padding.bottom;
    spacing = grid.spacing.y;
  }
  // A count of zero or less is treated as one, which avoids a division by zero.
  int n = grid.constraintCount > 0 ? grid.constraintCount : 1;
  // There is one gap fewer than cells. With a width of 340, padding 10 + 10, spacing 10 and 3
  // columns: (340 - (20 + 20)) / 3 = 100.
  float size = (extent - (spacing * static_cast<float>(n - 1) + padding)) / static_cast<float>(n);
  grid.cellSize = {size, size};
  grid.SetDirty();
}

}  // namespace tintaro
