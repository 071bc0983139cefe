/*
 * Moves pictures between files, encoded bytes and RGBA memory. SVG text is patched for hard edges,
 * drawn by librsvg onto a white cairo surface and converted to straight RGBA; PNG goes through
 * libspng in both directions. The file functions wrap the in-memory ones and share the whole-file
 * helpers at the end. Failures come back as false with a text in `error`, and the libraries'
 * objects are released on those paths too.
 */
#include "raster.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace tintaro::levelmaker {

// `rgba` is read as 0xRRGGBBAA, so 0xffffffff is opaque white. The vector already starts as zeros,
// which is why clear black needs no fill.
RgbaImage::RgbaImage(int w, int h, std::uint32_t rgba)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4) {
  const std::uint8_t c[4] = {static_cast<std::uint8_t>(rgba >> 24),
                             static_cast<std::uint8_t>(rgba >> 16),
                             static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba)};
  if (rgba == 0) return;
  for (size_t i = 0; i < pixels.size(); i += 4)
    std::memcpy(&pixels[i], c, 4);
}

namespace {

// Forces crisp edges on the root element: flat fills come out as exactly their own colours.
std::string WithCrispEdges(std::string_view svg) {
  // Works on the text alone, without an XML parser. A root that already has the attribute gets its
  // value replaced, because a second attribute of the same name would make the XML invalid.
  std::string text(svg);
  size_t root = 0;
  // A longer name that merely starts with "<svg" is passed over: the character after it must be
  // white space, '>' or '/'. Without any root the text goes back unchanged and the parser reports
  // the problem.
  while ((root = text.find("<svg", root)) != std::string::npos) {
    const char next = root + 4 < text.size() ? text[root + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/')
      break;
    root += 4;
  }
  if (root == std::string::npos) return text;
  const size_t tagEnd = text.find('>', root);
  const size_t existing = text.find("shape-rendering=", root);
  // The attribute counts only inside the root's own tag; one found after the first '>' belongs to
  // some later element and is left alone.
  if (existing != std::string::npos && existing < tagEnd) {
    // The character after '=' is taken as the quote, so single and double quotes both work:
    // shape-rendering='auto' becomes shape-rendering='crispEdges'.
    const size_t quote = existing + std::strlen("shape-rendering=");
    const size_t close = text.find(text[quote], quote + 1);
    if (close != std::string::npos) text.replace(quote + 1, close - quote - 1, "crispEdges");
    return text;
  }
  text.insert(root + 4, " shape-rendering=\"crispEdges\"");
  return text;
}

// librsvg, with cairo and GLib beneath it, is loaded at the first SVG instead of with the
// program: loaded, its libraries hold ~4 MB of pages, and most runs of the game never read an SVG.
// Found once per process and never unloaded (GLib's types cannot be), so the function table is
// set once and then only read.
struct SvgLibrary {
  // The types come from the library headers, so calls through the table are checked like direct
  // ones while nothing needs to be linked. A new entry needs a matching lookup in Svg().
  decltype(&rsvg_handle_new_from_data) handleNewFromData = nullptr;
  decltype(&rsvg_handle_render_document) handleRenderDocument = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
  decltype(&cairo_image_surface_create) imageSurfaceCreate = nullptr;
  decltype(&cairo_image_surface_get_data) imageSurfaceGetData = nullptr;
  decltype(&cairo_image_surface_get_stride) imageSurfaceGetStride = nullptr;
  decltype(&cairo_surface_flush) surfaceFlush = nullptr;
  decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_set_source_rgb) setSourceRgb = nullptr;
  decltype(&cairo_paint) paint = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  std::string error;  // empty: every function was found
};

const SvgLibrary& Svg() {
  // A function-local static is initialised once even when several threads arrive together; the
  // others wait. A failed load is kept as well, so later calls get the same error without another
  // attempt.
  static const SvgLibrary library = [] {
    SvgLibrary l;
    // RTLD_NOW resolves all symbols here, so a broken library fails at this point and not in the
    // middle of drawing.
    void* handle = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      l.error = std::string("SVG support (librsvg) is not available: ") + (why ? why : "");
      return l;
    }
    // Each name is looked up in librsvg and the libraries it loaded (cairo, GLib).
    auto find = [&](auto& function, const char* name) {
      // `function` is a reference to a table entry, so the reference is stripped to get the
      // pointer type for the cast. The first missing name is the one kept in the error.
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      if (!function && l.error.empty())
        l.error = std::string("SVG support (librsvg) lacks ") + name;
    };
    find(l.handleNewFromData, "rsvg_handle_new_from_data");
    find(l.handleRenderDocument, "rsvg_handle_render_document");
    find(l.objectUnref, "g_object_unref");
    find(l.errorFree, "g_error_free");
    find(l.imageSurfaceCreate, "cairo_image_surface_create");
    find(l.imageSurfaceGetData, "cairo_image_surface_get_data");
    find(l.imageSurfaceGetStride, "cairo_image_surface_get_stride");
    find(l.surfaceFlush, "cairo_surface_flush");
    find(l.surfaceDestroy, "cairo_surface_destroy");
    find(l.create, "cairo_create");
    find(l.setSourceRgb, "cairo_set_source_rgb");
    find(l.paint, "cairo_paint");
    find(l.destroy, "cairo_destroy");
    return l;
  }();
  return library;
}

