// A picture of a subtree that stands for it in the canvas walk: the subtree drawn once into a
// texture and shown as one quad over its object's rectangle (fade groups on and above the object
// applied to the quad), instead of every graphic under it being drawn each frame. A screen fading
// out shows its content as it was when the fade began, at the cost of one quad a frame.
#pragma once

#include <memory>

#include "platform/ui/core.h"

namespace tintaro {

class SubtreeSnapshot : public Graphic {
 public:
  SubtreeSnapshot() { raycastTarget = false; }

  // Asks for a picture of the subtree as it is now; the renderer takes it before it draws its
  // next frame. Until then (and where the renderer cannot draw one) the subtree draws as usual.
  void Request();
  // Back to drawing the subtree itself; the picture is let go of.
  void Drop();
  bool Requested() const { return requested_; }
  bool Taken() const { return texture_ != nullptr; }

  // For the renderer: the picture, and the part of it the object's rectangle covers (texture
  // coordinates of its left, right, top and bottom edges).
  void SetTaken(std::shared_ptr<Texture> texture, float u0, float u1, float vTop, float vBottom);

  std::shared_ptr<Texture> MainTexture() const override;
  bool StandsForSubtree() const override { return texture_ != nullptr; }

 protected:
  void OnPopulateMesh(Mesh& mesh) override;
  void OnDisable() override;

 private:
  bool requested_ = false;
  std::shared_ptr<Texture> texture_;
  float u0_ = 0, u1_ = 1, vTop_ = 0, vBottom_ = 1;
};

}  // namespace tintaro
