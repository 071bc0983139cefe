// The UI toolkit core: rect transforms, canvases, fade groups, clip masks, graphics with a
// replaceable mesh fill, the pointer event system and the per-engine UI system that runs the input,
// event, layout and mesh stages of each frame. The renderer walks canvases through
// Canvas::CollectDrawItems. Include platform/ui.h for the whole toolkit. Main thread only.
//
// Spaces: a rect transform's local space has its origin at the object's pivot, y up, in canvas
// units. An overlay canvas maps its world space one-to-one onto screen pixels (origin bottom-left),
// so LocalToWorld() of any rect transform under it gives screen pixels.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/scene.h"

namespace tintaro {

class Canvas;
class EventSystem;
class FadeGroup;
class Graphic;
class RectTransform;
class UISystem;

// Base of UI components: gives the rect transform and UI notifications.
class UIBehaviour : public Component {
 public:
  // The object's rect transform, added on first use.
  RectTransform& RectT() const;
  UISystem* UI() const;

 protected:
  friend class RectTransform;
  friend class FadeGroup;
  // The rect of this object's rect transform changed size or shape (not just position). May change
  // other objects' layout values; may not destroy objects.
  virtual void OnRectTransformDimensionsChange() {}
  // A fade group on this object or an ancestor changed.
  virtual void OnFadeGroupChanged() {}
};

// Placement of a UI object inside its parent's rectangle.
class RectTransform : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  // Layout values.
  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 AnchoredPosition() const { return anchoredPosition_; }
  Vec2 SizeDelta() const { return sizeDelta_; }
  Vec3 LocalScale() const { return localScale_; }
  float LocalRotation() const { return rotation_; }  // degrees about z, counter-clockwise
  float LocalZ() const { return z_; }
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetLocalScale(Vec3 v);
  void SetLocalScale(float s) { SetLocalScale(Vec3{s, s, 1}); }
  void SetLocalRotation(float degrees);
  void SetLocalZ(float z) { z_ = z; }
  // Edge offsets from the anchors: lower-left corner offset, upper-right corner offset.
  Vec2 OffsetMin() const;
  Vec2 OffsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Sets the size along one axis, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the edge to the parent's same edge, `inset` from it, with `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Stretches over the whole parent (anchors 0..1, no offsets).
  void StretchToParent();

  // Computed placement.
  // The rectangle in local space (origin at the pivot).
  Rect GetRect() const;
  Vec2 Size() const { return GetRect().Size(); }
  // The pivot's position in the parent's local space.
  Vec2 LocalPosition() const;
  // The same two, given the parent's rect (walks down the tree use these to avoid recomputing
  // every ancestor).
  Rect RectInParent(const Rect& parentRect) const;
  Vec2 LocalPositionInParent(const Rect& parentRect) const;
  // Moves the pivot to a position in the parent's local space (changes the anchored position).
  void SetLocalPosition(Vec2 p);
  Affine2 LocalMatrix() const;
  Affine2 LocalToWorld() const;
  Affine2 WorldToLocal() const { return LocalToWorld().Inverse(); }
  // World position of the pivot (screen pixels under an overlay canvas).
  Vec2 WorldPosition() const { return LocalToWorld().Apply({0, 0}); }
  void SetWorldPosition(Vec2 p);
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> WorldCorners() const;
  // The axis-aligned bounds of the world corners.
  Rect WorldRect() const;
  // A screen point in this rectangle's local space (origin at the pivot).
  Vec2 ScreenToLocal(Vec2 screen) const { return WorldToLocal().Apply(screen); }
  Vec2 LocalToScreen(Vec2 local) const { return LocalToWorld().Apply(local); }
  bool ContainsScreenPoint(Vec2 screen) const { return GetRect().Contains(ScreenToLocal(screen)); }

  // Hierarchy.
  // The rect transform of the nearest ancestor that has one, or null.
  RectTransform* ParentRect() const;
  // Moves the object under `parent` (null: a root). With `worldPositionStays` the local values
  // are changed so that the world position, rotation and scale stay; otherwise the local values
  // (anchors, anchored position, size delta, rotation, scale) are kept.
  void SetParent(SceneObject* parent, bool worldPositionStays, int index = -1);
  void SetParent(RectTransform* parent, bool worldPositionStays, int index = -1) {
    SetParent(parent ? &parent->Object() : nullptr, worldPositionStays, index);
  }

  // Tells UI components of this object and of every descendant that their rect changed.
  void NotifyDimensionsChanged();

 protected:
  void OnParentChanged() override;
  void OnChildrenChanged() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Changed(bool dimensions);
  void MarkParentLayout();

  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_, sizeDelta_{100, 100};
  Vec3 localScale_{1, 1, 1};
  float rotation_ = 0, z_ = 0;
};

