/*
 * Carries a snapshot from request to display: Request queues it with the UISystem, SetTaken stores
 * the delivered texture, and the mesh then shows it as one quad.
 */
#include "platform/ui/subtree_snapshot.h"

namespace tintaro {

void SubtreeSnapshot::Request() {
  // Drop also clears the request flag, so it has to come before the flag is set.
  Drop();
  requested_ = true;
  if (UISystem* ui = UI()) ui->RequestSnapshot(*this);
}

void SubtreeSnapshot::Drop() {
  requested_ = false;
  if (!texture_) return;
  texture_.reset();
  SetVerticesDirty();
}

void SubtreeSnapshot::SetTaken(std::shared_ptr<Texture> texture, float u0, float u1, float vTop,
                               float vBottom) {
  // A picture delivered after Drop or OnDisable is ignored, so it cannot cover the live subtree
  // again.
  if (!requested_) return;
  texture_ = std::move(texture);
  u0_ = u0;
  u1_ = u1;
  vTop_ = vTop;
  vBottom_ = vBottom;
  SetVerticesDirty();
}

std::shared_ptr<Texture> SubtreeSnapshot::MainTexture() const {
  return texture_ ? texture_ : Graphic::MainTexture();
}

void SubtreeSnapshot::OnPopulateMesh(Mesh& mesh) {
  if (!texture_) return;
  const Rect r = RectT().GetRect();
  mesh.AddQuad(MakeVertex({r.XMin(), r.YMin()}, {u0_, vBottom_}),
               MakeVertex({r.XMin(), r.YMax()}, {u0_, vTop_}),
               MakeVertex({r.XMax(), r.YMax()}, {u1_, vTop_}),
               MakeVertex({r.XMax(), r.YMin()}, {u1_, vBottom_}));
}

void SubtreeSnapshot::OnDisable() {
  Drop();
  Graphic::OnDisable();
}

}  // namespace tintaro
