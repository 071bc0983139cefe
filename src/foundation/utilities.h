// Small shared helpers: the save file's JSON writer and scrambler, the pointer position, canvas
// look-ups, square grid cells and easing. Stateless; main thread only (they read the current
// scene).
#pragma once

#include <any>
#include <string>
#include <utility>

#include "platform/mesh.h"

namespace tintaro {

class Camera;
class Canvas;
class Engine;
class GridLayoutGroup;
class SceneObject;
class UISystem;

class Utilities {
 public:
  // Compact JSON of `data`, written recursively without escaping any text. Maps are
  // std::map<std::string, T> (key order) or std::vector<std::pair<std::string, T>> (insertion
  // order), lists are std::vector<T>, for T = std::any, std::string, int or bool; strings are
  // std::string or const char*; also char, bool, integers and floating-point numbers. Anything
  // else is written as null. With `addQuoteEscapes` every quote mark written is preceded by a
  // backslash (for JSON embedded in a JSON string).
  static std::string ConvertToJsonString(const std::any& data, bool addQuoteEscapes);

  // XORs every UTF-16 code unit of the text with the low 16 bits of `key`; applying it twice
  // gives the text back.
  static std::u16string EncryptDecrypt(const std::u16string& inText, int key);
  // The same on UTF-8 text: the text is converted to UTF-16 code units, scrambled and written
  // back as UTF-8, with lone surrogates (which scrambling can produce) encoded as three-byte
  // sequences, so the round trip is exact.
  static std::string EncryptDecrypt(const std::string& inText, int key);
  static std::u16string ToUtf16(const std::string& utf8);
  static std::string FromUtf16(const std::u16string& utf16);

  // The screen position (pixels, origin bottom-left) of the first current touch of `engine`'s UI,
  // else (0, 0).
  static Vec2 MousePosition(const Engine& engine);
  static Vec2 MousePosition(UISystem& ui);

  // The first canvas on `object` or its ancestors, or null.
  static Canvas* GetCanvas(const SceneObject& object);
  // The camera of the canvas of `canvasChild` when that canvas is not a screen overlay, else null.
  static Camera* GetCanvasCamera(const SceneObject& canvasChild);

  // Square cells that fit exactly the grid's constraint count, with spacing and padding, into its
  // width (fixed column count) or height (otherwise).
  static void SetGridCellSize(GridLayoutGroup& grid);

  static float EaseIn(float t) { return t * t * t; }
  static float EaseOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

  template <typename T>
  static void SwapValue(T& a, T& b) {
    using std::swap;
    swap(a, b);
  }
};

}  // namespace tintaro
