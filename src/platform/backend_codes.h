// The error codes of the game backend's protocol, shared by the server (backend/) and the client
// (platform/backend.h).
#pragma once

namespace tintaro {

// Codes of failures that client and server tell apart.
enum BackendErrorCode : int {
  kBackendOk = 0,
  kBackendInvalidParameters = 1000,
  kBackendAccountNotFound = 1001,
  kBackendEmailAddressNotAvailable = 1006,
  kBackendInvalidPassword = 1008,
  kBackendNotSignedIn = 1010,
  // A provider's identity token that does not verify (signature, issuer, audience or expiry).
  kBackendIdentityRefused = 1011,
  // A conditional progress upload named a generation that is no longer the stored one.
  kBackendProgressConflict = 1020,
  kBackendTooManyRequests = 1199,
  kBackendServerFault = 1500,
  // The client's own: no answer (refused, unreachable, timed out), or an answer that is not
  // the backend's.
  kBackendUnreachable = 1501,
  kBackendBadAnswer = 1502,
};

}  // namespace tintaro
