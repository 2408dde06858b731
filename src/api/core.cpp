/*
 * Runs the client's and the call's editors over a built request and then hands it to the doer,
 * passing the first failure back as the result.
 */
#include "api/core.h"

#include <utility>

namespace tolvane::api {

Status applyEditors(const Context& ctx, http::Request& request,
                    const RequestEditorFns& clientEditors, const RequestEditorFns& callEditors) {
  for (const auto* editors : {&clientEditors, &callEditors}) {
    for (const auto& edit : *editors) {
      // An empty std::function is skipped, since calling it would throw.
      if (!edit) continue;
      if (Status s = edit(ctx, request); !s.ok()) return s;
    }
  }
  return Status::success();
}

Result<http::Response> sendRequest(HttpRequestDoer* doer, const RequestEditorFns& clientEditors,
                                   const Context& ctx, Result<http::Request> request,
                                   const RequestEditorFns& callEditors) {
  if (!request.ok()) return request.error();
  if (Status s = applyEditors(ctx, request.value(), clientEditors, callEditors); !s.ok()) {
    return s.error();
  }
  // Checked last, so a builder or editor error is reported ahead of a missing doer.
  if (doer == nullptr) return Error::plain("api client has no HTTP doer");
  return doer->Do(request.value());
}

}  // namespace tolvane::api
