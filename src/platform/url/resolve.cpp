/*
 * Combines a base URL with a reference by choosing, part by part, which of the two supplies the
 * target. The more the reference gives, the less comes from the base; the fragment is never
 * inherited. Relative paths pass through merge and then removeDotSegments, which work on escaped
 * text, so %2E%2E remains an ordinary segment.
 */
#include "platform/url/url.h"

namespace tolvane::url {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Drops the last segment of `output` together with the '/' before it.
void dropLastSegment(std::string& output) {
  std::size_t slash = output.rfind('/');
  output.erase(slash == std::string::npos ? 0 : slash);
}

std::string merge(const Url& base, const std::string& refPath) {
  if (base.hasAuthority && base.path.empty()) return "/" + refPath;
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return refPath;
  // Keeps the base up to its last '/': /b/c/d with ref g gives /b/c/g.
  return base.path.substr(0, slash + 1) + refPath;
}

void copyAuthority(Url& to, const Url& from) {
  to.hasAuthority = from.hasAuthority;
  to.userinfo = from.userinfo;
  to.host = from.host;
}

}  // namespace

std::string removeDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  while (!input.empty()) {
    if (startsWith(input, "../")) {
      input.erase(0, 3);
    } else if (startsWith(input, "./")) {
      input.erase(0, 2);
    } else if (startsWith(input, "/./")) {
      // Erases two of the three bytes, because the second '/' begins the next segment.
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (startsWith(input, "/../")) {
      input.erase(0, 3);
      dropLastSegment(output);
    } else if (input == "/..") {
      input = "/";
      dropLastSegment(output);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      // Searching from 1 keeps a leading '/' with its segment: /a/b moves /a to output and leaves
      // /b.
      std::size_t next = input.find('/', 1);
      output += input.substr(0, next);
      input.erase(0, next);
    }
  }
  return output;
}

Url resolveReference(const Url& base, const Url& ref) {
  Url target;
  if (!ref.scheme.empty()) {
    target = ref;
    target.path = removeDotSegments(ref.path);
    return target;
  }
  if (ref.hasAuthority) {
    copyAuthority(target, ref);
    target.path = removeDotSegments(ref.path);
    target.rawQuery = ref.rawQuery;
    target.forceQuery = ref.forceQuery;
  } else {
    if (ref.path.empty()) {
      target.path = base.path;
      // An empty path keeps the base query unless the reference has its own; a bare '?' counts as
      // one and clears it.
      const Url& queryFrom = ref.hasQuery() ? ref : base;
      target.rawQuery = queryFrom.rawQuery;
      target.forceQuery = queryFrom.forceQuery;
    } else {
      target.path = removeDotSegments(ref.path[0] == '/' ? ref.path : merge(base, ref.path));
      target.rawQuery = ref.rawQuery;
      target.forceQuery = ref.forceQuery;
    }
    copyAuthority(target, base);
  }
  target.scheme = base.scheme;
  target.fragment = ref.fragment;
  return target;
}

}  // namespace tolvane::url
