// A doer for tests: records every request it is handed and answers from a script.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/http/http.h"

namespace tolvane::api::testing {

class FakeDoer : public http::Doer {
 public:
  explicit FakeDoer(Result<http::Response> answer = http::Response{200, "200 OK", {}, "{}"})
      : answer_(std::move(answer)) {}

  Result<http::Response> Do(const http::Request& request) override {
    sent.push_back(request);
    return answer_;
  }

  std::vector<http::Request> sent;

 private:
  Result<http::Response> answer_;
};

}  // namespace tolvane::api::testing
