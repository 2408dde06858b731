#include "portal/api_description.h"

#include <httplib.h>

namespace tolvane::portal {

void addDescriptionRoute(httplib::Server& server) {
  server.Get("/openapi.yaml", [](const httplib::Request&, httplib::Response& res) {
    const std::string_view text = apiDescription();
    res.set_content(text.data(), text.size(), "application/yaml");
  });
}

}  // namespace tolvane::portal
