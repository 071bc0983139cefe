/*
 * Edits one string with a caret, driven by key and text events. While the field has focus, Update
 * goes through the frame's events in order; typed text passes through Insert, which filters it
 * with Accepts. The text is stored as UTF-8 but the caret counts code points, so edits decode,
 * change and encode again. After a change, Refresh updates the display before onValueChanged runs.
 * Focus follows the event system's selection: when Update finds the selection elsewhere, it ends
 * the edit.
 */
#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/text.h"

namespace tintaro {

void InputField::SetText(std::string text) {
  std::u32string chars;
  for (char32_t c : DecodeUtf8(text))
    if (Accepts(c) || (multiLine && c == U'\n')) chars.push_back(c);
  if (characterLimit > 0 && static_cast<int>(chars.size()) > characterLimit)
    chars.resize(static_cast<std::size_t>(characterLimit));
  std::string next = EncodeUtf8(chars);
  caret_ = std::min(caret_, static_cast<int>(chars.size()));
  // Text that comes out the same after filtering still refreshes the display but raises no
  // onValueChanged.
  if (next == text_) {
    Refresh();
    return;
  }
  text_ = std::move(next);
  Refresh();
  onValueChanged(text_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  focused_ = true;
  caret_ = static_cast<int>(DecodeUtf8(text_).size());
  if (UISystem* ui = UI()) ui->Events().SetSelected(&Object());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the selection changes, so a nested call stops at the check above and onEndEdit
  // runs once per edit.
  focused_ = false;
  // If another object has been selected meanwhile, that selection must stay.
  if (UISystem* ui = UI(); ui && ui->Events().Selected() == &Object())
    ui->Events().SetSelected(nullptr);
  onEndEdit(text_);
}

void InputField::SetCaretPosition(int position) {
  caret_ = std::clamp(position, 0, static_cast<int>(DecodeUtf8(text_).size()));
}

Rect InputField::CaretRect() const {
  if (!textComponent) return {};
  const TextLayoutResult& layout = textComponent->Layout();
  float h = layout.lineHeight;
  if (layout.glyphs.empty()) {
    Rect r = textComponent->RectT().GetRect();
    return {r.XMin(), r.YMax() - h, 1, h};
  }
  // The caret stands before the glyph with its own index. After the last one it moves to that
  // glyph's far side: with three glyphs and caret 3, x is penX plus advance of glyph 2.
  std::size_t i = static_cast<std::size_t>(caret_);
  const LaidOutGlyph& g = layout.glyphs[std::min(i, layout.glyphs.size() - 1)];
  float x = i < layout.glyphs.size() ? g.penX : g.penX + g.advance;
  return {x, g.box.YMin(), 1, std::max(h, g.box.height)};
}

bool InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable() && !focused_) ActivateInputField();
  return true;
}

bool InputField::Accepts(char32_t c) const {
  // Control characters are refused here, line breaks included; callers let a line break through
  // themselves when multiLine is set.
  if (c < 0x20 || c == 0x7F) return false;
  switch (contentType) {
    case ContentType::IntegerNumber:
      return (c >= U'0' && c <= U'9') ||
             (c == U'-' && caret_ == 0 && text_.find('-') == std::string::npos);
    case ContentType::Email:
      return c != U' ';
    default:
      return true;
  }
}

// Takes a whole run of characters but reports it with a single onValueChanged. In an empty integer
// field "-12-3" becomes "-123", as the second minus no longer comes at caret 0.
void InputField::Insert(const std::u32string& chars) {
  std::u32string text = DecodeUtf8(text_);
  bool changed = false;
  for (char32_t c : chars) {
    if (!(Accepts(c) || (multiLine && c == U'\n'))) continue;
    if (characterLimit > 0 && static_cast<int>(text.size()) >= characterLimit) break;
    text.insert(text.begin() + caret_, c);
    ++caret_;
    text_ = EncodeUtf8(text);  // Accepts() looks at the text so far
    changed = true;
  }
  if (!changed) return;
  Refresh();
  onValueChanged(text_);
}

void InputField::Update() {
  if (!focused_) return;
  UISystem* ui = UI();
  if (!ui) return;
  if (ui->Events().Selected() != &Object() || !IsInteractable()) {
    DeactivateInputField();
    return;
  }
  for (const InputEvent& e : ui->Input().FrameEvents()) {
    // An earlier event or a callback may have ended the edit; the remaining events then no longer
    // belong to this field.
    if (!focused_) break;
    if (e.type == InputEvent::Type::Text) {
      Insert(DecodeUtf8(e.text));
      continue;
    }
    if (e.type != InputEvent::Type::KeyDown) continue;
    // Decoded anew for each key, because the event before it may have changed the text.
    std::u32string text = DecodeUtf8(text_);
    int n = static_cast<int>(text.size());
    switch (e.key) {
      case Key::Backspace:
        if (caret_ > 0) {
          text.erase(text.begin() + caret_ - 1);
          --caret_;
          text_ = EncodeUtf8(text);
          Refresh();
          onValueChanged(text_);
        }
        break;
      case Key::Delete:
        if (caret_ < n) {
          text.erase(text.begin() + caret_);
          text_ = EncodeUtf8(text);
          Refresh();
          onValueChanged(text_);
        }
        break;
      case Key::Left:
        caret_ = std::max(0, caret_ - 1);
        break;
      case Key::Right:
        caret_ = std::min(n, caret_ + 1);
        break;
      case Key::Home:
        caret_ = 0;
        break;
      case Key::End:
        caret_ = n;
        break;
      case Key::Return:
        if (multiLine)
          Insert(U"\n");
        else
          DeactivateInputField();
        break;
      case Key::Escape:
        DeactivateInputField();
        break;
      default:
        break;
    }
  }
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Refresh() {
  if (textComponent) {
    std::string shown = text_;
    // One asterisk per code point, not per byte, keeps the caret index in step with the shown
    // characters.
    if (contentType == ContentType::Password) shown = std::string(DecodeUtf8(text_).size(), '*');
    textComponent->SetText(shown);
  }
  if (placeholder) placeholder->SetEnabled(text_.empty());
}

}  // namespace tintaro
