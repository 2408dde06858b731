#include "platform/http/curl_command.h"

#include <vector>

#include "platform/shell_words/bash_words.h"
#include "platform/shell_words/powershell_words.h"

namespace tolvane::http {

namespace {

using shell_words::posixQuoted;
using shell_words::powerShellDoubleQuotedText;
using shell_words::powerShellQuoted;

// One double-quoted PowerShell word, with each occurrence of `secret` as ${env:VARIABLE}.
std::string powershellWord(std::string_view word, std::string_view secret,
                           std::string_view variable) {
  if (secret.empty() || word.find(secret) == std::string_view::npos) {
    return powerShellQuoted(word);
  }
  std::string out = "\"";
  std::size_t from = 0;
  for (std::size_t at = word.find(secret); at != std::string_view::npos;
       at = word.find(secret, from)) {
    out += powerShellDoubleQuotedText(word.substr(from, at - from));
    out += "${env:" + std::string(variable) + "}";
    from = at + secret.size();
  }
  return out + powerShellDoubleQuotedText(word.substr(from)) + "\"";
}

// The word quoted, with each occurrence of `secret` spliced in as "$VARIABLE".
std::string shellWord(std::string_view word, std::string_view secret, std::string_view variable) {
  if (secret.empty()) return posixQuoted(word);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = word.find(secret); at != std::string_view::npos;
       at = word.find(secret, from)) {
    if (at > from) out += posixQuoted(word.substr(from, at - from));
    out += "\"$" + std::string(variable) + "\"";
    from = at + secret.size();
  }
  if (from < word.size() || out.empty()) out += posixQuoted(word.substr(from));
  return out;
}

}  // namespace

ReplayShell nativeReplayShell() {
#ifdef _WIN32
  return ReplayShell::powershell;
#else
  return ReplayShell::posix;
#endif
}

std::string curlCommand(const Request& request, std::string_view secret,
                        std::string_view secretVariable, ReplayShell shell) {
  const bool powershell = shell == ReplayShell::powershell;
  const auto quoted = [&](std::string_view word) {
    return powershell ? powershellWord(word, secret, secretVariable)
                      : shellWord(word, secret, secretVariable);
  };
  const std::string method = request.method.empty() ? "GET" : request.method;
  // The same choices as the client: these methods always send a body, an empty one if need be.
  const bool sendsBody =
      request.body.has_value() || method == "POST" || method == "PUT" || method == "PATCH";

  std::vector<std::string> words{powershell ? "curl.exe" : "curl"};
  auto add = [&](std::string_view flag, std::string_view value) {
    words.emplace_back(flag);
    words.push_back(quoted(value));
  };
  if (method != "GET" && !(method == "POST" && sendsBody)) add("-X", method);
  const bool globbed = request.url.find_first_of("[]{}") != std::string::npos;
  if (globbed) words.emplace_back("-g");  // the brackets of q[...] are not a URL pattern
  words.push_back(quoted(request.url));
  // A request without a User-Agent goes without one; curl would add its own.
  if (!request.headers.has("User-Agent")) add("-H", "User-Agent:");
  // Decodes the answer as the client does; the header below keeps the bytes sent the same.
  if (request.headers.has("Accept-Encoding")) words.emplace_back("--compressed");
  for (const auto& [name, value] : request.headers.all()) {
    add("-H", value.empty() ? name + ";" : name + ": " + value);
  }
  if (sendsBody) {
    // curl would otherwise label the body as a form.
    if (!request.headers.has("Content-Type")) add("-H", "Content-Type:");
    // curl asks a large body's server to confirm first; the client never does.
    const std::string body = request.body.value_or("");
    if (body.size() > 1024 && !request.headers.has("Expect")) add("-H", "Expect:");
    add("--data-raw", body);  // unlike --data-binary, a leading '@' names no file
  }
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

}  // namespace tolvane::http
