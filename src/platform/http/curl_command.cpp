#include "platform/http/curl_command.h"

#include <vector>

#include "platform/base/quote.h"

namespace tolvane::http {

namespace {

bool isSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-_./:=@%+,").find(c) != std::string_view::npos;
}

bool isPowershellSafe(char c) {
  return c != '@' && c != ',' && isSafe(c);
}

// Inside a PowerShell double-quoted word: the backtick escapes what would end or expand it.
std::string powershellDoubleQuotedPart(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool typographic = text.size() >= i + 3 && text[i] == '\xe2' && text[i + 1] == '\x80' &&
                             static_cast<unsigned char>(text[i + 2]) >= 0x9c &&
                             static_cast<unsigned char>(text[i + 2]) <= 0x9e;
    if (text[i] == '`' || text[i] == '"' || text[i] == '$' || typographic) out += '`';
    out += text[i];
  }
  return out;
}

// One double-quoted PowerShell word, with each occurrence of `secret` as ${env:VARIABLE}.
std::string powershellWord(std::string_view word, std::string_view secret,
                           std::string_view variable) {
  if (secret.empty() || word.find(secret) == std::string_view::npos) {
    return powershellQuoted(word);
  }
  std::string out = "\"";
  std::size_t from = 0;
  for (std::size_t at = word.find(secret); at != std::string_view::npos;
       at = word.find(secret, from)) {
    out += powershellDoubleQuotedPart(word.substr(from, at - from));
    out += "${env:" + std::string(variable) + "}";
    from = at + secret.size();
  }
  return out + powershellDoubleQuotedPart(word.substr(from)) + "\"";
}

// The word quoted, with each occurrence of `secret` spliced in as "$VARIABLE".
std::string shellWord(std::string_view word, std::string_view secret, std::string_view variable) {
  if (secret.empty()) return shellQuoted(word);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = word.find(secret); at != std::string_view::npos;
       at = word.find(secret, from)) {
    if (at > from) out += shellQuoted(word.substr(from, at - from));
    out += "\"$" + std::string(variable) + "\"";
    from = at + secret.size();
  }
  if (from < word.size() || out.empty()) out += shellQuoted(word.substr(from));
  return out;
}

}  // namespace

std::string shellQuoted(std::string_view word) {
  bool safe = !word.empty();
  for (char c : word) safe = safe && isSafe(c);
  if (safe) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

ReplayShell nativeReplayShell() {
#ifdef _WIN32
  return ReplayShell::powershell;
#else
  return ReplayShell::posix;
#endif
}

std::string powershellQuoted(std::string_view word) {
  bool safe = !word.empty();
  for (char c : word) safe = safe && isPowershellSafe(c);
  if (safe) return std::string(word);
  return powerShellSingleQuoted(word);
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
