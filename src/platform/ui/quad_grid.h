// A grid of the boxes of a mesh's quads, for graphics whose big meshes answer
// Graphic::TrianglesIn: which quads may reach into an area, in mesh order. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/mesh.h"

namespace tintaro {

// Quad q of a mesh is its two triangles at indices [6q, 6q + 6); its box holds the vertices those
// name. Built from a mesh and asked about the same mesh (or one edited in place so that every
// quad stays inside its box, as a quad collapsed to one of its corners does).
class QuadGrid {
 public:
  // About 64 x 64 cells over the quads' bounds, none narrower than `minCell` local units.
  void Build(const Mesh& mesh, float minCell = 16);
  bool Built() const { return built_; }
  // Forget the grid (the mesh was rebuilt); the memory is kept for the next build.
  void Invalidate() { built_ = false; }
  // Gives the memory back.
  void Release();
  // The indices of the quads whose boxes reach into `area` (local space), six per quad, in mesh
  // order. False when the mesh does not match the grid or the area holds more than half the
  // cells (drawing every quad costs about the same then).
  bool TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out);

 private:
  float x_ = 0, y_ = 0, cellWidth_ = 1, cellHeight_ = 1;
  int columns_ = 0, rows_ = 0;
  bool built_ = false;
  std::size_t quadCount_ = 0;
  // Cell c holds quads_[starts_[c] .. starts_[c + 1]).
  std::vector<std::uint32_t> starts_, quads_, next_;
  std::vector<Rect> boxes_;
  std::vector<bool> empty_;          // quads without a box (a corner that is not a number)
  std::vector<std::uint32_t> seen_;  // the question each quad was last found for
  std::uint32_t question_ = 0;
  std::vector<std::uint32_t> found_;
};

}  // namespace tintaro
