/*
 * Runs a replay as a small state machine: Play takes the fill order and starts the preparation,
 * and Update polls for its result, then draws frames, holds the last one and fades out. Play takes
 * a hold on the level, which is released by whichever of Update and Stop collects the prepared
 * result. The image object is created once and reused, while each replay gets a new texture.
 */
#include "coloring/replay_player.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "coloring/level_data.h"
#include "coloring/level_save_data.h"
#include "coloring/load_manager.h"
#include "coloring/picture_area.h"
#include "coloring/picture_creator.h"
#include "coloring/replay_exporter.h"
#include "coloring/time_lapse.h"
#include "foundation/ui_animation.h"
#include "platform/ui.h"

namespace tintaro {

ReplayPlayer::ReplayPlayer() = default;

ReplayPlayer::~ReplayPlayer() {
  if (preparing_.valid()) preparing_.wait();
}

bool ReplayPlayer::Play(LevelData& level) {
  // Must come before levelId_ is overwritten, because Stop releases the earlier level by that id.
  // An earlier replay therefore ends even when this call returns false.
  Stop();
  LoadManager* loads = LoadManager::Exists() ? LoadManager::Instance() : nullptr;
  const LevelFileData* file = loads ? loads->GetLevelFileData(level.Id()) : nullptr;
  if (!file) return false;
  // Held until the worker has drawn what it needs; the replay itself reads only its own copy.
  loads->LoadLevel(level, nullptr);
  levelId_ = level.Id();
  std::vector<int> order;
  if (ILevelProgressStore* store = LevelData::ProgressStore()) {
    const LevelSaveData& save = store->GetLevelSaveData(level.Id());
    order.assign(save.coloredRegions.begin(), save.coloredRegions.end());
  }
  // As many pixels as the view shows, up to maxSide.
  const Rect view = RectT().WorldRect();
  // A view 1080 pixels long is drawn at 720 with the default maxSide. maxSide must be at least 64,
  // as std::clamp needs its bounds in order.
  const int side = std::clamp(static_cast<int>(std::max(view.width, view.height)), 64, maxSide);
  preparing_ = std::async(std::launch::async, [file, order = std::move(order), side] {
    return std::make_unique<TimeLapse>(*file, order, side);
  });
  seconds_ = ReplayExporter::ReplaySeconds(order.size());
  state_ = State::Preparing;
  return true;
}

void ReplayPlayer::Stop() {
  if (state_ == State::Preparing && preparing_.valid()) {
    // The worker reads the level's parsed file, so the level may be released only after it has
    // finished.
    preparing_.wait();
    preparing_ = {};
    if (LoadManager::Exists()) LoadManager::Instance()->ReleaseLevel(levelId_);
  }
  if (state_ != State::Idle) Show(false);
  state_ = State::Idle;
  lapse_.reset();
}

float ReplayPlayer::Shown() const {
  if (!lapse_ || lapse_->Fills() == 0) return state_ == State::Idle ? 0.f : 1.f;
  return static_cast<float>(shownFills_ / static_cast<double>(lapse_->Fills()));
}

void ReplayPlayer::Update() {
  const double step = GetEngine().Time().unscaledDeltaTime;
  switch (state_) {
    case State::Idle:
      return;
    case State::Preparing: {
      // A zero wait only polls, so the main thread does not block on the worker.
      if (preparing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
      // get() leaves the future invalid, so a later Stop cannot release the level a second time.
      lapse_ = preparing_.get();
      if (LoadManager::Exists()) LoadManager::Instance()->ReleaseLevel(levelId_);
      if (!lapse_ || lapse_->Width() <= 0) {
        state_ = State::Idle;
        return;
      }
      texture_ = std::make_shared<PixelTexture>(lapse_->Width(), lapse_->Height());
      if (!image_) {
        SceneObject& object = Object().CreateChild("replay_image");
        object.AddComponent<RectTransform>().StretchToParent();
        image_ = &object.AddComponent<Image>();
        image_->raycastTarget = false;
      }
      image_->SetSprite(Sprite::Whole(texture_, "replay"));
      elapsed_ = 0;
      // The opening frame is drawn before the fade-in, so the new texture already has its content
      // when it appears.
      DrawFrame(0);
      Show(true);
      state_ = State::Playing;
      return;
    }
    case State::Playing: {
      elapsed_ += step;
      const double t = std::min(1.0, elapsed_ / seconds_);
      // Eases in and out: at a quarter of the time t * t * (3 - 2 * t) is about 0.156, or 31 of
      // 200 fills; at half time it is exactly half. Because t is capped at 1, the last frame has
      // every fill before the hold begins.
      DrawFrame(t * t * (3 - 2 * t) * static_cast<double>(lapse_->Fills()));
      if (t >= 1) {
        state_ = State::Holding;
        elapsed_ = 0;
      }
      return;
    }
    case State::Holding:
      elapsed_ += step;
      if (elapsed_ >= holdSeconds) {
        Show(false);
        state_ = State::Idle;
      }
      return;
  }
}

void ReplayPlayer::OnDestroy() {
  Stop();
}

void ReplayPlayer::Align() {
  PictureCreator* creator = pictureArea ? pictureArea->pictureCreator : nullptr;
  RectTransform* picture = creator ? creator->Object().GetComponent<RectTransform>() : nullptr;
  if (!image_ || !picture) return;
  const Rect world = picture->WorldRect();
  RectTransform& parent = RectT();
  const Vec2 a = parent.ScreenToLocal(world.Min()), b = parent.ScreenToLocal(world.Max());
  RectTransform& mine = image_->RectT();
  mine.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // The anchors are at the parent's centre, so the position is an offset from it: a picture
  // midpoint at x 300 in a rectangle centred on 250 gives 50.
  mine.SetAnchoredPosition(Vec2{(a.x + b.x) / 2, (a.y + b.y) / 2} - parent.GetRect().Center());
  mine.SetSizeDelta({std::abs(b.x - a.x), std::abs(b.y - a.y)});
}

void ReplayPlayer::DrawFrame(double fills) {
  shownFills_ = fills;
  // Aligning with each drawn frame lets the replay follow zooming and panning while it plays.
  Align();
  lapse_->Render(fills, texture_->MutablePixels());
  texture_->MarkChanged();
  if (image_) image_->SetVerticesDirty();
}

void ReplayPlayer::Show(bool shown) {
  FadeGroup& group = CG();
  // The replay never takes input, even when fully visible.
  group.SetBlocksRaycasts(false);
  UIAnimation& fade = UIAnimation::Alpha(group, shown ? 1.f : 0.f, shown ? 0.2f : fadeSeconds);
  fade.Play();
}

}  // namespace tintaro
