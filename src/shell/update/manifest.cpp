/*
 * Turns manifest text into a release and back, and builds the release to publish from a base URL
 * and a list of files. Reading first cuts the body down to its first JSON value, parses that whole
 * to settle its kind, then walks its members in order and parses each known one again from its raw
 * text. Every step returns an error instead of a partly filled release. Writing leaves out the
 * maps that are not set, which reading turns back into unset ones.
 */
#include "shell/update/manifest.h"

#include <cstddef>
#include <string>
#include <utility>

#include "platform/base/quote.h"
#include "platform/json/json.h"
#include "platform/url/url.h"

namespace tolvane::shell {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Length of the prefix of `text` that holds its first JSON value (leading white space
// included), found by bracket and string matching only; the JSON reader judges the prefix.
// When the value does not end, the whole text is returned so the reader reports why.
std::size_t firstValueLength(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i == text.size()) return i;
  int depth = 0;
  bool inString = false;
  // For {"a":"}"} x the brace inside the string is passed over and the last one brings depth back
  // to 0, so the length is 9 and the x is left out.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character as well, so that an escaped quote does not end the
      // string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        if (depth == 0) return i + 1;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      // A closing bracket with nothing open takes depth to -1 and ends the value too. Bracket
      // kinds are not compared here: a mismatch such as [} is left for the JSON reader to refuse.
      if (--depth <= 0) return i + 1;
    } else if (depth == 0 && (isSpace(c) || c == ',' || c == ':')) {
      return i;  // end of a bare number or literal
    }
  }
  return text.size();
}

Error notA(std::string_view what, std::string_view expected, const json::Value& got) {
  return Error::plain(std::string(what) + ": expected " + std::string(expected) + ", found " +
                      std::string(json::kindName(got.kind())));
}

Result<std::string> readText(std::string_view what, std::string_view raw) {
  auto v = json::parse(raw);
  if (!v) return v.error();
  if (v->isNull()) return std::string();
  if (!v->isString()) return notA(what, "a string", *v);
  return v->string();
}

Result<std::optional<std::map<std::string, std::string>>> readTextObject(std::string_view what,
                                                                         std::string_view raw) {
  auto v = json::parse(raw);
  if (!v) return v.error();
  if (v->isNull()) return std::optional<std::map<std::string, std::string>>();
  if (!v->isObject()) return notA(what, "an object of strings", *v);
  std::map<std::string, std::string> texts;
  for (const auto& [key, value] : v->object()) {
    // A null entry keeps its key with empty text, whereas null in place of the whole object gives
    // no map at all.
    if (value.isNull()) {
      texts[key] = "";
    } else if (value.isString()) {
      texts[key] = value.string();
    } else {
      return notA(std::string(what) + "[" + quote(key) + "]", "a string", value);
    }
  }
  return std::optional(std::move(texts));
}

// A version is a short line of text: anything else would flood the update's report or
// forge lines of it.
Status checkVersionText(const std::string& version) {
  // The length comes first so that an overlong version is reported by its size and never quoted
  // into the message. It counts bytes, not characters: 128 pass, 129 do not.
  if (version.size() > kMaxVersionBytes) {
    return Error::plain("version is " + std::to_string(version.size()) +
                        " bytes long; a version has at most " + std::to_string(kMaxVersionBytes));
  }
  if (holdsControl(version)) {
    return Error::plain("version " + quote(version) + " holds a control character or line break");
  }
  return Status::success();
}

json::Object textObject(const std::map<std::string, std::string>& texts) {
  json::Object object;
  for (const auto& [name, text] : texts) object.set(name, text);
  return object;
}

}  // namespace

Result<LatestRelease> parseManifest(std::string_view body) {
  const std::string_view first = body.substr(0, firstValueLength(body));
  auto whole = json::parse(first);
  if (!whole) return whole.error();
  LatestRelease release;
  if (whole->isNull()) return release;
  if (!whole->isObject()) return notA("release manifest", "an object", *whole);

  // The members are read as a list in document order, so names that differ only in case all arrive
  // here. Each match overwrites the one before, even with null, but an earlier match of the wrong
  // kind still fails the whole manifest.
  auto members = json::readMembers(first);
  if (!members) return members.error();
  for (const auto& m : *members) {
    if (json::nameMatchesField(m.name, "version")) {
      auto text = readText("version", m.value);
      if (!text) return text.error();
      if (Status st = checkVersionText(*text); !st) return st.error();
      release.version = std::move(*text);
    } else if (json::nameMatchesField(m.name, "assets")) {
      auto assets = readTextObject("assets", m.value);
      if (!assets) return assets.error();
      release.assets = std::move(*assets);
    } else if (json::nameMatchesField(m.name, "checksums")) {
      auto sums = readTextObject("checksums", m.value);
      if (!sums) return sums.error();
      release.checksums = std::move(*sums);
    }
  }
  return release;
}

Result<LatestRelease> releaseOf(std::string version, std::string_view baseUrl,
                                const std::vector<ReleaseAsset>& assets) {
  while (baseUrl.ends_with('/')) baseUrl.remove_suffix(1);
  // Messages show only this redacted form, so a password in the base URL does not reach the
  // terminal or a log.
  const std::string shown = quote(url::redact(baseUrl));
  Result<url::Url> base = url::parse(baseUrl);
  if (!base || !base->hasAuthority || base->hostname().empty()) {
    return Error::plain("the base URL " + shown + " is not an absolute URL with a host");
  }
  // update downloads only over https; plain http serves a test on this machine.
  const std::string host = base->hostname();
  const bool loopback = host == "localhost" || host == "::1" || host.starts_with("127.");
  if (base->scheme != "https" && !(base->scheme == "http" && loopback)) {
    return Error::plain("the base URL " + shown +
                        " is not https: update downloads only over https");
  }
  if (base->userinfo || base->hasQuery() || base->fragment) {
    return Error::plain("the base URL " + shown +
                        " has user-info, a query or a fragment: file names cannot follow it");
  }
  // Both maps are set from the start, even for an empty asset list; the loop below dereferences
  // them without a check.
  LatestRelease release{std::move(version), std::map<std::string, std::string>(),
                        std::map<std::string, std::string>()};
  for (const ReleaseAsset& asset : assets) {
    const std::string url = std::string(baseUrl) + "/" + url::escapePathSegment(asset.fileName);
    // emplace keeps the existing entry and returns false for a key already present, so a repeated
    // key is refused before its checksum could replace the first one.
    if (!release.assets->emplace(asset.key, url).second) {
      return Error::plain("the platform key " + quote(asset.key) + " is given twice");
    }
    (*release.checksums)[asset.key] = asset.sha256Hex;
  }
  return release;
}

std::string writeManifest(const LatestRelease& release) {
  json::Object manifest{{"version", release.version}};
  if (release.assets) manifest.set("assets", textObject(*release.assets));
  if (release.checksums) manifest.set("checksums", textObject(*release.checksums));
  return json::writeIndented(manifest);
}

}  // namespace tolvane::shell
