// A popup for tests that stands in for an authored one: it remembers what it was opened with.
#pragma once

#include "foundation/popup.h"

namespace tintaro::testing {

class RecordingPopup : public Popup {
 public:
  Payload lastInput;
  int shows = 0;

 protected:
  void OnShowing(const Payload& inData) override {
    lastInput = inData;
    ++shows;
  }
};

}  // namespace tintaro::testing
