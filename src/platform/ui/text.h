// Text: a graphic that lays out a string from glyph metrics and kerning (our own layout, not the
// font backend's) and draws one quad per character from the font's glyph atlas; and the outline
// effect. Main thread only.
//
// Glyph stream: the mesh is a triangle list of six vertices per laid-out character, in character
// order, each quad in the order top-left, top-right, bottom-right, bottom-right, bottom-left,
// top-left, over the glyph's ink box. Characters without ink (spaces) get an empty quad at the pen
// position; line breaks and characters cut off by truncation get none.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/core.h"
#include "platform/ui/layout.h"
#include "platform/utf8.h"

namespace tintaro {

// One laid-out character.
struct LaidOutGlyph {
  char32_t character = 0;
  std::size_t byteIndex = 0;  // in the UTF-8 string
  int line = 0;
  Rect box;           // ink box in local space
  float penX = 0;     // pen position before the character, local space
  float advance = 0;  // after scaling
  Vec4 uv;            // atlas coordinates: x, y top-left; z, w bottom-right
};

struct TextLayoutSettings {
  std::shared_ptr<Font> font;
  int fontSize = 14;
  float lineSpacing = 1;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;       // horizontal overflow: false lets lines run past the width
  bool truncate = false;  // vertical overflow: true drops lines that do not fit the height
  Rect rect;              // the area to lay out in, local space
};

struct TextLayoutResult {
  std::vector<LaidOutGlyph> glyphs;
  std::vector<float> lineWidths;
  float lineHeight = 0;  // distance between baselines
  Vec2 size;             // width of the widest line, height of all lines
  GlyphAtlas* atlas = nullptr;
  // Character index ranges [begin, end) of every line before truncation (the layout's own
  // scratch, kept so that a layout done again reuses its memory).
  std::vector<std::pair<std::size_t, std::size_t>> lineRanges;
};

// What laying out a string needs that does not depend on the area: its characters with their
// metrics, the kerning with the character before and where each glyph sits in the atlas. Made
// once per string, font and size; the atlas entries stay current when the atlas grows.
struct GlyphRun {
  struct Char {
    char32_t c = 0;
    std::size_t byteIndex = 0;  // in the UTF-8 string
    GlyphMetrics m;
    bool known = false;                 // the face has the glyph (never for a line break)
    int kern = 0;                       // added before this character when it follows another
    const AtlasGlyph* glyph = nullptr;  // null when the atlas could not take it
  };
  std::shared_ptr<Font> font;  // keeps the face and atlas below alive
  int fontSize = 0;
  FontFace* face = nullptr;
  GlyphAtlas* atlas = nullptr;
  std::vector<Char> chars;
};

// Decodes UTF-8 (invalid bytes are skipped) and looks up every character. Without a font or face
// the run has no face and lays out to nothing.
GlyphRun MakeGlyphRun(const std::string& utf8, const std::shared_ptr<Font>& font, int fontSize);
// Lays out a run into `result`, reusing its memory. `settings.font` and `fontSize` are not read.
void LayoutGlyphRun(const GlyphRun& run, const TextLayoutSettings& settings,
                    TextLayoutResult& result);
// Both in one; without a font the result is empty.
TextLayoutResult LayoutText(const std::string& utf8, const TextLayoutSettings& settings);
class Text : public Graphic, public ILayoutElement {
 public:
  enum class HorizontalOverflow { Wrap, Overflow };
  enum class VerticalOverflow { Truncate, Overflow };

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);
  // The font; the UI system's default font when none was set.
  std::shared_ptr<Font> GetFont() const;
  void SetFont(std::shared_ptr<Font> font);
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment);
  float LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);
  HorizontalOverflow GetHorizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(HorizontalOverflow overflow);
  VerticalOverflow GetVerticalOverflow() const { return verticalOverflow_; }
  void SetVerticalOverflow(VerticalOverflow overflow);

  std::shared_ptr<Texture> MainTexture() const override;
  // The layout of the last mesh rebuild.
  const TextLayoutResult& Layout() const { return layout_; }

  // Layout element: the size of the unwrapped text; the height for the current width.
  float PreferredWidth() const override;
  float PreferredHeight() const override;

 protected:
  void OnPopulateMesh(Mesh& mesh) override;
  bool MeshStale() const override;
  TextLayoutSettings Settings(const Rect& rect) const;

 private:
  void Changed();
  // The run of the current string, font and size, made again only when one of them changed.
  const GlyphRun& Run() const;
  std::string text_;
  std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  float lineSpacing_ = 1;
  HorizontalOverflow horizontalOverflow_ = HorizontalOverflow::Wrap;
  VerticalOverflow verticalOverflow_ = VerticalOverflow::Truncate;
  TextLayoutResult layout_;
  std::uint64_t atlasGeneration_ = 0;
  mutable GlyphRun run_;
  mutable bool runStale_ = true;
  // The preferred sizes last worked out, and for what: they are asked for on every layout pass.
  mutable float preferredWidth_ = 0;
  mutable bool preferredWidthStale_ = true;
  mutable float preferredHeight_ = 0;
  mutable float preferredHeightFor_ = 0;  // the width it was laid out at
  mutable bool preferredHeightStale_ = true;
  mutable TextLayoutResult measure_;  // scratch of the preferred-size layouts
};

// Draws the graphic's mesh again behind it, shifted to the four diagonal corners, in one colour.
class Outline : public MeshEffect {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vec2 effectDistance{1, -1};
  bool useGraphicAlpha = true;
  void ModifyMesh(Mesh& mesh) override;
  void SetDirty() { MarkGraphicDirty(); }
};

// Draws every glyph of the Text on its object over a rim of `effectColor` that reaches
// `effectDistance` local units beyond the ink: a light rim keeps dark text readable on any ground.
// Each glyph stays one quad (grown by the rim), textured from the atlas's rimmed copy of the
// glyph, which carries the ink colour too, so vertices keep only their alpha. Made for glyph
// quads of the Text's own atlas at any size (copies placed elsewhere, as the colour numbers do);
// other quads are left as they are.
class TextHalo : public MeshEffect {
 public:
  Color effectColor{1, 1, 1, 1};
  float effectDistance = 1;
  void ModifyMesh(Mesh& mesh) override;
  void SetDirty() { MarkGraphicDirty(); }

 private:
  // Scratch of the last rebuild, kept for its memory.
  std::vector<const RimmedGlyph*> rimmed_;
};

}  // namespace tintaro
