/*
 * Hands two invitation texts ending in storeUrl to the engine's share sheet, or logs a warning and
 * stops when there is none.
 */
#include "social/share_test.h"

#include "platform/log.h"
#include "platform/services.h"
#include "platform/share_sheet.h"

namespace tintaro {

void ShareTest::ShareTestx() {
  ShareSheet* sheet = GetEngine().Services().shareSheet.get();
  if (!sheet) {
    Log::Warning("[ShareTest] There is no share sheet.");
    return;
  }
  // Both strings are built before the first share, and the list lives until the loop ends.
  for (const std::string& text :
       {"Sometimes all you need is a little splash of color.Enjoy relaxing moment with Tintaro." +
            storeUrl,
        "I'm hooked on this awesome coloring game!  Download it and let me know, so we can color "
        "together and have fun! Link:  " +
            storeUrl}) {
    ShareRequest request;
    request.text = text;
    sheet->Share(request, nullptr);
  }
}

}  // namespace tintaro
