/*
 * Turns a string into placed glyphs and a mesh, and offers two effects that rework that mesh.
 * MakeGlyphRun does the lookups that depend on string, font and size; LayoutGlyphRun breaks and
 * places the run for a given rectangle, so Text can keep one run for drawing and for measuring.
 * OnPopulateMesh writes six vertices per glyph in a fixed corner order. TextHalo relies on that
 * order and on unchanged texture coordinates to recognise which glyph a quad shows.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>

namespace tintaro {

// Layout.
namespace {
// Bytes of `c` as AppendUtf8 writes it.
std::size_t Utf8Length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return c <= 0x10FFFF ? 4 : 0;
}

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

GlyphRun MakeGlyphRun(const std::string& utf8, const std::shared_ptr<Font>& font, int fontSize) {
  GlyphRun run;
  run.font = font;
  run.fontSize = fontSize;
  if (!font) return run;
  FontFace* face = font->Face(fontSize);
  GlyphAtlas* atlas = font->Atlas(fontSize);
  // A run without a face makes LayoutGlyphRun return an empty result.
  if (!face || !atlas) return run;
  run.face = face;
  run.atlas = atlas;
  const std::u32string cps = DecodeUtf8(utf8);
  run.chars.reserve(cps.size());
  std::size_t byte = 0;
  for (char32_t c : cps) {
    GlyphRun::Char ch;
    ch.c = c;
    ch.byteIndex = byte;
    // A newline stays in the run as a break mark but is never known, so it gets no width and no
    // glyph.
    if (c != U'\n') ch.known = face->Metrics(c, ch.m);
    if (ch.known) {
      const GlyphRun::Char* before = run.chars.empty() ? nullptr : &run.chars.back();
      // Kerning belongs to the pair with the previous character; the layout ignores it where a
      // line starts.
      if (before && before->known) ch.kern = face->Kerning(before->c, c);
      ch.glyph = atlas->Glyph(c);
    }
    run.chars.push_back(ch);
    // Byte positions are rebuilt from encoded lengths: the characters of "aéb" start at bytes 0, 1
    // and 3.
    byte += Utf8Length(c);
  }
  return run;
}

void LayoutGlyphRun(const GlyphRun& run, const TextLayoutSettings& settings,
                    TextLayoutResult& result) {
  // Clearing instead of replacing lets a reused result keep its memory.
  result.glyphs.clear();
  result.lineWidths.clear();
  result.lineRanges.clear();
  result.lineHeight = 0;
  result.size = {};
  result.atlas = nullptr;
  FontFace* face = run.face;
  if (!face) return;
  result.atlas = run.atlas;
  result.lineHeight = static_cast<float>(face->LineSkip()) * settings.lineSpacing;

  const std::vector<GlyphRun::Char>& chars = run.chars;
  // The kerning before character i when it follows `lineStart` on its line.
  auto kern = [&](std::size_t i, std::size_t lineStart) {
    return i > lineStart ? chars[i].kern : 0;
  };
  auto advanceOf = [&](std::size_t i) { return chars[i].known ? chars[i].m.advance : 0; };

  // Line breaking: explicit breaks, then word wrap at spaces (a word wider than the line breaks
  // between characters).
  std::vector<std::pair<std::size_t, std::size_t>>& lines = result.lineRanges;
  float maxWidth = settings.rect.width;
  // A rectangle without width turns wrapping off, as otherwise each character would get its own
  // line.
  bool wrap = settings.wrap && maxWidth > 0;
  std::size_t start = 0;
  // Runs one step past the end so that the last paragraph is closed too. Empty text gives one
  // empty line, and a trailing newline adds one.
  for (std::size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && chars[i].c != U'\n') continue;
    // Paragraph [start, i).
    std::size_t lineStart = start;
    float width = 0;
    std::size_t lastSpace = SIZE_MAX;
    for (std::size_t j = start; j < i; ++j) {
      float w = static_cast<float>(advanceOf(j) + kern(j, lineStart));
      if (chars[j].c == U' ') lastSpace = j;
      // Spaces never cause a break and may hang over the edge. Requiring j > lineStart leaves at
      // least one character on each wrapped line, even if it is too wide.
      if (wrap && j > lineStart && chars[j].c != U' ' && width + w > maxWidth + 0.001f) {
        // With width 7 and characters of width 1, "aaaa bbbb" overflows at index 7 and breaks at
        // 5, after the space. Without a usable space the break falls right before j.
        std::size_t breakAt = (lastSpace != SIZE_MAX && lastSpace > lineStart) ? lastSpace + 1 : j;
        lines.emplace_back(lineStart, breakAt);
        lineStart = breakAt;
        lastSpace = SIZE_MAX;
        width = 0;
        // The characters carried over, up to and including j, are measured again because the first
        // of them no longer has kerning. In the example the new width is 3.
        for (std::size_t k = lineStart; k <= j; ++k)
          width += static_cast<float>(advanceOf(k) + kern(k, lineStart));
        continue;
      }
      width += w;
    }
    lines.emplace_back(lineStart, i);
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
    // Drops whole lines from the end, possibly down to none. `lineRanges` still lists the dropped
    // lines, while `lineWidths` and `glyphs` cover just the ones that are placed.
    while (lineCount > 0 && blockHeight(lineCount) > r.height + 0.001f)
      --lineCount;
  }
  float block = blockHeight(lineCount);
  // The y axis points up. A block taller than the rectangle makes the difference negative, so
  // middle alignment spills over equally at top and bottom.
  float top = r.YMax() - (r.height - block) * AlignY(settings.alignment);
  float ax = AlignX(settings.alignment);

  for (std::size_t li = 0; li < lineCount; ++li) {
    const auto [begin, end] = lines[li];
    // Width without trailing spaces.
    float width = 0, visible = 0;
    for (std::size_t j = begin; j < end; ++j) {
      width += static_cast<float>(advanceOf(j) + kern(j, begin));
      // Trailing spaces do not count, so a wrapped line is centred or right-aligned by its visible
      // text.
      if (chars[j].c != U' ') visible = width;
    }
    result.lineWidths.push_back(visible);
    result.size.x = std::max(result.size.x, visible);
    float pen = r.XMin() + (r.width - visible) * ax;
    float baseline = top - ascent - static_cast<float>(li) * result.lineHeight;
    for (std::size_t j = begin; j < end; ++j) {
      pen += static_cast<float>(kern(j, begin));
      const GlyphRun::Char& ch = chars[j];
      // Characters the face does not know leave no glyph and no gap.
      if (!ch.known) continue;
      LaidOutGlyph out;
      out.character = ch.c;
      out.byteIndex = ch.byteIndex;
      out.line = static_cast<int>(li);
      out.penX = pen;
      out.advance = static_cast<float>(ch.m.advance);
      out.box = Rect::MinMax(pen + ch.m.minX, baseline + ch.m.minY, pen + ch.m.maxX,
                             baseline + ch.m.maxY);
      // The atlas keeps each glyph's entry in place and current as it grows.
      if (ch.glyph) out.uv = ch.glyph->uv;
      result.glyphs.push_back(out);
      pen += static_cast<float>(ch.m.advance);
    }
  }
  result.size.y = block;
}

TextLayoutResult LayoutText(const std::string& utf8, const TextLayoutSettings& settings) {
  TextLayoutResult result;
  LayoutGlyphRun(MakeGlyphRun(utf8, settings.font, settings.fontSize), settings, result);
  return result;
}

// Text.
void Text::Changed() {
  preferredWidthStale_ = true;
  preferredHeightStale_ = true;
  // The mesh and the surrounding layout are refreshed separately: new text can change both the
  // picture and the preferred size.
  SetVerticesDirty();
  layout::MarkLayoutForRebuild(RectT());
}

void Text::SetText(std::string text) {
  if (text_ == text) return;
  text_ = std::move(text);
  runStale_ = true;
  Changed();
}

const GlyphRun& Text::Run() const {
  std::shared_ptr<Font> font = GetFont();
  // Comparing font and size here also catches a changed default font, which no setter announces.
  // The preferred sizes come from the run, so they go stale with it.
  if (runStale_ || run_.font != font || run_.fontSize != fontSize_) {
    run_ = MakeGlyphRun(text_, font, fontSize_);
    runStale_ = false;
    preferredWidthStale_ = true;
    preferredHeightStale_ = true;
  }
  return run_;
}
std::shared_ptr<Font> Text::GetFont() const {
  if (font_) return font_;
  if (UISystem* ui = UI()) return ui->DefaultFont();
  return nullptr;
}
void Text::SetFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  runStale_ = true;
  Changed();
  SetMaterialDirty();
}
void Text::SetFontSize(int size) {
  if (fontSize_ == size) return;
  fontSize_ = size;
  // Needs no stale mark for the run, since Run compares the size itself.
  Changed();
}
void Text::SetAlignment(TextAnchor alignment) {
  alignment_ = alignment;
  // Alignment does not affect the preferred size, so the layout is left alone.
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
  // A new atlas generation means the texture coordinates in the mesh may no longer fit the atlas.
  return layout_.atlas && layout_.atlas->Generation() != atlasGeneration_;
}

void Text::OnPopulateMesh(Mesh& mesh) {
  LayoutGlyphRun(Run(), Settings(RectT().GetRect()), layout_);
  // Read after the layout, because building the run can add glyphs to the atlas; an earlier value
  // would make the new mesh look stale at once.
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
    // The four parts of `uv` are left, top, right and bottom.
    UIVertex tl = vertex(b.XMin(), b.YMax(), g.uv.x, g.uv.y);
    UIVertex tr = vertex(b.XMax(), b.YMax(), g.uv.z, g.uv.y);
    UIVertex br = vertex(b.XMax(), b.YMin(), g.uv.z, g.uv.w);
    UIVertex bl = vertex(b.XMin(), b.YMin(), g.uv.x, g.uv.w);
    // Two triangles with no shared vertices. TextHalo depends on this exact order.
    for (const UIVertex& v : {tl, tr, br, br, bl, tl}) {
      mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
      mesh.vertices.push_back(v);
    }
  }
}

float Text::PreferredWidth() const {
  // Must come before the stale check, as Run may set the flag itself.
  const GlyphRun& run = Run();
  if (preferredWidthStale_) {
    TextLayoutSettings s = Settings({});
    // The width of the widest line with explicit breaks alone. Measuring goes into `measure_`, so
    // `layout_` keeps describing the drawn mesh.
    s.wrap = false;
    s.truncate = false;
    LayoutGlyphRun(run, s, measure_);
    preferredWidth_ = measure_.size.x;
    preferredWidthStale_ = false;
  }
  return preferredWidth_;
}

float Text::PreferredHeight() const {
  const GlyphRun& run = Run();
  const Rect rect = RectT().GetRect();
  // Wrapping makes the height depend on the width, so the cached value holds for one width. The
  // rectangle's height does not matter with truncation off.
  if (preferredHeightStale_ || preferredHeightFor_ != rect.width) {
    TextLayoutSettings s = Settings(rect);
    s.truncate = false;
    LayoutGlyphRun(run, s, measure_);
    preferredHeight_ = measure_.size.y;
    preferredHeightFor_ = rect.width;
    preferredHeightStale_ = false;
  }
  return preferredHeight_;
}

// Outline.
void Outline::ModifyMesh(Mesh& mesh) {
  std::vector<UIVertex> original = mesh.TriangleStream();
  std::vector<UIVertex> out;
  out.reserve(original.size() * 5);
  const Vec2 d = effectDistance;
  // Four diagonal copies, drawn before the original so that they lie behind it. Each quad of 6
  // vertices becomes 30.
  const Vec2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
  Color32 c = Color32::From(effectColor);
  for (const Vec2& o : offsets)
    for (UIVertex v : original) {
      v.position.x += o.x;
      v.position.y += o.y;
      std::uint8_t a = c.a;
      // Fades the outline with the graphic: an effect alpha of 200 on a vertex alpha of 128 gives
      // 100. The product is computed as int, so it does not overflow a byte.
      if (useGraphicAlpha) a = static_cast<std::uint8_t>(a * v.color.a / 255);
      v.color = {c.r, c.g, c.b, a};
      out.push_back(v);
    }
  out.insert(out.end(), original.begin(), original.end());
  mesh.SetTriangleStream(out);
}

// TextHalo.
void TextHalo::ModifyMesh(Mesh& mesh) {
  const Text* text = Object().GetComponent<Text>();
  GlyphAtlas* atlas = text ? text->Layout().atlas : nullptr;
  // Anything but unshared groups of six vertices cannot be read as glyph quads, so such a mesh
  // stays as it is.
  if (!atlas || mesh.vertices.size() % 6 != 0 || mesh.indices.size() != mesh.vertices.size())
    return;
  // The glyphs a quad can be a copy of, by the top-left corner of their texture coordinates.
  struct Source {
    float u, v;
    char32_t c;
    float width, height;  // ink box, pixels of the face
  };
  std::vector<Source> sources;
  for (const LaidOutGlyph& g : text->Layout().glyphs) {
    const AtlasGlyph* glyph = atlas->Glyph(g.character);
    if (!glyph) continue;
    const GlyphMetrics& m = glyph->metrics;
    // Glyphs without ink, such as a space, have nothing to rim, and their zero size would end up
    // as a divisor below.
    if (m.maxX <= m.minX || m.maxY <= m.minY) continue;
    bool known = false;
    for (const Source& s : sources)
      known = known || s.c == g.character;
    if (!known)
      sources.push_back({glyph->uv.x, glyph->uv.y, g.character, static_cast<float>(m.maxX - m.minX),
                         static_cast<float>(m.maxY - m.minY)});
  }
  const Color32 rim = Color32::From(effectColor);
  const std::size_t quads = mesh.vertices.size() / 6;
  // An entry left null means that the quad keeps its plain glyph.
  rimmed_.assign(quads, nullptr);
  // Points into `sources`, which must not grow from here on.
  std::vector<const Source*> of(quads, nullptr);
  // First every rimmed glyph the mesh needs (baking one may grow the atlas and move the others),
  // then the quads from their final places.
  for (std::size_t q = 0; q < quads; ++q) {
    const UIVertex* v = &mesh.vertices[q * 6];
    const Source* source = nullptr;
    // Exact comparison works as long as the mesh carries the atlas values unchanged. `sources`
    // holds copies, so matching goes on working if baking moves the atlas entries.
    for (const Source& s : sources)
      if (s.u == v[0].uv0.x && s.v == v[0].uv0.y) source = &s;
    if (!source) continue;
    // Local units per face pixel: a quad 40 wide for 20 pixels of ink gives 2.
    const float sx = (v[1].position.x - v[0].position.x) / source->width;
    const float sy = (v[0].position.y - v[2].position.y) / source->height;
    // Written this way, the test also rejects a scale that is not a number.
    if (!(sx > 0) || !(sy > 0)) continue;
    const Color32 ink{v[0].color.r, v[0].color.g, v[0].color.b, 255};
    // Converts the rim from local units to pixels by the mean scale: a distance of 4 at scales 2
    // and 2 gives 2 pixels. The ink is baked opaque, since transparency comes from the vertices.
    rimmed_[q] = atlas->Rimmed(source->c, ink, rim, effectDistance * 2 / (sx + sy));
    of[q] = source;
  }
  for (std::size_t q = 0; q < quads; ++q) {
    const RimmedGlyph* glyph = rimmed_[q];
    if (!glyph) continue;
    UIVertex* v = &mesh.vertices[q * 6];
    const float sx = (v[1].position.x - v[0].position.x) / of[q]->width;
    const float sy = (v[0].position.y - v[2].position.y) / of[q]->height;
    // `grow` holds the extra pixels at left, top, right and bottom. Scaling them keeps the ink at
    // its old place and size while the quad widens around it.
    const float left = v[0].position.x - glyph->grow.x * sx;
    const float right = v[1].position.x + glyph->grow.z * sx;
    const float top = v[0].position.y + glyph->grow.y * sy;
    const float bottom = v[2].position.y - glyph->grow.w * sy;
    const Vec4& uv = glyph->uv;
    // The glyph stream's corner order: top-left, top-right, bottom-right twice, bottom-left,
    // top-left.
    const float xs[6] = {left, right, right, right, left, left};
    const float ys[6] = {top, top, bottom, bottom, bottom, top};
    const float us[6] = {uv.x, uv.z, uv.z, uv.z, uv.x, uv.x};
    const float vs[6] = {uv.y, uv.y, uv.w, uv.w, uv.w, uv.y};
    for (int i = 0; i < 6; ++i) {
      v[i].position.x = xs[i];
      v[i].position.y = ys[i];
      v[i].uv0.x = us[i];
      v[i].uv0.y = vs[i];
      // Ink and rim colours are already in the texture, so white leaves them untinted; the vertex
      // alpha is kept for fading.
      v[i].color = {255, 255, 255, v[i].color.a};
    }
  }
}

}  // namespace tintaro
