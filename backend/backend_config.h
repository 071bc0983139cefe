// The settings of tintaro-backend: defaults, a "key = value" config file and command-line flags
// (flags win), and the help text.
#pragma once

#include <string>
#include <vector>

#include "account_service.h"
#include "http_api.h"

namespace tintaro::backend {

struct BackendConfig {
  std::string host = "127.0.0.1";
  int port = 8640;
  // "sqlite:PATH" or a PostgreSQL connection string. The environment variable
  // TINTARO_BACKEND_DATABASE is read when neither flag nor file sets it, so a database password
  // need not appear on a command line.
  std::string database = "sqlite:tintaro-backend.db";
  ServiceSettings service;
  HttpSettings http;
};

// Parses `args` (without the program name). Returns false with a report in `error` on a bad
// flag or value; sets `help` when --help was asked.
bool ParseBackendConfig(const std::vector<std::string>& args, BackendConfig* config, bool* help,
                        std::string* error);

std::string BackendHelp();

}  // namespace tintaro::backend
