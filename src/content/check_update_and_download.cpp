/*
 * Runs the content update as one routine that waits for each service operation in turn:
 * initialise, check, apply, then measure and download per catalogue. Each step needs the result of
 * the one before, so a failure ends the run through OnError. The status text doubles as a running
 * log: most steps append to text_, and the retry button starts again from the first step.
 */
#include "content/check_update_and_download.h"

#include <cstdio>
#include <vector>

#include "coloring/load_manager.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tintaro {

namespace {

// "{0:P}": the fraction as a percentage with two decimals, "50.00%".
std::string PercentText(float fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(fraction) * 100.0);
  return text;
}

}  // namespace

void CheckUpdateAndDownload::Start() {
  if (retryBtn) {
    // The press handler looks the component up through a Ref, so a press after the component is
    // gone does nothing.
    Ref<CheckUpdateAndDownload> self(this);
    retryBtn->onClick += [self] {
      if (CheckUpdateAndDownload* update = self.Get())
        update->StartRoutine(update->DoUpdateAddressadble());
    };
  }
  StartRoutine(DoUpdateAddressadble());
}

ContentService* CheckUpdateAndDownload::Content() const {
  if (contentService) return contentService;
  return GetEngine().Services().content.get();
}

// The text is kept in text_ even without a text object, since later messages are built by
// appending to it.
void CheckUpdateAndDownload::SetText(std::string text) {
  text_ = std::move(text);
  if (updateText) updateText->SetText(text_);
}

Routine CheckUpdateAndDownload::DoUpdateAddressadble() {
  ContentService* content = Content();
  if (!content) {
    OnError("Initialize Error\nno content service");
    co_return;
  }
  running_ = true;
  // Every operation still held is given back when the routine ends, however it ends.
  std::vector<ContentOperationPtr> held;
  auto release = [&held, content] {
    for (const ContentOperationPtr& op : held)
      content->Release(op);
    held.clear();
  };
  // The error text is read from the operation before release hands it back. Callers must still
  // leave the routine themselves with co_return.
  auto fail = [this, &release](const char* step, const ContentOperation& op) {
    OnError(std::string(step) + " Error\n" + op.Error());
    release();
    running_ = false;
  };

  // 1. Initialise.
  ContentOperationPtr init = content->Initialize();
  held.push_back(init);
  co_await WaitUntil([&init] { return init->IsDone(); });
  if (!init->Succeeded()) {
    fail("Initialize", *init);
    co_return;
  }

  // 2-3. Which catalogues changed.
  ContentOperationPtr check = content->CheckForCatalogUpdates();
  held.push_back(check);
  co_await WaitUntil([&check] { return check->IsDone(); });
  if (!check->Succeeded()) {
    fail("CheckForCatalogUpdates", *check);
    co_return;
  }
  // Without a changed catalogue the run ends here as a success, with nothing measured or
  // downloaded.
  if (check->CatalogIds().empty()) {
    SetText(text_ + "\nNo updates found");
    Log::Info("[CheckUpdateAndDownload] No updates found");
    release();
    running_ = false;
    co_return;
  }

  // 4. Apply them.
  ContentOperationPtr update = content->UpdateCatalogs(check->CatalogIds());
  held.push_back(update);
  co_await WaitUntil([&update] { return update->IsDone(); });
  if (!update->Succeeded()) {
    fail("UpdateCatalogs", *update);
    co_return;
  }

  // 5. Measure and download what each updated catalogue lists.
  const std::vector<ContentLocator> locators = update->Locators();
  for (const ContentLocator& locator : locators) {
    std::vector<std::string> keys(locator.Keys().begin(), locator.Keys().end());
    ContentOperationPtr size = content->GetDownloadSize(keys);
    held.push_back(size);
    co_await WaitUntil([&size] { return size->IsDone(); });
    if (!size->Succeeded()) {
      fail("GetDownloadSize", *size);
      co_return;
    }
    SetText(text_ + "\nDownload size: " + std::to_string(size->DownloadSize()));
    // A size of 0 skips both the download and the level reload.
    if (size->DownloadSize() > 0) {
      ContentOperationPtr download = content->DownloadDependencies(keys);
      held.push_back(download);
      while (!download->IsDone()) {
        // Progress replaces the whole text instead of extending it, or every frame would add a
        // line. The completion message is then appended to the last percentage shown.
        SetText("Downloading: " + PercentText(download->PercentComplete()));
        co_await NextFrame();
      }
      if (!download->Succeeded()) {
        fail("DownloadDependencies", *download);
        co_return;
      }
      SetText(text_ + "\nDownload complete!");
      NotifyLoadManagerToReload();
      content->Release(download);
    }
    content->Release(size);
  }
  release();
  running_ = false;
}

// After a failed check the text gains the lines "CheckForCatalogUpdates Error", the service's
// message and "Please retry!". The log gets the message without the earlier status text.
void CheckUpdateAndDownload::OnError(const std::string& msg) {
  SetText(text_ + "\n" + msg + "\nPlease retry!");
  Log::Error("[CheckUpdateAndDownload] " + msg);
  if (retryBtn) retryBtn->Object().SetActive(true);
}

void CheckUpdateAndDownload::NotifyLoadManagerToReload() {
  // Without a load manager there is nothing to reload and the call does nothing.
  if (LoadManager::Exists()) LoadManager::Instance()->ReloadAllLevels();
}

}  // namespace tintaro