// Alpha, interactability and pointer blocking for a subtree. Nested groups multiply their alpha;
// a subtree is interactable (blocks pointer input) only when every group on the way is.
class FadeGroup : public UIBehaviour {
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool blocks);
  // Stops the walk up: groups above this one do not apply to the subtree.
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool ignore);

  // Effective values for an object, from every enabled group on it and its ancestors.
  static float EffectiveAlpha(const SceneObject& object);
  static bool EffectiveInteractable(const SceneObject& object);
  static bool EffectiveBlocksRaycasts(const SceneObject& object);

 protected:
  void OnEnable() override { Notify(); }
  void OnDisable() override { Notify(); }

 private:
  void Notify();
  float alpha_ = 1;
  bool interactable_ = true, blocksRaycasts_ = true, ignoreParentGroups_ = false;
};

// Clips the drawing and the pointer input of its descendants to its rectangle (the axis-aligned
// bounds of its world corners). The mask object's own graphic is drawn unclipped by it, and only
// when `showMaskGraphic` is set.
class Mask : public UIBehaviour {
 public:
  bool showMaskGraphic = true;
  // The clip rectangle in screen pixels.
  Rect ScreenRect() const { return RectT().WorldRect(); }
};

// Marks a subtree that the renderer may draw from a picture of itself kept between frames (a big
// picture at rest): its object's own graphics and every descendant, which must all lie inside the
// object's rectangle, the first of them an opaque cover of it. Changes no pixel.
class CachedView : public UIBehaviour {
 public:
  // The descendant whose movement pans the view, if any: while only its position changes the
  // picture scrolls with it and only what comes into view is drawn.
  Ref<RectTransform> content;
};

// A drawable UI element. Subclasses replace OnPopulateMesh; mesh effects on the same object
// (Outline) then modify the result. A graphic marked dirty rebuilds its mesh once, in the mesh
// stage of the frame (or when its mesh is read).
class Graphic : public UIBehaviour {
 public:
  Graphic();
  ~Graphic() override;

  // Appearance.
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& color);
  // The material; the default material when none was set.
  const std::shared_ptr<Material>& GetMaterial() const;
  void SetMaterial(std::shared_ptr<Material> material);
  // The texture the mesh samples; a white texture by default.
  virtual std::shared_ptr<Texture> MainTexture() const { return WhiteTexture(); }

  // Pointer input.
  bool raycastTarget = true;
  // Whether a screen point hits this graphic; by default its rectangle.
  virtual bool Raycast(Vec2 screenPoint) const;

  // Mesh.
  void SetVerticesDirty();
  void SetMaterialDirty();
  void SetAllDirty() {
    SetVerticesDirty();
    SetMaterialDirty();
  }
  bool IsDirty() const { return verticesDirty_ || MeshStale(); }
  // The mesh, in the local space of the rect transform; rebuilt first when dirty.
  const Mesh& GetMesh();
  // Rebuilds now if dirty.
  void Rebuild();
  // Grows each time the mesh is rebuilt, so renderers can cache per graphic.
  std::uint64_t MeshVersion() const { return meshVersion_; }
  std::uint64_t MaterialVersion() const { return materialVersion_; }
  // The built mesh, for an edit in place that keeps its shape (one region recoloured, one number
  // hidden) instead of a rebuild; counts as a new mesh version. Null when a rebuild is due anyway.
  Mesh* EditMesh();
  // Vertices the fill made, before mesh effects added theirs. Effects that keep a triangle stream
  // (an outline) repeat these in blocks of this size, so vertex j of every block derives from
  // populated vertex j.
  std::size_t PopulatedVertexCount() const { return populatedVertices_; }
  // The nearest canvas above (or on) this object.
  Canvas* GetCanvas() const;
  // The triangles of `mesh` (this graphic's, as its fill made it) that may reach into `area`, a
  // rectangle in local space: their indices, three per triangle, in mesh order, so the renderer
  // transforms and sends only those. False (the default): all of them. Graphics with big meshes
  // that know where their triangles lie answer it cheaply.
  virtual bool TrianglesIn(const Mesh& mesh, const Rect& area, std::vector<std::uint32_t>& out) {
    (void)mesh, (void)area, (void)out;
    return false;
  }

 protected:
  // Fills `mesh` (cleared before) in local space. Default: one quad over the rectangle.
  virtual void OnPopulateMesh(Mesh& mesh);
  void OnEnable() override { SetAllDirty(); }
  void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }
  // True when the mesh went out of date for a reason the graphic checks itself (a glyph atlas
  // that grew).
  virtual bool MeshStale() const { return false; }
  // Helper: a vertex at `p` with this graphic's colour and texture coordinates `uv`.
  UIVertex MakeVertex(Vec2 p, Vec2 uv) const;
  // Gives the mesh's memory back (a big mesh that will not be drawn for a while); it is built
  // again when next read.
  void ReleaseMesh();

 private:
  Color color_ = Color::White();
  std::shared_ptr<Material> material_;
  Mesh mesh_;
  bool verticesDirty_ = true;
  std::size_t populatedVertices_ = 0;
  std::uint64_t meshVersion_ = 0, materialVersion_ = 0;
};

