/*
 * Serves the embedded API description and recognises requests for it.
 */
#include "portal/api_description.h"

#include <httplib.h>

#include <string>

namespace tolvane::portal {

bool isDescriptionRequest(std::string_view method, std::string_view target) {
  // The query is ignored, so /openapi.yaml?x=1 matches too. HEAD counts because httplib answers it
  // through Get handlers.
  return (method == "GET" || method == "HEAD") &&
         target.substr(0, target.find('?')) == kDescriptionPath;
}

void addDescriptionRoute(httplib::Server& server) {
  server.Get(std::string(kDescriptionPath), [](const httplib::Request&, httplib::Response& res) {
    const std::string_view text = apiDescription();
    res.set_content(text.data(), text.size(), "application/yaml");
  });
}

}  // namespace tolvane::portal
