/*
 * Draws the app's icons and shapes in code from signed distance functions, turns them into sprites
 * bundled with two fonts in a Look, and builds scene objects from that bundle. Look::Make runs
 * first: it rasterises pixel buffers, partly on worker threads, and makes the sprites from them on
 * the calling thread. The builders then layer on one another: AddRect supplies the RectTransform,
 * AddStretched, AddBand and AddAt place it, and buttons, cards, counters and popup cards combine
 * those with images and texts. Three components keep the built objects matched to their
 * surroundings in LateUpdate, writing only when a result changes.
 */
#include "ui_kit.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

#include "app_settings.h"
#include "foundation/button_sound.h"
#include "foundation/popup.h"
#include "foundation/ui_animation.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ttf/ttf_font.h"

namespace tintaro::app {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kIconSize = 128;

struct P {
  float x, y;
};

float Length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

// Signed distances in pixels (negative inside); shapes combine with min (union) and max(a, -b)
// (cut-out), and the coverage of a pixel is its distance clamped around the edge.
float Circle(P p, P c, float r) {
  return Length(p.x - c.x, p.y - c.y) - r;
}

// Projects p onto the line through a and b and clamps the result to the segment, which gives the
// stroke round caps. The endpoints must differ, because the projection divides by the squared
// length.
float Segment(P p, P a, P b, float halfWidth) {
  const float bx = b.x - a.x, by = b.y - a.y;
  const float t = std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / (bx * bx + by * by), 0.f, 1.f);
  return Length(p.x - a.x - bx * t, p.y - a.y - by * t) - halfWidth;
}

// halfW and halfH are outer extents that already include the corner radius, so a larger radius
// rounds the corners without growing the box. With both halves and the radius at 0.5 the box
// becomes a circle.
float Box(P p, P c, float halfW, float halfH, float radius) {
  const float qx = std::abs(p.x - c.x) - halfW + radius;
  const float qy = std::abs(p.y - c.y) - halfH + radius;
  return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
}

// Taking the absolute value measures from the circle's outline instead of its disc, so the band
// extends halfWidth to both sides: r 0.30 with 0.06 covers radii 0.24 to 0.36.
float Ring(P p, P c, float r, float halfWidth) {
  return std::abs(Circle(p, c, r)) - halfWidth;
}

float Cut(float a, float b) {
  return std::max(a, -b);
}

