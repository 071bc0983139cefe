/*
 * Builds the widgets for content loading and wires them to the components that drive them. The
 * load manager already on the managers object gets the progress bar, a new update check gets the
 * status text and retry button, and a new screen loader gets the addresses, the parent and the
 * component kinds for remote templates. The kinds carry callbacks that resolve fonts, sprites,
 * featured levels and the image host's address when a template asks for them. The builder itself
 * starts no download; it only fills in fields.
 */
#include "screens/content_delivery.h"

#include "coloring/level_list_item.h"
#include "coloring/load_manager.h"
#include "coloring/main_screen.h"
#include "content/check_update_and_download.h"
#include "content/discover_components.h"
#include "content/remote_image_manager.h"
#include "content/remote_screen_loader.h"
#include "content/template_builder.h"
#include "platform/content_service.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "screens/home.h"
#include "screens/library.h"

namespace tintaro::app {

namespace {

// Owns the component kinds the remote templates may use, for as long as the loader lives.
class RemoteTemplateKinds : public Component {
 public:
  TemplateComponents kinds;
};

// Looks at direct children only and returns the first match, or null when there is none.
SceneObject* FindChild(SceneObject& object, std::string_view name) {
  for (std::size_t i = 0; i < object.ChildCount(); ++i)
    if (object.Child(i).Name() == name) return &object.Child(i);
  return nullptr;
}

// A featured level is shown as the library's thumbnail cell; its click opens the level.
void ShowFeaturedLevel(Engine& engine, SceneObject& object, LevelData& level) {
  // Needs the cell template to be registered by then; if no cell comes back, the featured object
  // stays empty.
  SceneObject* cell = engine.Instantiate(kLevelCellTemplate, &object);
  if (!cell) return;
  if (auto* item = cell->GetComponent<LevelListItem>()) {
    item->Initialize(&level);
    item->Setup(&level);
  }
  if (auto* button = cell->GetComponent<Button>()) {
    // The click goes to the FeaturedLevel on the parent object, not to the cell's own item. If
    // that component is absent or gone, the click does nothing.
    Ref<FeaturedLevel> featured(object.GetComponent<FeaturedLevel>());
    button->onClick += [featured] {
      if (FeaturedLevel* f = featured.Get()) f->OnClick();
    };
  }
}

}  // namespace

ContentDelivery BuildContentDelivery(const Kit& kit, SceneObject& managers, MainScreen& home,
                                     SceneObject& panels) {
  Engine& engine = kit.engine;
  const Look& look = *kit.look;
  ContentDelivery out;

  // The strip above the navigation: the pre-download's progress, then the update's status.
  SceneObject& strip = AddBand(engine, panels, "content_status", Edge::Bottom, 150);
  strip.GetComponent<RectTransform>()->SetAnchoredPosition({0, kNavBarHeight + 180});
  SceneObject& progress = AddAt(engine, strip, "predownload", {0.5f, 0.5f}, {0, 0}, {760, 90});
  AddImage(progress, look.pill, theme::kInk).raycastTarget = false;
  SceneObject& track = AddStretched(engine, progress, "track", 12);
  // The track is inset by 12 all round, then its right edge is moved in to 150 to make room for
  // the percent band. The -12 is repeated because the call sets both the right and the top inset.
  track.GetComponent<RectTransform>()->SetOffsetMax({-150, -12});
  Image& fill = AddImage(track, look.pill, theme::kAccent);
  fill.raycastTarget = false;
  // Filled lets the load manager show progress through the fill amount alone, without resizing the
  // image; 0 matches the "0%" beside it.
  fill.SetType(Image::Type::Filled);
  fill.SetFillMethod(Image::FillMethod::Horizontal);
  fill.SetFillAmount(0);
  SceneObject& percent = AddBand(engine, progress, "percent", Edge::Right, 150);
  Text& percentText = AddText(percent, "0%", look.bold, theme::kBody, Color::White());

  // The load manager must be on the managers object before this runs. Without it the bar is still
  // built, but nothing drives it and the returned pointer is null.
  LoadManager* loadManager = managers.GetComponent<LoadManager>();
  if (loadManager) {
    loadManager->progressBar = &fill;
    loadManager->progressText = &percentText;
    loadManager->progressUI = &progress;
    // loadManager->dailyRewardPanel: the daily reward's own builder points it at its panel.
  }

  // The update check: its status is shown only with the retry button, after a failure.
  SceneObject& retry = AddAt(engine, strip, "update_retry", {0.5f, 0.5f}, {0, 0}, {980, 140});
  Image& card = AddImage(retry, look.rounded, theme::kInk);
  Button& retryButton = WithSound(retry.AddComponent<Button>());
  retryButton.targetGraphic = &card;
  SceneObject& status = AddStretched(engine, retry, "status", 14);
  // The label band is 190 wide, so the text stops at 200, 10 units short of it.
  status.GetComponent<RectTransform>()->SetOffsetMax({-200, -14});
  Text& statusText =
      AddText(status, "", look.regular, theme::kCaption, Color::White(), TextAnchor::LowerLeft);
  AddText(AddBand(engine, retry, "label", Edge::Right, 190), kit.Text("retry"), look.bold,
          theme::kButton, theme::kGold);
  // The update check sits on an object of its own, so switching this one off does not switch off
  // the check.
  retry.SetActive(false);
  SceneObject& updater = engine.CreateObject("content_update", &managers);
  CheckUpdateAndDownload& update = updater.AddComponent<CheckUpdateAndDownload>();
  update.updateText = &statusText;
  update.retryBtn = &retryButton;

  // The Discover screen from the content host, behind the home screen's other sub-screens.
  SceneObject& remote = engine.CreateObject("remote_screens", &managers);
  // The loader is given only a pointer to these kinds, so they live in a component on the loader's
  // own object; a local variable would be gone when this function returns.
  RemoteTemplateKinds& kinds = remote.AddComponent<RemoteTemplateKinds>();
  std::shared_ptr<const Look> shared = kit.look;
  // A name other than "bold" falls back to the regular font, while an unknown sprite name below
  // yields null.
  kinds.kinds.fonts = [shared](std::string_view name) {
    return name == "bold" ? shared->bold : shared->regular;
  };
  kinds.kinds.sprites = [shared](std::string_view name) -> std::shared_ptr<Sprite> {
    if (name == "rounded") return shared->rounded;
    if (name == "pill") return shared->pill;
    if (name == "circle") return shared->circle;
    return nullptr;
  };
  RegisterDiscoverComponents(kinds.kinds, [&engine](SceneObject& object, LevelData& level) {
    ShowFeaturedLevel(engine, object, level);
  });
  // The banner's pictures are served beside the content (images/ on the content host).
  RegisterRemoteImageComponents(kinds.kinds, [&engine] {
    // Asked for at each call, so the address is the service's current one; without a content
    // service it is empty.
    ContentService* content = engine.Services().content.get();
    return content ? content->BaseAddress() : std::string();
  });
  SceneObject* subScreens = FindChild(home.Object(), "sub_screens");
  // When the home screen has no "sub_screens" child, the button goes on the home object itself.
  SceneObject& discoverRetry = AddAt(engine, subScreens ? *subScreens : home.Object(),
                                     "discover_retry", {0.5f, 0}, {0, 40}, {760, 120});
  // Added before the button, whose click handler needs a Ref to it.
  RemoteScreenLoader& loader = remote.AddComponent<RemoteScreenLoader>();
  Ref<RemoteScreenLoader> loaderRef(&loader);
  AddButton(engine, look, discoverRetry, "button", {0.5f, 0.5f}, {0, 0}, {760, 120},
            kit.Text("discoverRetry"), theme::kAccent, Color::White(), [loaderRef] {
              if (RemoteScreenLoader* l = loaderRef.Get()) l->ManualRetryLoadingDiscoverScreen();
            });
  discoverRetry.SetActive(false);
  loader.discoverScreenAddress = kDiscoverScreenAddress;
  loader.templateAddress = kRemoteTemplateAddress;
  loader.templateName = "RemoteTemplate";
  loader.mainScreenParent = subScreens;
  loader.netRetryButton = &discoverRetry;
  loader.components = &kinds.kinds;

  out.loadManager = loadManager;
  out.update = &update;
  out.remoteScreens = &loader;
  out.progress = &progress;
  out.updateRetry = &retry;
  out.discoverRetry = &discoverRetry;
  return out;
}

}  // namespace tintaro::app