// A component that changes the mesh of the graphic on its object after the fill (outline,
// gradient). Enabling, disabling or changing one marks the graphic dirty.
class MeshEffect : public UIBehaviour {
 public:
  virtual void ModifyMesh(Mesh& mesh) = 0;

 protected:
  void OnEnable() override { MarkGraphicDirty(); }
  void OnDisable() override { MarkGraphicDirty(); }
  void MarkGraphicDirty();
};

// A camera for canvases that are not screen overlays. Our canvases map screen pixels one-to-one,
// so it carries no projection of its own.
class Camera : public Component {};

// One graphic to draw, as the renderer receives it from the canvas walk.
struct DrawItem {
  Graphic* graphic = nullptr;
  Affine2 toScreen;  // local space of the graphic to screen pixels (origin bottom-left)
  float alpha = 1;   // product of the fade groups above it
  bool clipped = false;
  Rect clipRect;  // screen pixels (origin bottom-left), when clipped
};

// The draw items [first, end) of one CachedView's subtree, and its rectangle's bounds in screen
// pixels (origin bottom-left).
struct CachedRange {
  const CachedView* view = nullptr;
  std::size_t first = 0, end = 0;
  Rect rect;
};

// The root of a UI tree drawn over the screen. Its rect covers the screen in canvas units; its
// scale factor maps canvas units to pixels.
class Canvas : public UIBehaviour {
 public:
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Camera* worldCamera = nullptr;
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  // 0 matches the width, 1 the height; values between blend them logarithmically.
  float matchWidthOrHeight = 0;
  float constantScaleFactor = 1;  // for ConstantPixelSize
  int sortingOrder = 0;           // higher draws on top and takes pointer input first

  float ScaleFactor() const { return scaleFactor_; }
  // Applies the screen size (pixels) to the scale factor and the root rectangle.
  void UpdateScreen(Vec2 screenSize);
  // Graphics in draw order (depth first, sibling order), with their fade alpha and clip.
  // Inactive, disabled, fully transparent and fully clipped graphics are left out.
  void CollectDrawItems(std::vector<DrawItem>& out) const;
  // The same, and the items of each enabled CachedView's subtree that has any, in draw order.
  void CollectDrawItems(std::vector<DrawItem>& out, std::vector<CachedRange>& cached) const;
  // Every graphic that takes pointer input at `screen`, topmost first.
  void RaycastAll(Vec2 screen, std::vector<Graphic*>& out) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  float scaleFactor_ = 1;
  Vec2 screenSize_{0, 0};
};

// Pointer events.
struct PointerEventData {
  using Button = PointerButton;
  int pointerId = 0;
  Vec2 position;       // screen pixels now
  Vec2 delta;          // since the last event of this pointer
  Vec2 pressPosition;  // where it went down
  Vec2 scrollDelta;    // scroll events
  Button button = Button::Left;
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  SceneObject* pressRaycast = nullptr;    // the graphic's object hit at the press
  SceneObject* pointerPress = nullptr;    // the object that took the press
  SceneObject* pointerDrag = nullptr;     // the object that took the drag
  SceneObject* pointerEnter = nullptr;    // the object under the pointer
  SceneObject* currentRaycast = nullptr;  // the graphic's object hit by this event
};

// Pointer input hooks for components. Each returns true when it handled the event; false lets the
// event bubble to the next component on the object and then to the parent. Up and click go to
// the object that took the press; drag and end drag to the object that took the begin drag.
class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual bool OnPointerEnter(PointerEventData&) { return false; }
  virtual bool OnPointerExit(PointerEventData&) { return false; }
  virtual bool OnPointerDown(PointerEventData&) { return false; }
  virtual bool OnPointerUp(PointerEventData&) { return false; }
  virtual bool OnPointerClick(PointerEventData&) { return false; }
  // At the press, before a drag may start (scroll views stop their inertia here).
  virtual bool OnInitializePotentialDrag(PointerEventData&) { return false; }
  virtual bool OnBeginDrag(PointerEventData&) { return false; }
  virtual bool OnDrag(PointerEventData&) { return false; }
  virtual bool OnEndDrag(PointerEventData&) { return false; }
  virtual bool OnScroll(PointerEventData&) { return false; }
};

