// The parts of the API client that every operation shares: the editor chain run over each
// request, and the sending of it. The operations themselves are generated (client.gen.h).
#pragma once

#include <functional>
#include <vector>

#include "platform/base/result.h"
#include "platform/http/http.h"

namespace tolvane::api {

// What the caller hands each operation besides its arguments; every operation and editor
// takes it first. It carries nothing yet: a run makes one request at a time and waits for it.
struct Context {};

// Sends a request and returns the response; only transport failures are errors.
using HttpRequestDoer = http::Doer;

// May change the outgoing request in place; an error stops the call before anything is sent.
using RequestEditorFn = std::function<Status(const Context&, http::Request&)>;
using RequestEditorFns = std::vector<RequestEditorFn>;

struct Client;
// A client option, applied while NewClient builds the client.
using ClientSetupFn = std::function<Status(Client&)>;

// Runs the client's editors in order, then the per-call ones; the first error stops it.
Status applyEditors(const Context& ctx, http::Request& request,
                    const RequestEditorFns& clientEditors, const RequestEditorFns& callEditors);

// One operation's steps after its builder: a builder error is returned at once, then the
// editors run, then `doer` sends the request. Statuses of 400 and above are responses.
Result<http::Response> sendRequest(HttpRequestDoer* doer, const RequestEditorFns& clientEditors,
                                   const Context& ctx, Result<http::Request> request,
                                   const RequestEditorFns& callEditors);

}  // namespace tolvane::api