// The icon's shape on a 0..1 square (y down), as a distance in units of the square.
float IconDistance(Icon icon, P p, float px) {
  const float w = 0.085f;  // stroke half width
  switch (icon) {
    case Icon::Coin:
    case Icon::Done:
      return Circle(p, {0.5f, 0.5f}, 0.44f);
    case Icon::Hint: {
      float bulb = Circle(p, {0.5f, 0.40f}, 0.27f);
      float neck = Box(p, {0.5f, 0.70f}, 0.13f, 0.08f, 0.03f);
      float base = Box(p, {0.5f, 0.86f}, 0.10f, 0.045f, 0.04f);
      // The gap cut next is widened by px, one output pixel, on each side, so it stays visible
      // when the icon is drawn small. Without px it runs from 0.783 to 0.807, between the neck's
      // end at 0.78 and the base's start at 0.815.
      float shape = std::min({bulb, neck, base});
      // A gap between neck and base and a glint in the bulb.
      shape = Cut(shape, Box(p, {0.5f, 0.795f}, 0.2f, 0.012f + px, 0));
      return Cut(shape, Segment(p, {0.38f, 0.34f}, {0.44f, 0.26f}, 0.035f));
    }
    case Icon::Back:
      return std::min(Segment(p, {0.62f, 0.18f}, {0.32f, 0.5f}, w),
                      Segment(p, {0.32f, 0.5f}, {0.62f, 0.82f}, w));
    case Icon::Close:
      return std::min(Segment(p, {0.24f, 0.24f}, {0.76f, 0.76f}, w),
                      Segment(p, {0.76f, 0.24f}, {0.24f, 0.76f}, w));
    case Icon::Settings: {
      const float dx = p.x - 0.5f, dy = p.y - 0.5f;
      const float angle = std::atan2(dy, dx);
      // Eight rounded teeth around a ring.
      const float teeth = 0.5f + 0.5f * std::cos(angle * 8);
      // The outer radius varies with the angle between 0.33 and 0.42. Scaling and clamping the
      // cosine flattens the tips and the valleys, so the teeth read as teeth and not as a wave.
      const float outer =
          Length(dx, dy) - (0.33f + 0.09f * std::clamp(teeth * 1.6f - 0.3f, 0.f, 1.f));
      return Cut(outer, Circle(p, {0.5f, 0.5f}, 0.14f));
    }
    case Icon::Share: {
      P a{0.72f, 0.22f}, b{0.28f, 0.5f}, c{0.72f, 0.78f};
      return std::min({Circle(p, a, 0.12f), Circle(p, b, 0.12f), Circle(p, c, 0.12f),
                       Segment(p, a, b, 0.045f), Segment(p, b, c, 0.045f)});
    }
    case Icon::Save: {
      float stem = Segment(p, {0.5f, 0.14f}, {0.5f, 0.60f}, w);
      float head = std::min(Segment(p, {0.28f, 0.42f}, {0.5f, 0.64f}, w),
                            Segment(p, {0.72f, 0.42f}, {0.5f, 0.64f}, w));
      float tray = std::min({Segment(p, {0.16f, 0.66f}, {0.16f, 0.84f}, w),
                             Segment(p, {0.16f, 0.84f}, {0.84f, 0.84f}, w),
                             Segment(p, {0.84f, 0.84f}, {0.84f, 0.66f}, w)});
      return std::min({stem, head, tray});
    }
    case Icon::Lock: {
      float body = Box(p, {0.5f, 0.66f}, 0.32f, 0.24f, 0.07f);
      float shackle = Ring(p, {0.5f, 0.40f}, 0.19f, 0.065f);
      // Keeps only the part of the ring above y 0.45. The body starts at 0.42, so the two overlap
      // and no seam shows between them.
      shackle = std::max(shackle, p.y - 0.45f);
      float keyhole =
          std::min(Circle(p, {0.5f, 0.62f}, 0.065f), Box(p, {0.5f, 0.71f}, 0.028f, 0.08f, 0.02f));
      return Cut(std::min(body, shackle), keyhole);
    }
    case Icon::Library: {
      float d = 1e9f;
      for (int i = 0; i < 4; ++i) {
        // i % 2 picks the column and i / 2 the row, giving centres at 0.29 and 0.71. Tiles with a
        // half width of 0.17 then leave a gap of 0.08.
        P c{0.29f + 0.42f * static_cast<float>(i % 2), 0.29f + 0.42f * static_cast<float>(i / 2)};
        d = std::min(d, Box(p, c, 0.17f, 0.17f, 0.06f));
      }
      return d;
    }
    case Icon::NoSignal: {
      // The arcs of a signal fan over its dot, struck through.
      const P base{0.5f, 0.80f};
      // vy is flipped to point up, so cone is negative within 45 degrees of straight up from the
      // dot. The factor 0.7071 makes it a true distance to the cone's sides, which keeps the cut
      // ends of the arcs evenly smoothed.
      const float vx = p.x - base.x, vy = base.y - p.y;
      const float cone = (std::abs(vx) - vy) * 0.7071f;
      float arcs = std::min(Ring(p, base, 0.30f, 0.06f), Ring(p, base, 0.54f, 0.06f));
      arcs = std::min(std::max(arcs, cone), Circle(p, base, 0.08f));
      const float slash = Segment(p, {0.18f, 0.18f}, {0.82f, 0.82f}, 0.06f);
      // The arcs are cut with a wider stroke than the slash itself, 0.13 against 0.06, which
      // leaves a clear band of 0.07 on both sides of the slash.
      return std::min(Cut(arcs, Segment(p, {0.18f, 0.18f}, {0.82f, 0.82f}, 0.13f)), slash);
    }
    case Icon::Trophy: {
      // A cup with two handles on a stem and a base.
      const float bowl = std::max(Circle(p, {0.5f, 0.28f}, 0.26f), 0.28f - p.y);
      const float rim = Box(p, {0.5f, 0.22f}, 0.26f, 0.07f, 0.02f);
      // Each handle keeps only the outward half of its ring; the inner half would show as an arc
      // across the cup.
      const float left = std::max(Ring(p, {0.25f, 0.34f}, 0.12f, 0.04f), p.x - 0.25f);
      const float right = std::max(Ring(p, {0.75f, 0.34f}, 0.12f, 0.04f), 0.75f - p.x);
      const float stem = Box(p, {0.5f, 0.64f}, 0.05f, 0.10f, 0.01f);
      const float base = Box(p, {0.5f, 0.82f}, 0.20f, 0.06f, 0.03f);
      return std::min({bowl, rim, left, right, stem, base});
    }
    case Icon::BrokenPicture: {
      // A framed picture (a hill and the sun) split by a zigzag crack.
      const float frame = Cut(Box(p, {0.5f, 0.5f}, 0.40f, 0.34f, 0.06f),
                              Box(p, {0.5f, 0.5f}, 0.40f - w, 0.34f - w, 0.02f));
      const float hill = std::min(Segment(p, {0.20f, 0.72f}, {0.42f, 0.46f}, 0.05f),
                                  Segment(p, {0.42f, 0.46f}, {0.62f, 0.68f}, 0.05f));
      const float picture = std::min({frame, hill, Circle(p, {0.66f, 0.36f}, 0.07f)});
      const P crack[] = {{0.56f, 0.08f}, {0.46f, 0.34f}, {0.58f, 0.52f}, {0.47f, 0.92f}};
      // Starts far larger than any distance on the square, so the first crack piece always
      // replaces it. The three pieces join the four points, and their union is cut from the whole
      // picture, frame included.
      float gap = 1e9f;
      for (int i = 0; i < 3; ++i)
        gap = std::min(gap, Segment(p, crack[i], crack[i + 1], 0.035f));
      return Cut(picture, gap);
    }
    case Icon::MyWorks: {
      // A brush over a drop of paint.
      float handle = Segment(p, {0.80f, 0.16f}, {0.52f, 0.48f}, 0.06f);
      float tip = Circle(p, {0.44f, 0.58f}, 0.12f);
      float drop = Circle(p, {0.30f, 0.78f}, 0.10f);
      return std::min({handle, tip, drop});
    }
  }
  // A distance of one whole square lies well outside any shape, so an icon value without a case
  // draws as fully transparent.
  return 1;
}

