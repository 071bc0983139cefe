/*
 * Checks TrueType text from the font file up to the drawn mesh, using the DejaVu Sans installed on
 * the machine. A font gives a face for each size, with metrics and kerning; the layout places
 * glyphs from these and points each at its box in a glyph atlas. The expected pixel numbers hold
 * for this font at size 300 only. The last test runs whole scene steps to see a text follow its
 * atlas when that changes.
 */
#include <gtest/gtest.h>

#include "platform/ttf/ttf_font.h"
#include "platform/utf8.h"
#include "ui_scene_fixture.h"

namespace tintaro {
namespace {

// The font is opened on the first call and shared by the tests after it. A failed open is kept
// too, as null, so each test asserts on the result before using it.
std::shared_ptr<Font> DejaVu() {
  static std::shared_ptr<Font> font = ttf::OpenSystemFont("DejaVu Sans");
  return font;
}

TEST(TtfFont, FindsASystemFontFile) {
  std::string path = ttf::FindFontFile("DejaVu Sans");
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("DejaVuSans"), std::string::npos) << path;
  ASSERT_NE(DejaVu(), nullptr);
}

TEST(TtfFont, MissingOrDamagedFileIsRefusedWithAnError) {
  testing::LogCapture log;
  EXPECT_EQ(ttf::OpenFontFile("/nonexistent/font.ttf"), nullptr);
  testing::TempFolder folder;
  std::string bad = (folder.Path() / "bad.ttf").string();
  FILE* f = std::fopen(bad.c_str(), "wb");
  std::fputs("not a font at all", f);
  std::fclose(f);
  EXPECT_EQ(ttf::OpenFontFile(bad), nullptr);
  // One error for each refused file: the missing one and the one with bad contents.
  EXPECT_EQ(log.Texts(LogLevel::Error).size(), 2u);
}

TEST(TtfFont, MetricsAndKerningOfDejaVuAtSize300) {
  ASSERT_NE(DejaVu(), nullptr);
  FontFace* face = DejaVu()->Face(300);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Ascent(), 279);
  EXPECT_EQ(face->Descent(), -70);
  // All ten digits share the advance 191 and have no kerning before a zero; the layout test below
  // builds its pen positions on that advance.
  for (char32_t d = U'0'; d <= U'9'; ++d) {
    GlyphMetrics m;
    ASSERT_TRUE(face->Metrics(d, m));
    EXPECT_EQ(m.advance, 191) << static_cast<char>(d);
    EXPECT_GT(m.maxX, m.minX);
    EXPECT_GT(m.maxY, 150);
    EXPECT_EQ(face->Kerning(d, U'0'), 0);
  }
  // Negative kerning moves the second glyph closer to the first.
  EXPECT_LT(face->Kerning(U'A', U'V'), 0);
  EXPECT_LT(face->Kerning(U'T', U'o'), 0);
}

