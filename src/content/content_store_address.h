// The base addresses of the remote content store: two buckets of a hosted content-delivery
// service ("UOS" and "CCD"), each the newest release of a bucket with entries addressed by their
// path. Deployment settings (host, bucket id), not constants: the app reads them from its settings
// and hands the chosen base address to the content service. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace tintaro {

// host + "/client_api/v1/buckets/" + bucket id + "/release_by_badge/latest/entry_by_path/content".
// Empty when the host or the bucket id is empty or the id holds characters outside [A-Za-z0-9-_].
std::string ContentBucketAddress(std::string_view host, std::string_view bucketId);

struct UOS {
  std::string cdn_url;
};
struct CCD {
  std::string cds_url;
};

}  // namespace tintaro