// Spreads the edge over one pixel: a pixel centre exactly on the edge gets 0.5, half a pixel
// inside gets 1 and half a pixel outside gets 0.
float Coverage(float distancePixels) {
  return std::clamp(0.5f - distancePixels, 0.f, 1.f);
}

// Samples the shape at pixel centres, hence the added 0.5, and divides the distance by px to turn
// units of the square into pixels for Coverage. The colour stays white even where alpha is 0, so
// filtering between texels brings in no dark fringe.
PixelBuffer DrawShape(int size, const std::function<float(P, float)>& distance) {
  PixelBuffer pixels(size, size);
  const float px = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      P p{(static_cast<float>(x) + 0.5f) * px, (static_cast<float>(y) + 0.5f) * px};
      const float alpha = Coverage(distance(p, px) / px);
      pixels.Set(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(alpha * 255))});
    }
  return pixels;
}

// The border is in pixels of the drawn buffer and applies to all four sides. A border above zero
// also makes AddImage draw the sprite sliced.
std::shared_ptr<Sprite> SpriteOf(const PixelBuffer& pixels, const std::string& name,
                                 float border = 0) {
  std::shared_ptr<Sprite> sprite = Sprite::Whole(MakeTexture(pixels), name);
  sprite->border = {border, border, border, border};
  return sprite;
}

// Composites colour over the existing pixel with straight alpha, so the mixed channels are divided
// by the resulting alpha. An opaque colour at coverage 0.5 over an empty pixel keeps its channels
// and gets alpha 128. The check for outA avoids dividing by zero where both layers are empty.
void Blend(PixelBuffer& pixels, int x, int y, Rgba8 colour, float alpha) {
  Rgba8 under = pixels.At(x, y);
  const float a = alpha * colour.a / 255.f;
  const float outA = a + (under.a / 255.f) * (1 - a);
  auto mix = [&](std::uint8_t top, std::uint8_t bottom) {
    if (outA <= 0) return std::uint8_t{0};
    float v = (top * a + bottom * (under.a / 255.f) * (1 - a)) / outA;
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 255.f)));
  };
  pixels.Set(x, y,
             {mix(colour.r, under.r), mix(colour.g, under.g), mix(colour.b, under.b),
              static_cast<std::uint8_t>(std::lround(outA * 255))});
}

