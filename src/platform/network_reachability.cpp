/*
 * Tells from the interface list which kind of network the device has, and picks hosts out of URLs
 * and recognises loopback ones. Reachability is read afresh on each call, with nothing cached. The
 * host helpers work on text alone, without resolving names.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/network.h"

namespace tintaro {

namespace {

bool IsCarrierInterface(std::string_view name) {
  // A prefix match, so "wwan0" and "rmnet_data1" both count.
  for (std::string_view prefix : {"wwan", "ppp", "rmnet", "ccmni"})
    if (name.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace

NetworkReachability DeviceReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool lan = false, carrier = false;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    // An interface can be listed without an address, and the family check below would then read
    // through null.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
    if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
    if (a->ifa_addr->sa_family != AF_INET && a->ifa_addr->sa_family != AF_INET6) continue;
    (IsCarrierInterface(a->ifa_name ? a->ifa_name : "") ? carrier : lan) = true;
  }
  freeifaddrs(list);
  // Checked first, so Wi-Fi and a modem both up give the local network.
  if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                 : NetworkReachability::NotReachable;
}

bool DeviceHasNetwork() {
  return DeviceReachability() != NetworkReachability::NotReachable;
}

bool IsLoopbackHost(std::string_view host) {
  std::string h(host);
  std::transform(h.begin(), h.end(), h.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // UrlHost keeps the brackets of an IPv6 host, so "[::1]" is reduced to "::1" before comparing.
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0;
}

std::string UrlHost(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    return std::string(rest.substr(0, close == std::string_view::npos ? rest.size() : close + 1));
  }
  return std::string(rest.substr(0, rest.find(':')));
}

}  // namespace tintaro
