// The texts of the app's shares: the subject and the invitation texts, each ending in the store
// page address where it carries one. Plain data; any thread.
#pragma once

#include <string>

namespace tintaro {

struct SHARE_INFO {
  static constexpr const char* SUBJECT = "Check out this fun and challenging puzzle game!";

  static std::string GetText1(const std::string& url);
  static std::string GetText2(const std::string& url);
  static std::string GetText3(const std::string& url);
  static std::string GetText4(const std::string& url);
  static std::string GetText5(const std::string& url);
  static std::string GetMessengerText(const std::string& url);
  static std::string GetFacebookGroupText1(const std::string& url);
  static std::string GetFacebookFeedText1(const std::string& url);
  static std::string GetFacebookFeedText2(const std::string& url);
};

}  // namespace tintaro