// The coin and the done badge carry their own colours: a filled disc with a mark on it.
PixelBuffer DrawBadge(Icon icon, int size) {
  PixelBuffer pixels(size, size);
  const float px = 1.0f / static_cast<float>(size);
  const bool coin = icon == Icon::Coin;
  const Rgba8 disc = coin ? Rgba8{250, 189, 46, 255} : Rgba8{64, 190, 120, 255};
  const Rgba8 mark = coin ? Rgba8{214, 142, 18, 255} : Rgba8{255, 255, 255, 255};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      P p{(static_cast<float>(x) + 0.5f) * px, (static_cast<float>(y) + 0.5f) * px};
      // The disc has to go down before the mark, since Blend lays each colour over what is already
      // there.
      Blend(pixels, x, y, disc, Coverage(Circle(p, {0.5f, 0.5f}, 0.44f) / px));
      float d = coin ? std::min(Ring(p, {0.5f, 0.5f}, 0.31f, 0.035f),
                                Box(p, {0.5f, 0.5f}, 0.05f, 0.17f, 0.04f))
                     : std::min(Segment(p, {0.29f, 0.52f}, {0.44f, 0.67f}, 0.06f),
                                Segment(p, {0.44f, 0.67f}, {0.72f, 0.36f}, 0.06f));
      Blend(pixels, x, y, mark, Coverage(d / px));
    }
  return pixels;
}

}  // namespace

// Works only on its own pixel buffer and touches no shared state, which lets Look::Make call it
// from a worker thread and its own thread at once.
PixelBuffer DrawIcon(Icon icon, int size) {
  if (icon == Icon::Coin || icon == Icon::Done) return DrawBadge(icon, size);
  return DrawShape(size, [icon](P p, float px) { return IconDistance(icon, p, px); });
}

// The enum value is the array index, so Make has to fill the slots in enum order. kIconCount is
// derived from BrokenPicture; a value added after it would index past the array unless the count
// is changed too.
std::shared_ptr<Sprite> Look::Icon(app::Icon icon) const {
  return icons[static_cast<int>(icon)];
}

