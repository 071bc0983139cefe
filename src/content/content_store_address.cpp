#include "content/content_store_address.h"

namespace tintaro {

std::string ContentBucketAddress(std::string_view host, std::string_view bucketId) {
  if (host.empty() || bucketId.empty()) return {};
  // The id becomes part of a path: only the characters bucket ids are made of.
  for (char c : bucketId) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return {};
  }
  while (!host.empty() && host.back() == '/')
    host.remove_suffix(1);
  return std::string(host) + "/client_api/v1/buckets/" + std::string(bucketId) +
         "/release_by_badge/latest/entry_by_path/content";
}

}  // namespace tintaro