TEST(TtfFont, DigitsAtSize300LayOutOnOneLineWithInkFromTheAtlas) {
  ASSERT_NE(DejaVu(), nullptr);
  TextLayoutSettings s;
  s.font = DejaVu();
  s.fontSize = 300;
  s.wrap = false;
  s.truncate = false;
  s.rect = {0, 0, 100, 100};  // overflow both ways: the ten digits stay on one line
  TextLayoutResult r = LayoutText("0123456789", s);
  ASSERT_EQ(r.glyphs.size(), 10u);
  FontFace* face = DejaVu()->Face(300);
  const PixelTexture& atlas = *r.atlas->Texture();
  for (int d = 0; d < 10; ++d) {
    const LaidOutGlyph& g = r.glyphs[static_cast<std::size_t>(d)];
    EXPECT_EQ(g.line, 0);
    // With equal advances and no kerning the pen moves 191 per digit, so digit 3 starts at 573.
    EXPECT_FLOAT_EQ(g.penX, 191.0f * d);
    GlyphMetrics m;
    face->Metrics(static_cast<char32_t>(U'0' + d), m);
    EXPECT_FLOAT_EQ(g.box.width, static_cast<float>(m.maxX - m.minX));
    EXPECT_FLOAT_EQ(g.box.height, static_cast<float>(m.maxY - m.minY));
    // Y grows upwards: the baseline lies one ascent below the top of the rect, at 100 - 279 =
    // -179, and minY leads from there to the lower edge of the glyph.
    EXPECT_FLOAT_EQ(g.box.YMin(), 100 - 279 + static_cast<float>(m.minY));
    // The atlas box holds ink: count covered texels.
    int x0 = static_cast<int>(std::lround(g.uv.x * atlas.Width()));
    // The uv holds two corners as fractions of the atlas, x and y for the low one, z and w for the
    // high one. Rounding matters, since a product such as 63.9999 would be cut to 63 by a plain
    // cast.
    int y0 = static_cast<int>(std::lround(g.uv.y * atlas.Height()));
    int x1 = static_cast<int>(std::lround(g.uv.z * atlas.Width()));
    int y1 = static_cast<int>(std::lround(g.uv.w * atlas.Height()));
    // The atlas box has exactly the size of the glyph's metrics, so one texel falls on one layout
    // unit and no padding is included.
    EXPECT_EQ(x1 - x0, m.maxX - m.minX);
    EXPECT_EQ(y1 - y0, m.maxY - m.minY);
    int covered = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        covered += atlas.GetPixel(x, y).a > 128;
    // More than a fifth of the box must be over half opaque, which a blank or misplaced box would
    // miss. A box of 150 x 200 would need over 6000 such texels.
    EXPECT_GT(covered, (x1 - x0) * (y1 - y0) / 5) << d;
  }
  // The size is that of the text, 10 x 191, and is not clamped to the rect's width of 100.
  EXPECT_FLOAT_EQ(r.size.x, 1910);  // the advances of the ten digits
}

TEST(TtfFont, TextComponentUsesKerningFromTheFont) {
  ASSERT_NE(DejaVu(), nullptr);
  TextLayoutSettings s;
  s.font = DejaVu();
  s.fontSize = 300;
  s.wrap = false;
  TextLayoutResult av = LayoutText("AV", s);
  ASSERT_EQ(av.glyphs.size(), 2u);
  GlyphMetrics a;
  DejaVu()->Face(300)->Metrics(U'A', a);
  EXPECT_FLOAT_EQ(av.glyphs[1].penX,
                  static_cast<float>(a.advance + DejaVu()->Face(300)->Kerning(U'A', U'V')));
  EXPECT_EQ(LayoutText("é\xff", s).glyphs.size(), 1u);  // the stray byte is skipped
}

class TtfTextTest : public testing::UISceneTest {};

// A mesh stores atlas places as fractions, so they go stale when the atlas changes size, even
// though the text itself stays the same.
TEST_F(TtfTextTest, ATextBuiltBeforeItsAtlasGrewIsRebuiltWithTheNewGlyphPlaces) {
  ASSERT_NE(DejaVu(), nullptr);
  auto addText = [&](const std::string& name, const std::string& content) -> Text& {
    Text& text = Rect(name, nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4000, 400})
                     .Object()
                     .AddComponent<Text>();
    text.SetFont(DejaVu());
    text.SetFontSize(60);
    text.SetText(content);
    return text;
  };
  Text& title = addText("title", "T");
  Step();
  GlyphAtlas* atlas = DejaVu()->Atlas(60);
  ASSERT_NE(atlas, nullptr);
  // Remembered so that the test can tell later whether the atlas has really changed.
  const std::uint64_t generation = atlas->Generation();
  // Another text of the same size brings enough new glyphs to grow the atlas.
  std::u32string many;
  for (char32_t c = 0x21; c < 0x17F; ++c)
    if (c < 0x7F || c >= 0xA1) many += c;
  // The string holds 316 characters: 94 from 0x21 to 0x7E and 222 from 0xA1 to 0x17E. The gap
  // leaves out the control characters and the no-break space.
  addText("many", EncodeUtf8(many));
  Step();
  // Without this the checks below would prove nothing, because in an unchanged atlas the old
  // places would still be right.
  ASSERT_NE(atlas->Generation(), generation);
  // Nothing has touched the title since its first step, so a right mesh here can only come from
  // the text following its atlas.
  const Mesh& mesh = title.GetMesh();
  ASSERT_FALSE(mesh.vertices.empty());
  const Vec4 uv = atlas->Glyph(U'T')->uv;
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv0.x, uv.x);
  EXPECT_FLOAT_EQ(mesh.vertices[0].uv0.y, uv.y);
}

}  // namespace
}  // namespace tintaro