std::shared_ptr<const Look> Look::Make(std::shared_ptr<Font> regular) {
  auto look = std::make_shared<Look>();
  // Finding a font loads fontconfig's configuration (a few ms) and the icons take 10-20 ms to
  // draw: the fonts are looked up and the later half of the icons drawn on other threads while
  // this one draws the rest.
  constexpr int kIconsHere = kIconCount / 2;
  std::future<std::string> boldFile =
      std::async(std::launch::async, [] { return ttf::FindFontFile("DejaVu Sans:bold"); });
  // Stays without a result when the caller supplied a font. Calling get() on it is then not
  // allowed, so it is read below only in the branch where regular is null.
  std::future<std::string> regularFile;
  if (!regular)
    regularFile = std::async(std::launch::async, [] { return ttf::FindFontFile("DejaVu Sans"); });
  // The worker returns plain pixel buffers and leaves making textures to the calling thread. With
  // 14 icons it draws indices 7 to 13, Done to BrokenPicture, while this thread draws 0 to 6.
  std::future<std::vector<PixelBuffer>> laterIcons = std::async(std::launch::async, [] {
    std::vector<PixelBuffer> drawn;
    for (int i = kIconsHere; i < kIconCount; ++i)
      drawn.push_back(DrawIcon(static_cast<app::Icon>(i), kIconSize));
    return drawn;
  });
  // Corners of 28 units: the sliced sprite keeps them at any size.
  constexpr int kRound = 64;
  // A radius of 0.44 on 64 pixels is about 28 pixels, matching the border of 28. That leaves 8
  // pixels in the middle to stretch; changing the size or the radius means changing the border
  // with it.
  look->rounded = SpriteOf(DrawShape(kRound,
                                     [](P p, float) {
                                       return Box(p, {0.5f, 0.5f}, 0.5f, 0.5f, 0.44f);
                                     }),
                           "rounded", 28);
  constexpr int kPill = 96;
  // Drawn as a full circle of 96 pixels. The border of 47 leaves two columns and two rows in the
  // middle to stretch into the straight part.
  look->pill = SpriteOf(DrawShape(kPill,
                                  [](P p, float) {
                                    return Box(p, {0.5f, 0.5f}, 0.5f, 0.5f, 0.5f);
                                  }),
                        "pill", 47);
  look->circle = SpriteOf(DrawShape(kIconSize,
                                    [](P p, float) {
                                      return Circle(p, {0.5f, 0.5f}, 0.5f);
                                    }),
                          "circle");
  // Dividing by 63 instead of 64 makes the last column reach 255 exactly, so the ramp runs from
  // fully clear to fully opaque.
  PixelBuffer fade(64, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x)
      fade.Set(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(x * 255 / 63.0))});
  look->fadeRight = SpriteOf(fade, "fade_right");
  for (int i = 0; i < kIconsHere; ++i)
    look->icons[i] =
        SpriteOf(DrawIcon(static_cast<app::Icon>(i), kIconSize), "icon_" + std::to_string(i));
  // Waits for the worker to finish. Its list starts at zero, so later[0] belongs to icon
  // kIconsHere.
  std::vector<PixelBuffer> later = laterIcons.get();
  for (int i = kIconsHere; i < kIconCount; ++i)
    look->icons[i] =
        SpriteOf(later[static_cast<std::size_t>(i - kIconsHere)], "icon_" + std::to_string(i));
  if (regular) {
    look->regular = regular;
  } else if (const std::string file = regularFile.get(); !file.empty()) {
    look->regular = ttf::OpenFontFile(file);
  } else {
    Log::Error("[Font] No font file found for DejaVu Sans");
  }
  const std::string bold = boldFile.get();
  if (bold.empty())
    Log::Error("[Font] No font file found for DejaVu Sans:bold");
  else
    look->bold = ttf::OpenFontFile(bold);
  // A missing bold font falls back to the regular one. If neither was found both stay null, which
  // AddText accepts by not setting a font.
  if (!look->bold) look->bold = look->regular;
  return look;
}

// Every placing helper starts here and then dereferences GetComponent<RectTransform>() without a
// check, relying on the component this adds.
SceneObject& AddRect(Engine& engine, SceneObject& parent, const std::string& name) {
  SceneObject& object = engine.CreateObject(name, &parent);
  object.GetOrAddComponent<RectTransform>();
  return object;
}

// Without an AppSettings the key itself is returned, so a kit with no texts still shows something
// readable.
std::string Kit::Text(const std::string& key) const {
  return texts ? texts->Text(key) : key;
}

Canvas& MakeCanvas(SceneObject& object, int sortingOrder) {
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.referenceResolution = kReferenceResolution;
  canvas.matchWidthOrHeight = 0.5f;
  canvas.sortingOrder = sortingOrder;
  return canvas;
}

SceneObject& AddStretched(Engine& engine, SceneObject& parent, const std::string& name,
                          float inset) {
  SceneObject& object = AddRect(engine, parent, name);
  RectTransform& rect = *object.GetComponent<RectTransform>();
  rect.StretchToParent();
  // The offsets are relative to the stretched anchors: the minimum corner moves inwards with
  // positive values and the maximum corner with negative ones.
  if (inset != 0) {
    rect.SetOffsetMin({inset, inset});
    rect.SetOffsetMax({-inset, -inset});
  }
  return object;
}

SceneObject& AddBand(Engine& engine, SceneObject& parent, const std::string& name, Edge edge,
                     float thickness) {
  SceneObject& object = AddRect(engine, parent, name);
  RectTransform& rect = *object.GetComponent<RectTransform>();
  // The anchors span the edge, so a zero size delta along it means the parent's full length, while
  // the thickness applies to the other axis. The pivot lies on the edge, which makes the band grow
  // inwards.
  switch (edge) {
    case Edge::Top:
      rect.SetAnchors({0, 1}, {1, 1});
      rect.SetPivot({0.5f, 1});
      rect.SetSizeDelta({0, thickness});
      break;
    case Edge::Bottom:
      rect.SetAnchors({0, 0}, {1, 0});
      rect.SetPivot({0.5f, 0});
      rect.SetSizeDelta({0, thickness});
      break;
    case Edge::Left:
      rect.SetAnchors({0, 0}, {0, 1});
      rect.SetPivot({0, 0.5f});
      rect.SetSizeDelta({thickness, 0});
      break;
    case Edge::Right:
      rect.SetAnchors({1, 0}, {1, 1});
      rect.SetPivot({1, 0.5f});
      rect.SetSizeDelta({thickness, 0});
      break;
  }
  return object;
}

