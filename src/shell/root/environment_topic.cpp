/*
 * Supplies the `environment` help page as one fixed text, which the root command registers among
 * its help topics. Nothing here reads the environment: defaults, limits and precedence are written
 * out by hand, so a change in how a variable is read has to be repeated in this text. Each entry
 * gives the name, the effect and an example line.
 */
#include "shell/root/environment_topic.h"

namespace tolvane::shell {

// newRootCommand calls this while it builds the command tree, before the configuration is loaded.
// The text therefore describes the built-in defaults and cannot show the values in effect for the
// current run.
cli::HelpTopic environmentTopic() {
  // The raw literal keeps line breaks and indentation as typed, so the columns are aligned by hand
  // and the text starts right behind the opening parenthesis to avoid an empty first line. A
  // closing parenthesis directly followed by a double quote would end the literal early; either
  // one alone is fine. The empty-string rule holds for variables only: a flag given as
  // `--api-key=` counts as given and hides TOLVANE_API_KEY. The sample 4294967296 is 4 x 1024 x
  // 1024 x 1024, four times the 1 GiB default.
  return {"environment", "Environment variables tolvane-cli reads",
          R"(Environment variables tolvane-cli reads. A variable set to the empty string counts as
unset.

Configuration (a flag on the command line wins; the configuration file comes after):
  TOLVANE_API_URL    API base URL, like --api-url or api_url in the configuration file
                       export TOLVANE_API_URL=https://portal.example.com/api
  TOLVANE_API_KEY    API key, like --api-key or api_key in the configuration file
                       export TOLVANE_API_KEY=0123456789abcdef
  HOME               the folder searched for .tolvane-cli.yaml and the other names
                       HOME=/srv/exports tolvane-cli sites list

Requests to the API (none of these is needed; unset, requests go out as always):
  TOLVANE_DEBUG      1 (or api): trace every request on standard error: method, URL,
                     headers with the key masked, body, the request as a curl command
                     line, then status, headers, time and connection of the answer
                       TOLVANE_DEBUG=1 tolvane-cli sites get s-42
  TOLVANE_RETRIES    retry a GET up to this many times after a network failure
                     (refused, reset, timed out) or a 429, 502, 503 or 504 answer,
                     waiting longer each time or as the server's Retry-After asks (up
                     to 60 s); other requests are never sent twice
                       TOLVANE_RETRIES=5 tolvane-cli visits list --all > visits.json
  TOLVANE_TIMEOUT    time limit of each API request instead of 30s: a duration with a
                     unit (h, m, s, ms), or 0 for none
                       TOLVANE_TIMEOUT=2m tolvane-cli visits list --all
  TOLVANE_MAX_BODY_BYTES  the most bytes one answer, and the combined list of --all,
                     may hold in memory (also the update's download) instead of 1 GiB
                       TOLVANE_MAX_BODY_BYTES=4294967296 tolvane-cli visits list --all

Network (for API requests and the update alike):
  SSL_CERT_FILE      file of CA certificates to trust instead of the system's (Linux;
                     on Windows the system's certificate store decides and this is
                     ignored)
                       SSL_CERT_FILE=/etc/ssl/company-ca.pem tolvane-cli sites list
  https_proxy        proxy for https URLs (also HTTPS_PROXY)
                       https_proxy=http://proxy.example.com:3128 tolvane-cli sites list
  http_proxy         proxy for plain http URLs (lower case only; Windows ignores the
                     case of names)
                       http_proxy=http://proxy.example.com:3128 tolvane-cli sites list
  all_proxy          proxy for both, when the ones above are unset (also ALL_PROXY)
                       all_proxy=socks5h://127.0.0.1:1080 tolvane-cli sites list
  no_proxy           hosts reached directly, comma separated (also NO_PROXY)
                       no_proxy=localhost,.internal.example.com tolvane-cli sites list
                     A proxy URL may hold user:password@. On Linux these work as in
                     curl (http, https and socks proxies). On Windows they work the
                     same for http:// proxies (other kinds are refused); no_proxy also
                     bypasses the system's proxy, and with none of them set the
                     system's proxy settings, PAC or auto-detection apply. A proxy that
                     asks for Windows authentication gets the user's logon.

Terminal:
  TERM               with --all and standard error on a terminal, a progress line is
                     shown there; TERM=dumb turns it off
                       TERM=dumb tolvane-cli visits list --all
)"};
}

}  // namespace tolvane::shell
