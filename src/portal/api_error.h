// A refusal in the API's error shape: the HTTP status, a machine-readable reason and a
// sentence for the user.
#pragma once

#include <string>

namespace tolvane::portal {

struct ApiError {
  int status = 422;
  std::string reason;  // empty: no reason member
  std::string message;
};

inline ApiError notFound(const std::string& what) {
  return ApiError{404, "record_not_found", what + " not found"};
}

}  // namespace tolvane::portal