SceneObject& AddAt(Engine& engine, SceneObject& parent, const std::string& name, Vec2 anchor,
                   Vec2 position, Vec2 size) {
  SceneObject& object = AddRect(engine, parent, name);
  RectTransform& rect = *object.GetComponent<RectTransform>();
  // Anchor and pivot coincide, so position is the offset between matching points of object and
  // parent. With anchor {1, 1} and position {-24, -24}, the top right corner lies 24 units in from
  // the parent's top right corner.
  rect.SetAnchors(anchor, anchor);
  rect.SetPivot(anchor);
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return object;
}

Image& AddImage(SceneObject& object, const std::shared_ptr<Sprite>& sprite, Color color) {
  Image& image = object.AddComponent<Image>();
  // A null sprite is allowed and leaves a plain coloured image, as the popup's shade uses. Sprites
  // with a border are sliced so that their corners are not stretched.
  if (sprite) {
    image.SetSprite(sprite);
    if (sprite->border.x > 0) image.SetType(Image::Type::Sliced);
  }
  image.SetColor(color);
  return image;
}

Text& AddText(SceneObject& object, const std::string& text, const std::shared_ptr<Font>& font,
              int size, Color color, TextAnchor alignment) {
  Text& label = object.AddComponent<Text>();
  if (font) label.SetFont(font);
  label.SetText(text);
  label.SetFontSize(size);
  label.SetColor(color);
  label.SetAlignment(alignment);
  // Keeps the label from taking the tap meant for the button or card underneath it.
  label.raycastTarget = false;
  return label;
}

Button& AddButton(Engine& engine, const Look& look, SceneObject& parent, const std::string& name,
                  Vec2 anchor, Vec2 position, Vec2 size, const std::string& label, Color fill,
                  Color ink, std::function<void()> onClick, const std::shared_ptr<Sprite>& icon) {
  SceneObject& object = AddAt(engine, parent, name, anchor, position, size);
  Image& background = AddImage(object, size.y < 160 ? look.pill : look.rounded, fill);
  Button& button = object.AddComponent<Button>();
  button.targetGraphic = &background;
  // The button's tint is its fill, darker while pressed.
  button.normalColor = fill;
  button.pressedColor = {fill.r * 0.85f, fill.g * 0.85f, fill.b * 0.85f, fill.a};
  button.disabledColor = {fill.r, fill.g, fill.b, fill.a * 0.5f};
  // An empty function is not registered, since calling an empty std::function throws.
  if (onClick) button.onClick += std::move(onClick);
  // The icon grows with the button up to 96 units: a height of 100 gives 56, and the cap takes
  // over from about 171.
  const float iconSize = std::min(size.y * 0.56f, 96.f);
  if (icon) {
    const bool alone = label.empty();
    SceneObject& iconObject =
        AddAt(engine, object, "icon", alone ? Vec2{0.5f, 0.5f} : Vec2{0, 0.5f},
              alone ? Vec2{0, 0} : Vec2{size.y * 0.32f, 0}, {iconSize, iconSize});
    AddImage(iconObject, icon, ink).raycastTarget = false;
  }
  if (!label.empty()) {
    // With an icon, the label is centred in the space to its right instead of the whole button. At
    // a height of 100 that space starts at 32 + 56 * 0.8 = 76.8 units.
    SceneObject& text = AddStretched(engine, object, "label");
    if (icon)
      text.GetComponent<RectTransform>()->SetOffsetMin({size.y * 0.32f + iconSize * 0.8f, 0});
    AddText(text, label, look.bold, theme::kButton, ink);
  }
  return button;
}

// Returns the button it was given, so it can wrap an AddButton call directly. It adds a
// ButtonSound on each call, so call it once per button.
Button& WithSound(Button& button) {
  button.Object().AddComponent<ButtonSound>().soundId = kClickSound;
  return button;
}

