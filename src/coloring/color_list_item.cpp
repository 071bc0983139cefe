/*
 * Dresses one pooled palette swatch: Setup resets the number and both markers, so SetSelected and
 * SetCompleted have to come after it. Parts left null are skipped.
 */
#include "coloring/color_list_item.h"

#include <string>

#include "coloring/pulse.h"
#include "coloring/readable_ink.h"

namespace tintaro {

void ColorListItem::Setup(const Color& color, int number) {
  if (colorImage) colorImage->SetColor(color);
  if (numberText) {
    numberText->SetText(std::to_string(number));
    // A reused swatch may have had its number switched off by SetCompleted.
    numberText->SetEnabled(true);
    const ReadableInk ink = InkFor(color, darkInk, lightInk);
    numberText->SetColor(ink.ink);
    if (Outline* halo = numberText->Object().GetComponent<Outline>()) {
      halo->effectColor = ink.halo;
      halo->SetDirty();
    }
  }
  if (selectedObj) selectedObj->SetActive(false);
  if (completedObj) completedObj->SetActive(false);
}

void ColorListItem::SetSelected(bool isSelected) {
  if (selectedObj) selectedObj->SetActive(isSelected);
}

void ColorListItem::Flash() {
  Pulse* pulse = Object().GetComponent<Pulse>();
  // Added at the first flash and kept, so later flashes restart the same Pulse.
  if (!pulse) {
    pulse = &Object().AddComponent<Pulse>();
    pulse->peak = 1.2f;
  }
  pulse->Restart();
}

void ColorListItem::SetCompleted() {
  if (numberText) numberText->SetEnabled(false);
  if (completedObj) completedObj->SetActive(true);
}

}  // namespace tintaro
