/*
 * Builds the invitation texts for shares as fixed English sentences, with no shared state between
 * calls. Most append the given address unchanged, so it must arrive ready to show; the two feed
 * texts ignore it and return the sentence alone.
 */
#include "social/share_info.h"

namespace tintaro {

std::string SHARE_INFO::GetText1(const std::string& url) {
  // Adjacent literals are joined at compile time, before the addition, so the address lands after
  // the final "try: ". An empty address leaves the text ending in that colon and space.
  return std::string(
             "Get $100 worth of coins right from the start – plus, our game's a blast! Give it a "
             "try: ") +
         url;
}

std::string SHARE_INFO::GetText2(const std::string& url) {
  return std::string(
             "Score $100 in coins when you log in first – and trust us, this game rocks! Try it "
             "out: ") +
         url;
}

std::string SHARE_INFO::GetText3(const std::string& url) {
  // The dash is not an ASCII character and takes three bytes in UTF-8, so size() exceeds the
  // number of characters shown.
  return std::string(
             "Kick off with $100 in coins on your first log-in – and have a blast gaming! Play "
             "now: ") +
         url;
}

std::string SHARE_INFO::GetText4(const std::string& url) {
  return std::string("Start with $100 worth of coins – and yes, our game is seriously fun!: ") +
         url;
}

std::string SHARE_INFO::GetText5(const std::string& url) {
  return std::string(
             "Get $100 in coins when you log in – and discover why our game is a hit! Download and "
             "play: ") +
         url;
}

std::string SHARE_INFO::GetMessengerText(const std::string& url) {
  return std::string(
             "Enjoy $100 worth of coins right from the start – and have fun with our game! Try it "
             "now: ") +
         url;
}

std::string SHARE_INFO::GetFacebookGroupText1(const std::string& url) {
  return std::string(
             "Grab $100 in coins from the get-go – and dive into our super fun game! Join me in "
             "the fun: ") +
         url;
}

// The address is not part of this text.
std::string SHARE_INFO::GetFacebookFeedText1(const std::string&) {
  // Still ends in a colon and space although no address follows.
  return "Start off with $100 worth of coins – and discover the joy of playing our awesome game! "
         "Try it here: ";
}

// The address is not part of this text.
std::string SHARE_INFO::GetFacebookFeedText2(const std::string&) {
  return "Score $100 in coins on your first login – and join the fun with our amazing game! Play "
         "now:   ";
}

}  // namespace tintaro