SceneObject& AddCard(const Kit& kit, SceneObject& parent, const std::string& name, Vec2 anchor,
                     Vec2 position, Vec2 size) {
  SceneObject& card = AddAt(kit.engine, parent, name, anchor, position, size);
  AddImage(card, kit.look->rounded, theme::kCard);
  return card;
}

Image& AddIcon(const Kit& kit, SceneObject& parent, const std::string& name, Icon icon, Vec2 anchor,
               Vec2 position, float size, Color color) {
  Image& image = AddImage(AddAt(kit.engine, parent, name, anchor, position, {size, size}),
                          kit.look->Icon(icon), color);
  image.raycastTarget = false;
  return image;
}

Counter AddCounter(const Kit& kit, SceneObject& parent, const std::string& name, Icon icon,
                   Color iconColor, Vec2 anchor, Vec2 position, Vec2 size) {
  Counter counter;
  SceneObject& pill = AddAt(kit.engine, parent, name, anchor, position, size);
  AddImage(pill, kit.look->pill, theme::kAccentSoft).raycastTarget = false;
  // All measures follow the pill's height: at 100 units the icon is 76 wide and starts at 11, and
  // the number is centred between 87 and the right end.
  const float iconSize = size.y * 0.76f;
  counter.object = &pill;
  counter.icon =
      &AddIcon(kit, pill, "icon", icon, {0, 0.5f}, {size.y * 0.11f, 0}, iconSize, iconColor)
           .RectT();
  SceneObject& amount = AddStretched(kit.engine, pill, "amount");
  amount.GetComponent<RectTransform>()->SetOffsetMin({size.y * 0.11f + iconSize, 0});
  // The number starts at "0"; the caller updates it through the returned pointer. The counter owns
  // none of the objects it points to.
  counter.amount = &AddText(amount, "0", kit.look->bold, theme::kButton, theme::kInk);
  return counter;
}

// Compares the right edges of content and view in world space, with a tolerance of 1 so that
// rounding does not make the fade flicker. The colour is written only when visibility has to
// change; until then an alpha above zero counts as shown and is left as it is.
void ScrollFade::LateUpdate() {
  Image* image = Object().GetComponent<Image>();
  if (!scroll || !scroll->content || !image) return;
  const Rect view = scroll->ViewRect().WorldRect();
  const Rect content = scroll->content->WorldRect();
  const bool more = content.x + content.width > view.x + view.width + 1;
  Color colour = image->GetColor();
  if ((colour.a > 0) != more) {
    colour.a = more ? 1.f : 0.f;
    image->SetColor(colour);
  }
}

void FitToParent::LateUpdate() {
  RectTransform& rect = Object().GetOrAddComponent<RectTransform>();
  if (!content) return;
  const Vec2 room = rect.GetRect().Size();
  const Vec2 size = content->GetRect().Size();
  // A content size of zero, as before any layout, would divide by zero below, so the current scale
  // is kept.
  if (size.x <= 0 || size.y <= 0) return;
  // The tighter axis decides, and the 1 prevents enlarging. Content of 900 x 1400 in a room of
  // 1920 x 900 with margin 40 gives min(1, 2.04, 0.586), so 0.586. A room smaller than twice the
  // margin gives no positive scale and changes nothing.
  const float scale =
      std::min({1.f, (room.x - 2 * margin) / size.x, (room.y - 2 * margin) / size.y});
  if (scale > 0 && scale != rect.LocalScale().x) rect.SetLocalScale(scale);
}

// Records the object's present position and size as the tall ones, so call this after placing the
// part and before the wide arrangement has been applied. A part added later waits for the next
// change of shape. The stored pointer is not owned, so the object must live as long as this
// component is updated.
void CardShape::Add(SceneObject& object, Vec2 widePosition, Vec2 wideSize) {
  RectTransform* rect = object.GetComponent<RectTransform>();
  if (rect)
    parts_.push_back({rect, rect->AnchoredPosition(), widePosition, rect->SizeDelta(), wideSize});
}

