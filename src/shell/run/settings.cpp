#include "shell/run/settings.h"

#include "platform/http/body_limit.h"

namespace tolvane::shell {

Settings readSettings(const client::EnvLookup& env) {
  Settings settings;
  settings.maxBodyBytes = http::maxBodyBytesSetting(env(std::string(http::kMaxBodyBytesVariable)));
  settings.transport = client::transportSettings(env);
  if (settings.transport && !settings.maxBodyBytes) {
    settings.transport = settings.maxBodyBytes.error();
  } else if (settings.transport) {
    settings.transport->maxBodyBytesSetting = *settings.maxBodyBytes;
  }
  settings.term = env("TERM").value_or("");
  return settings;
}

}  // namespace tolvane::shell
