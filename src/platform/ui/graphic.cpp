/*
 * Keeps one mesh per graphic and rebuilds it when it is asked for while stale. Setters raise a
 * dirty flag or a version; GetMesh then clears the mesh, lets OnPopulateMesh fill it and passes it
 * through the enabled MeshEffect components of the same object. The mesh and material versions
 * only count up, so a holder of an older number can tell that its copy is out of date.
 */
#include "platform/ui.h"

namespace tintaro {

// Graphic.
Graphic::Graphic() = default;
Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& color) {
  if (color_ == color) return;
  color_ = color;
  SetVerticesDirty();
}

const std::shared_ptr<Material>& Graphic::GetMaterial() const {
  return material_ ? material_ : Material::DefaultMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  SetMaterialDirty();
}

bool Graphic::Raycast(Vec2 screenPoint) const {
  return RectT().ContainsScreenPoint(screenPoint);
}

void Graphic::SetVerticesDirty() {
  verticesDirty_ = true;
}
void Graphic::SetMaterialDirty() {
  ++materialVersion_;
}

const Mesh& Graphic::GetMesh() {
  Rebuild();
  return mesh_;
}

void Graphic::Rebuild() {
  // A mesh goes stale without being marked (a text whose glyph atlas grew): it rebuilds too.
  if (!IsDirty()) return;
  // Cleared before populating, so a SetVerticesDirty call made meanwhile stays recorded.
  verticesDirty_ = false;
  mesh_.Clear();
  OnPopulateMesh(mesh_);
  // Taken before the effects run, so vertices they add are not counted.
  populatedVertices_ = mesh_.vertices.size();
  Object().ForEachComponent<MeshEffect>([&](MeshEffect& effect, Component&) {
    if (effect.Enabled() && !effect.IsDestroying()) effect.ModifyMesh(mesh_);
  });
  ++meshVersion_;
}

Mesh* Graphic::EditMesh() {
  // A stale mesh would be overwritten by the next rebuild, so the caller gets null and has to go
  // through GetMesh first.
  if (IsDirty()) return nullptr;
  ++meshVersion_;
  return &mesh_;
}

void Graphic::ReleaseMesh() {
  mesh_ = Mesh{};
  populatedVertices_ = 0;
  verticesDirty_ = true;
  ++meshVersion_;
}

Canvas* Graphic::GetCanvas() const {
  return Object().GetComponentInParent<Canvas>();
}

void Graphic::OnPopulateMesh(Mesh& mesh) {
  Rect r = RectT().GetRect();
  mesh.AddQuad(MakeVertex({r.XMin(), r.YMin()}, {0, 1}), MakeVertex({r.XMin(), r.YMax()}, {0, 0}),
               MakeVertex({r.XMax(), r.YMax()}, {1, 0}), MakeVertex({r.XMax(), r.YMin()}, {1, 1}));
}

UIVertex Graphic::MakeVertex(Vec2 p, Vec2 uv) const {
  UIVertex v;
  v.position = {p.x, p.y, 0};
  v.color = Color32::From(color_);
  v.uv0 = {uv.x, uv.y, 0, 0};
  return v;
}

// MeshEffect.
void MeshEffect::MarkGraphicDirty() {
  Object().ForEachComponent<Graphic>([](Graphic& g, Component&) { g.SetVerticesDirty(); });
}

}  // namespace tintaro
