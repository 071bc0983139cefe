// Image graphics: sprites drawn simple, sliced, tiled or filled, and raw textures. Main thread
// only.
#pragma once

#include <memory>

#include "platform/ui/core.h"

namespace tintaro {

// Draws a sprite (or a plain coloured rectangle without one).
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top,
  // 3 left (where the sweep starts).
  using FillOrigin = int;

  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  Type GetType() const { return type_; }
  void SetType(Type type);
  FillMethod GetFillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method);
  FillOrigin GetFillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(FillOrigin origin);
  float FillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void SetFillAmount(float amount);
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool clockwise);
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool preserve);
  // Drawn border centre for sliced images (false leaves the middle empty).
  bool fillCenter = true;

  std::shared_ptr<Texture> MainTexture() const override;
  // Sets the size delta to the sprite's size.
  void SetNativeSize();

 protected:
  void OnPopulateMesh(Mesh& mesh) override;

 private:
  void Simple(Mesh& mesh, const Rect& r, Vec4 uv);
  void Sliced(Mesh& mesh, const Rect& r, Vec4 uv);
  void Tiled(Mesh& mesh, const Rect& r, Vec4 uv);
  void Filled(Mesh& mesh, const Rect& r, Vec4 uv);

  std::shared_ptr<Sprite> sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  FillOrigin fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

// Draws a whole texture (or a part of it given in texture coordinates).
class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture);
  // x, y: top-left texture coordinates; width, height: extent (0..1 covers the texture).
  Rect UVRect() const { return uvRect_; }
  void SetUVRect(const Rect& uv);
  std::shared_ptr<Texture> MainTexture() const override;

 protected:
  void OnPopulateMesh(Mesh& mesh) override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace tintaro
