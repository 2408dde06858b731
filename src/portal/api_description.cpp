/*
 * Recognises GET and HEAD requests for the description path, ignoring any query string.
 */
#include "portal/api_description.h"

namespace tolvane::portal {

bool isDescriptionRequest(std::string_view method, std::string_view target) {
  return (method == "GET" || method == "HEAD") &&
         target.substr(0, target.find('?')) == kDescriptionPath;
}

}  // namespace tolvane::portal
