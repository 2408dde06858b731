#include "portal/secrets.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tolvane::portal {
namespace {

// Fills `size` bytes from getrandom(2), or /dev/urandom on a kernel without it. Without a
// random source the portal cannot make a secret anyone could not guess, so it stops.
void fillRandom(unsigned char* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = getrandom(out, size, 0);
    if (n > 0) {
      out += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOSYS) break;
    std::fprintf(stderr, "tolvane-portal: the system's random source failed\n");
    std::abort();
  }
  if (size == 0) return;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd >= 0 && size > 0) {
    const ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  if (fd >= 0) close(fd);
  if (size == 0) return;
  std::fprintf(stderr, "tolvane-portal: no random source (getrandom, /dev/urandom)\n");
  std::abort();
}

std::string randomHex128() {
  unsigned char bytes[16];
  fillRandom(bytes, sizeof bytes);
  std::string out;
  for (unsigned char b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

}  // namespace

std::string newApiKey() {
  return randomHex128();
}

std::string webhookSecret() {
  return "whsec_" + randomHex128();
}

std::string randomDigits(std::size_t n) {
  std::string out;
  while (out.size() < n) {
    unsigned char bytes[16];
    fillRandom(bytes, sizeof bytes);
    // 250 is the largest multiple of 10 a byte holds: dropping 250..255 keeps digits uniform.
    for (unsigned char b : bytes)
      if (b < 250 && out.size() < n) out += static_cast<char>('0' + b % 10);
  }
  return out;
}

bool validApiKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key)
    if (c <= ' ' || c > '~' || c == '\'') return false;
  return true;
}

bool sameSecret(std::string_view given, std::string_view expected) {
  unsigned char diff = given.size() == expected.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Past the end of `given` compare against its own bytes: the same work either way.
    const char g = i < given.size() ? given[i] : static_cast<char>(expected[i] ^ 1);
    diff |= static_cast<unsigned char>(g ^ expected[i]);
  }
  return diff == 0;
}

}  // namespace tolvane::portal