void CardShape::LateUpdate() {
  const RectTransform* frame = Object().GetComponent<RectTransform>();
  if (!frame || !card) return;
  const Vec2 room = frame->GetRect().Size();
  // A square frame counts as tall. applied_ starts at -1, which matches neither arrangement, so
  // the first update with a frame and a card always applies one.
  const int wide = room.x > room.y ? 1 : 0;
  if (wide == applied_) return;
  applied_ = wide;
  card->SetSizeDelta(wide ? wideSize : tallSize);
  for (const Part& part : parts_) {
    part.rect->SetAnchoredPosition(wide ? part.wide : part.tall);
    // Parts added without a wide size have x at zero and keep whatever size they have in both
    // arrangements.
    if (part.wideSize.x > 0) part.rect->SetSizeDelta(wide ? part.wideSize : part.tallSize);
  }
}

// Input is switched before the fade starts, so a panel on its way out stops taking taps at once
// and does not wait out the quarter second. Hiding changes only the group; the object is not
// deactivated here.
void FadePanel(FadeGroup& group, bool shown, bool immediate) {
  group.SetInteractable(shown);
  group.SetBlocksRaycasts(shown);
  if (immediate) {
    group.SetAlpha(shown ? 1.f : 0.f);
    return;
  }
  UIAnimation& fade = UIAnimation::Alpha(group, shown ? 1.f : 0.f, 0.25f);
  fade.style = UIAnimation::Style::EaseOut;
  fade.Play();
}

// Builds the chain popup object with the shade, then frame, then card, with title and close button
// inside the card. The popup's own object gets the shade's image and button, so call this once per
// popup.
PopupCard AddPopupCard(const Kit& kit, Popup& popup, Vec2 size, const std::string& title) {
  constexpr float kMargin = 24, kClose = 100, kTitleHeight = 100, kTitleTop = 40;
  PopupCard out;
  SceneObject& object = popup.Object();
  object.GetOrAddComponent<RectTransform>().StretchToParent();
  AddImage(object, nullptr, theme::kShade);
  // A tap on the shade closes the popup like the close button; the card keeps its own taps.
  Button& shade = object.AddComponent<Button>();
  // Using the same colour for both states keeps the shade from changing when it is pressed.
  shade.normalColor = shade.pressedColor = theme::kShade;
  // The handlers hold a Ref instead of a raw pointer and check it on each tap, so a popup that no
  // longer exists is skipped.
  Ref<Popup> self(&popup);
  shade.onClick += [self] {
    if (Popup* p = self.Get()) p->Hide(true);
  };
  // The card sits in a frame that shrinks it to fit a short (landscape) window; the card itself
  // is what the popup zooms.
  SceneObject& frame = AddStretched(kit.engine, object, "frame");
  SceneObject& card = AddCard(kit, frame, "card", {0.5f, 0.5f}, {0, 0}, size);
  // This button has no handler; it is there to take taps on the card that would otherwise reach
  // the shade's button behind it and close the popup.
  card.AddComponent<Button>();
  frame.AddComponent<FitToParent>().content = card.GetComponent<RectTransform>();
  popup.animType = Popup::AnimType::Zoom;
  popup.animContainer = card.GetComponent<RectTransform>();
  popup.canAndroidBackClosePopup = true;
  out.frame = &frame;
  out.card = &card;
  out.close = &WithSound(AddButton(
      kit.engine, *kit.look, card, "close_button", {1, 1}, {-kMargin, -kMargin}, {kClose, kClose},
      "", theme::kAccentSoft, theme::kAccent,
      [self] {
        if (Popup* p = self.Get()) p->Hide(true);
      },
      kit.look->Icon(Icon::Close)));
  // The title keeps clear of the close button on both sides, so it stays centred.
  SceneObject& titleObject = AddAt(kit.engine, card, "title", {0.5f, 1}, {0, -kTitleTop},
                                   {size.x - 2 * (kMargin + kClose + 10), kTitleHeight});
  // The width set above subtracts 134 units on each side, so a card 900 wide leaves 632 for the
  // title.
  out.title = &AddText(titleObject, title, kit.look->bold, theme::kTitle, theme::kInk);
  // Cards that lay out their content leave the title and the close button where they are.
  titleObject.AddComponent<LayoutElement>().ignoreLayout = true;
  out.close->Object().AddComponent<LayoutElement>().ignoreLayout = true;
  // 40 + 100 + 20 gives 160 units from the card's top edge. Callers placing content by hand start
  // there to stay clear of the title.
  out.contentTop = kTitleTop + kTitleHeight + 20;
  return out;
}

}  // namespace tintaro::app
