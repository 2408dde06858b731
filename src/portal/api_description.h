// The API description (api/portal.openapi.yaml) as the portal serves it at /openapi.yaml:
// embedded at build time, so the program needs no file beside it.
#pragma once

#include <string_view>

namespace tolvane::portal {

std::string_view apiDescription();

// The one path answered without the key.
inline constexpr std::string_view kDescriptionPath = "/openapi.yaml";

// True for a request for the description, answered without the key: API tools read it
// before they have one.
bool isDescriptionRequest(std::string_view method, std::string_view target);

}  // namespace tolvane::portal