// Lets unique_ptr release the handle through the loaded table. The deleter runs only for a
// non-null handle, and one exists only after the table was found complete.
struct GObjectUnref {
  void operator()(void* object) const { Svg().objectUnref(object); }
};

}  // namespace

bool RenderSvg(std::string_view svgText, const RenderTarget& target, RgbaImage& out,
               std::string& error) {
  // The margin is taken from both sides: a width of 100 with margin 50 is refused, while margin 49
  // still leaves 2 pixels for the art.
  if (target.width <= 0 || target.height <= 0 || target.margin * 2 >= target.width ||
      target.margin * 2 >= target.height) {
    error = "picture size " + std::to_string(target.width) + "x" + std::to_string(target.height) +
            " with margin " + std::to_string(target.margin) + " leaves no room for the art";
    return false;
  }
  // The error must be checked before the first call through the table, since its pointers may be
  // null otherwise.
  const SvgLibrary& svg = Svg();
  if (!svg.error.empty()) {
    error = svg.error;
    return false;
  }
  const std::string text = WithCrispEdges(svgText);
  GError* gerror = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      svg.handleNewFromData(reinterpret_cast<const guint8*>(text.data()), text.size(), &gerror));
  if (!handle) {
    error = std::string("cannot parse SVG: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) svg.errorFree(gerror);
    return false;
  }
  cairo_surface_t* surface =
      svg.imageSurfaceCreate(CAIRO_FORMAT_ARGB32, target.width, target.height);
  cairo_t* cr = svg.create(surface);
  // The white goes down before the art, so uncovered places and the margin come out white and
  // opaque.
  svg.setSourceRgb(cr, 1, 1, 1);
  svg.paint(cr);
  // A 1024 x 1024 target with margin 16 gives the art a 992 x 992 box that starts at (16, 16).
  RsvgRectangle viewport{static_cast<double>(target.margin), static_cast<double>(target.margin),
                         static_cast<double>(target.width - 2 * target.margin),
                         static_cast<double>(target.height - 2 * target.margin)};
  const bool ok = svg.handleRenderDocument(handle.get(), cr, &viewport, &gerror);
  // Drawing is over whether it worked or not, so the context goes first; the surface is still
  // needed for its pixels and is destroyed separately on each path.
  svg.destroy(cr);
  if (!ok) {
    error = std::string("cannot render SVG: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) svg.errorFree(gerror);
    svg.surfaceDestroy(surface);
    return false;
  }
  // Cairo may still hold pending drawing; it must be flushed before the pixel memory is read
  // directly.
  svg.surfaceFlush(surface);
  out = RgbaImage(target.width, target.height);
  const unsigned char* data = svg.imageSurfaceGetData(surface);
  // The stride is in bytes and may be larger than width * 4, so rows are found through it and not
  // through the width.
  const int stride = svg.imageSurfaceGetStride(surface);
  // Cairo stores premultiplied native-endian ARGB words.
  for (int row = 0; row < target.height; ++row) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(data + row * stride);
    for (int x = 0; x < target.width; ++x) {
      const std::uint32_t argb = src[x];
      const unsigned a = argb >> 24;
      unsigned r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
      // Turns premultiplied colour back into straight colour, rounding to nearest: alpha 128 with
      // a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero, and alpha 255
      // needs no change.
      if (a != 0 && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      std::uint8_t* p = out.At(x, row);
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  svg.surfaceDestroy(surface);
  return true;
}

bool LoadSvgFile(const std::string& path, const RenderTarget& target, RgbaImage& out,
                 std::string& error) {
  std::vector<std::uint8_t> bytes;
  // ReadFileBytes already names the path in its error, so only rendering errors get it added
  // below.
  if (!ReadFileBytes(path, bytes, error)) return false;
  std::string inner;
  if (!RenderSvg(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 target, out, inner)) {
    error = path + ": " + inner;
    return false;
  }
  return true;
}

// Each step runs only while `rc` is 0, so the first failure is the one reported. The alpha channel
// is kept; LoadPngFile is the one that flattens it.
bool DecodePng(const std::vector<std::uint8_t>& png, RgbaImage& out, std::string& error) {
  spng_ctx* ctx = spng_ctx_new(0);
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  // Caps each side at 16384 pixels. It has to be set before the header is read, so that the header
  // of an oversized picture fails before memory is reserved for its pixels.
  spng_set_image_limits(ctx, 1 << 14, 1 << 14);
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr{};
  size_t size = 0;
  int rc = spng_get_ihdr(ctx, &ihdr);
  if (rc == 0) rc = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
  if (rc == 0) {
    // `out` is replaced before the pixels are decoded, so after a failure it may hold a blank or
    // partly filled picture; use it only when the result is true.
    out = RgbaImage(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
    // SPNG_DECODE_TRNS applies the PNG's separate transparency chunk, so palette and keyed
    // transparency end up in the alpha byte.
    rc = spng_decode_image(ctx, out.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  spng_ctx_free(ctx);
  if (rc != 0) {
    error = std::string("cannot decode PNG: ") + spng_strerror(rc);
    return false;
  }
  return true;
}

bool LoadPngFile(const std::string& path, RgbaImage& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  if (!DecodePng(bytes, out, error)) {
    error = path + ": " + error;
    return false;
  }
  FlattenOverWhite(out);
  return true;
}

// Blends in place with integer division that rounds down: black at alpha 128 becomes 255 * 127 /
// 255 = 127. Opaque pixels keep their colour, so a second call changes nothing.
void FlattenOverWhite(RgbaImage& image) {
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    std::uint8_t* p = &image.pixels[i];
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c)
      p[c] = static_cast<std::uint8_t>((p[c] * a + 255 * (255 - a)) / 255);
    p[3] = 255;
  }
}

// The art keeps its pixels and the picture grows: 100 x 50 with margin 10 becomes 120 x 70. The
// copy includes alpha, so clear pixels stay clear inside the white border.
RgbaImage AddMargin(const RgbaImage& image, int margin) {
  RgbaImage out(image.width + 2 * margin, image.height + 2 * margin, 0xffffffffu);
  for (int row = 0; row < image.height; ++row)
    std::memcpy(out.At(margin, row + margin), image.At(0, row),
                static_cast<size_t>(image.width) * 4);
  return out;
}

bool EncodePng(const RgbaImage& image, std::vector<std::uint8_t>& png, std::string& error,
               bool fast) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) {
    error = "out of memory";
    return false;
  }
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  if (fast) {
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  } else {
    // The "up" filter alone: atlases (flat shapes on clear) come out within 0.5 % of the size
    // the library's try-every-filter default gives, in a third of its encoding time (which was
    // about 40 % of the content build's).
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
  }
  // Fields not set below stay 0, which in PNG means the standard compression and filter methods
  // and no interlacing.
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(image.width);
  ihdr.height = static_cast<std::uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int rc = spng_set_ihdr(ctx, &ihdr);
  if (rc == 0)
    rc = spng_encode_image(ctx, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                           SPNG_ENCODE_FINALIZE);
  if (rc == 0) {
    size_t size = 0;
    // The buffer passes to the caller here, so it is copied out and freed. The call also reports
    // through `rc`, which is why the check for failure comes after this block.
    void* buffer = spng_get_png_buffer(ctx, &size, &rc);
    if (buffer) {
      png.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
      std::free(buffer);
    }
  }
  spng_ctx_free(ctx);
  if (rc != 0) {
    error = std::string("cannot encode PNG: ") + spng_strerror(rc);
    return false;
  }
  return true;
}

// The picture is encoded completely in memory first, so an encoding error leaves the disk
// untouched.
bool WritePngFile(const std::string& path, const RgbaImage& image, std::string& error, bool fast) {
  std::vector<std::uint8_t> png;
  if (!EncodePng(image, png, error, fast)) return false;
  return WriteFileBytes(path, png.data(), png.size(), error);
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  std::uint8_t buffer[65536];
  size_t n;
  // Reads until fread returns 0, so the size need not be known beforehand. An empty file is a
  // success with no bytes.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // A return of 0 from fread means either the end or an error; only ferror tells them apart, and
  // it must be asked before the file is closed.
  const bool failed = std::ferror(file);
  std::fclose(file);
  if (failed) {
    error = path + ": read error";
    return false;
  }
  return true;
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size, std::string& error) {
  // Written beside the target and renamed, so an interrupted build never leaves half a file.
  const std::string temp = path + ".tmp";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) {
    error = path + ": cannot create: " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(data, 1, size, file) == size;
  // Buffered data may reach the disk only in fclose, so a full disk can show up here first. The
  // rename is tried only when both the write and the close succeeded.
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    error = path + ": write error";
    return false;
  }
  return true;
}

}  // namespace tintaro::levelmaker