// Routes this frame's pointer events to handlers.
class EventSystem {
 public:
  explicit EventSystem(UISystem& ui) : ui_(ui) {}

  // Pixels a pressed pointer moves before it drags (and can no longer click).
  float dragThreshold = 10;

  // The topmost graphic that takes pointer input at `screen`, over every canvas; null if none.
  Graphic* RaycastTop(Vec2 screen) const;
  // Routes the frame's events of `input` (the dispatch stage).
  void Process(const InputSystem& input);
  // Pointers currently down or known, by id.
  const PointerEventData* Pointer(int id) const;
  // The selected object (keyboard focus: input fields); set by presses.
  SceneObject* Selected() const { return selected_.Get(); }
  void SetSelected(SceneObject* object);

  // Sends an event to the first handler on `object` or its ancestors that takes it; returns the
  // object of that handler, or null.
  using HandlerCall = bool (IPointerHandler::*)(PointerEventData&);
  static SceneObject* Bubble(SceneObject* object, HandlerCall call, PointerEventData& data);

 private:
  struct PointerState {
    PointerEventData data;
    Ref<SceneObject> press, drag, enter, pressHit;
    bool down = false;
  };
  PointerState& State(int id);
  void Down(PointerState& s, Vec2 position, PointerButton button);
  void Move(PointerState& s, Vec2 position);
  void Up(PointerState& s, Vec2 position, bool canceled);
  void UpdateHover(PointerState& s, SceneObject* hit);
  void Refresh(PointerState& s);

  UISystem& ui_;
  std::vector<PointerState> pointers_;
  Ref<SceneObject> selected_;
};

// The UI of one engine: input, event routing, canvases, layout and mesh rebuilds, the screen and
// its safe area, the default font. One per engine, held by its services
// (`engine.Services().ui.Emplace(engine)`); it registers its frame-stage hooks and removes them
// when destroyed.
class UISystem {
 public:
  explicit UISystem(Engine& engine);
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  Engine& GetEngine() const { return engine_; }
  InputSystem& Input() { return input_; }
  EventSystem& Events() { return events_; }

  // Screen.
  // Pixels; the window sets it on every resize. Also tells the input system.
  void SetScreenSize(int width, int height);
  Vec2 ScreenSize() const { return screenSize_; }
  // The device safe area in pixels, origin at the bottom-left. The whole screen unless set.
  Rect SafeArea() const;
  void SetSafeArea(const Rect& pixels) {
    safeArea_ = pixels;
    hasSafeArea_ = true;
  }
  // Simulates a notch and a home bar: the safe area is the screen less `top` and `bottom` pixels.
  void SimulateNotch(float top, float bottom);
  void ClearSafeArea() { hasSafeArea_ = false; }

  // Canvases in draw order (sorting order, then the order they were enabled).
  std::vector<Canvas*> Canvases() const;

  // Frame stages; registered as engine hooks, public for custom loops.
  void RunInput();
  void RunEventDispatch();
  void RunLayout();
  void RunMeshes();

  // Dirty tracking.
  void MarkLayoutDirty(RectTransform& root);
  // Rebuilds every layout marked dirty, now.
  void RebuildLayouts();
  // Rebuilds the layout of one subtree now; marks made meanwhile are dropped (they are done).
  void RebuildLayout(RectTransform& root);
  bool RebuildingLayout() const { return rebuildingLayout_; }
  // Rebuilds the meshes of every dirty graphic under an active canvas, now.
  void RebuildGraphics();
  // The same, but graphics faded out (alpha 0) only until `hiddenBudget` has passed since the
  // call; the frame's mesh stage runs it with a few milliseconds.
  void RebuildGraphics(std::chrono::microseconds hiddenBudget);

  // Fonts: text without a font of its own uses this one.
  void SetDefaultFont(std::shared_ptr<Font> font) { defaultFont_ = std::move(font); }
  const std::shared_ptr<Font>& DefaultFont() const { return defaultFont_; }

 private:
  friend class Canvas;
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);

  Engine& engine_;
  InputSystem input_;
  EventSystem events_{*this};
  std::vector<Engine::HookHandle> hooks_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<RectTransform>> dirtyLayouts_;
  Vec2 screenSize_{1080, 1920};
  Rect safeArea_;
  bool hasSafeArea_ = false;
  bool rebuildingLayout_ = false;
  std::shared_ptr<Font> defaultFont_;
};

// Insets `rect` vertically into the device safe area: the top edge moves down by the top margin
// and the bottom edge up by the bottom margin, each in canvas units (pixels / the canvas's scale
// factor); horizontal offsets are kept. Does nothing outside a canvas or without a UI system.
void ApplySafeArea(RectTransform& rect);

}  // namespace tintaro
