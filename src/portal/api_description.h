// The API description (api/portal.openapi.yaml) as the portal serves it at /openapi.yaml:
// embedded at build time, so the program needs no file beside it.
#pragma once

#include <string_view>

namespace httplib {
class Server;
}

namespace tolvane::portal {

std::string_view apiDescription();

// The one path answered without the key.
inline constexpr std::string_view kDescriptionPath = "/openapi.yaml";

// True for a request for the description: the key check lets it through.
bool isDescriptionRequest(std::string_view method, std::string_view target);

// Answers GET /openapi.yaml with the description, without asking for the key: API tools
// read it before they have one. Register it before the catch-all API routes.
void addDescriptionRoute(httplib::Server& server);

}  // namespace tolvane::portal
