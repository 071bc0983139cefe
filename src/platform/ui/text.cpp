#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

// Layout.
namespace {
struct Char {
  char32_t c;
  std::size_t byteIndex;
  GlyphMetrics m;
  bool known;
};
struct Line {
  std::size_t begin, end;  // indices into the character list, end exclusive
};

float AlignX(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return 0.5f;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return 1;
    default:
      return 0;
  }
}
float AlignY(TextAnchor a) {  // 0 top, 0.5 middle, 1 bottom
  switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return 0.5f;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return 1;
    default:
      return 0;
  }
}
}  // namespace

TextLayoutResult LayoutText(const std::string& utf8, const TextLayoutSettings& settings) {
  TextLayoutResult result;
  if (!settings.font) return result;
  FontFace* face = settings.font->Face(settings.fontSize);
  GlyphAtlas* atlas = settings.font->Atlas(settings.fontSize);
  if (!face || !atlas) return result;
  result.atlas = atlas;
  result.lineHeight = static_cast<float>(face->LineSkip()) * settings.lineSpacing;

  // Characters with their byte offsets and metrics.
  std::vector<Char> chars;
  {
    std::u32string cps = DecodeUtf8(utf8);
    std::size_t byte = 0;
    for (char32_t c : cps) {
      Char ch{c, byte, {}, false};
      if (c != U'\n') ch.known = face->Metrics(c, ch.m);
      chars.push_back(ch);
      byte += EncodeUtf8(std::u32string(1, c)).size();
    }
  }
  auto kern = [&](std::size_t i) {
    if (i == 0 || !chars[i].known || !chars[i - 1].known || chars[i - 1].c == U'\n') return 0;
    return face->Kerning(chars[i - 1].c, chars[i].c);
  };
  auto advanceOf = [&](std::size_t i) { return chars[i].known ? chars[i].m.advance : 0; };

  // Line breaking: explicit breaks, then word wrap at spaces (a word wider than the line breaks
  // between characters).
  std::vector<Line> lines;
  float maxWidth = settings.rect.width;
  bool wrap = settings.wrap && maxWidth > 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && chars[i].c != U'\n') continue;
    // Paragraph [start, i).
    std::size_t lineStart = start;
    float width = 0;
    std::size_t lastSpace = SIZE_MAX;
    for (std::size_t j = start; j < i; ++j) {
      float w = static_cast<float>(advanceOf(j) + (j > lineStart ? kern(j) : 0));
      if (chars[j].c == U' ') lastSpace = j;
      if (wrap && j > lineStart && chars[j].c != U' ' && width + w > maxWidth + 0.001f) {
        std::size_t breakAt = (lastSpace != SIZE_MAX && lastSpace > lineStart) ? lastSpace + 1 : j;
        lines.push_back({lineStart, breakAt});
        lineStart = breakAt;
        lastSpace = SIZE_MAX;
        width = 0;
        for (std::size_t k = lineStart; k <= j; ++k)
          width += static_cast<float>(advanceOf(k) + (k > lineStart ? kern(k) : 0));
        continue;
      }
      width += w;
    }
    lines.push_back({lineStart, i});
    start = i + 1;
  }

  // Vertical placement.
  float ascent = static_cast<float>(face->Ascent());
  float descent = static_cast<float>(face->Descent());
  const Rect& r = settings.rect;
  std::size_t lineCount = lines.size();
  auto blockHeight = [&](std::size_t n) {
    return n == 0 ? 0.0f : static_cast<float>(n - 1) * result.lineHeight + (ascent - descent);
  };
  if (settings.truncate && r.height > 0) {
    while (lineCount > 0 && blockHeight(lineCount) > r.height + 0.001f)
      --lineCount;
  }
  float block = blockHeight(lineCount);
  float top = r.YMax() - (r.height - block) * AlignY(settings.alignment);
  float ax = AlignX(settings.alignment);

  for (std::size_t li = 0; li < lineCount; ++li) {
    const Line& line = lines[li];
    // Width without trailing spaces.
    float width = 0, visible = 0;
    for (std::size_t j = line.begin; j < line.end; ++j) {
      width += static_cast<float>(advanceOf(j) + (j > line.begin ? kern(j) : 0));
      if (chars[j].c != U' ') visible = width;
    }
    result.lineWidths.push_back(visible);
    result.size.x = std::max(result.size.x, visible);
    float pen = r.XMin() + (r.width - visible) * ax;
    float baseline = top - ascent - static_cast<float>(li) * result.lineHeight;
    for (std::size_t j = line.begin; j < line.end; ++j) {
      if (j > line.begin) pen += static_cast<float>(kern(j));
      const Char& ch = chars[j];
      if (!ch.known) continue;
      const AtlasGlyph* g = atlas->Glyph(ch.c);
      LaidOutGlyph out;
      out.character = ch.c;
      out.byteIndex = ch.byteIndex;
      out.line = static_cast<int>(li);
      out.penX = pen;
      out.advance = static_cast<float>(ch.m.advance);
      out.box = Rect::MinMax(pen + ch.m.minX, baseline + ch.m.minY, pen + ch.m.maxX,
                             baseline + ch.m.maxY);
      if (g) out.uv = g->uv;
      result.glyphs.push_back(out);
      pen += static_cast<float>(ch.m.advance);
    }
  }
  result.size.y = block;
  // Atlas growth while placing later glyphs moves earlier ones' coordinates: read them last.
  for (LaidOutGlyph& g : result.glyphs)
    if (const AtlasGlyph* a = atlas->Glyph(g.character)) g.uv = a->uv;
  return result;
}

// Text.
void Text::Changed() {
  SetVerticesDirty();
  layout::MarkLayoutForRebuild(RectT());
}

void Text::SetText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  Changed();
}
std::shared_ptr<Font> Text::GetFont() const {
  if (font_) return font_;
  if (UISystem* ui = UI()) return ui->DefaultFont();
  return nullptr;
}
void Text::SetFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  Changed();
  SetMaterialDirty();
}
void Text::SetFontSize(int size) {
  if (fontSize_ == size) return;
  fontSize_ = size;
  Changed();
}
void Text::SetAlignment(TextAnchor alignment) {
  alignment_ = alignment;
  SetVerticesDirty();
}
void Text::SetLineSpacing(float spacing) {
  lineSpacing_ = spacing;
  Changed();
}
void Text::SetHorizontalOverflow(HorizontalOverflow overflow) {
  horizontalOverflow_ = overflow;
  Changed();
}
void Text::SetVerticalOverflow(VerticalOverflow overflow) {
  verticalOverflow_ = overflow;
  Changed();
}

std::shared_ptr<Texture> Text::MainTexture() const {
  if (auto font = GetFont())
    if (GlyphAtlas* atlas = font->Atlas(fontSize_)) return atlas->Texture();
  return WhiteTexture();
}

TextLayoutSettings Text::Settings(const Rect& rect) const {
  TextLayoutSettings s;
  s.font = GetFont();
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing_;
  s.alignment = alignment_;
  s.wrap = horizontalOverflow_ == HorizontalOverflow::Wrap;
  s.truncate = verticalOverflow_ == VerticalOverflow::Truncate;
  s.rect = rect;
  return s;
}

bool Text::MeshStale() const {
  return layout_.atlas && layout_.atlas->Generation() != atlasGeneration_;
}

void Text::OnPopulateMesh(Mesh& mesh) {
  layout_ = LayoutText(text_, Settings(RectT().GetRect()));
  atlasGeneration_ = layout_.atlas ? layout_.atlas->Generation() : 0;
  Color32 color = Color32::From(GetColor());
  mesh.vertices.reserve(layout_.glyphs.size() * 6);
  for (const LaidOutGlyph& g : layout_.glyphs) {
    auto vertex = [&](float x, float y, float u, float v) {
      UIVertex vert;
      vert.position = {x, y, 0};
      vert.color = color;
      vert.uv0 = {u, v, 0, 0};
      return vert;
    };
    const Rect& b = g.box;
    UIVertex tl = vertex(b.XMin(), b.YMax(), g.uv.x, g.uv.y);
    UIVertex tr = vertex(b.XMax(), b.YMax(), g.uv.z, g.uv.y);
    UIVertex br = vertex(b.XMax(), b.YMin(), g.uv.z, g.uv.w);
    UIVertex bl = vertex(b.XMin(), b.YMin(), g.uv.x, g.uv.w);
    for (const UIVertex& v : {tl, tr, br, br, bl, tl}) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
      mesh.vertices.push_back(v);
    }
  }
}

float Text::PreferredWidth() const {
  TextLayoutSettings s = Settings({});
  s.wrap = false;
  s.truncate = false;
  return LayoutText(text_, s).size.x;
}

float Text::PreferredHeight() const {
  TextLayoutSettings s = Settings(RectT().GetRect());
  s.truncate = false;
  return LayoutText(text_, s).size.y;
}

// Outline.
void Outline::ModifyMesh(Mesh& mesh) {
  std::vector<UIVertex> original = mesh.TriangleStream();
  std::vector<UIVertex> out;
  out.reserve(original.size() * 5);
  const Vec2 d = effectDistance;
  const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
  Color32 c = Color32::From(effectColor);
  for (const Vec2& o : offsets)
    for (UIVertex v : original) {
      v.position.x += o.x;
      v.position.y += o.y;
      std::uint8_t a = c.a;
      if (useGraphicAlpha) a = static_cast<std::uint8_t>(a * v.color.a / 255);
      v.color = {c.r, c.g, c.b, a};
      out.push_back(v);
    }
  out.insert(out.end(), original.begin(), original.end());
  mesh.SetTriangleStream(out);
}

}  // namespace tintaro
