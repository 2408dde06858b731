// --all, --filter and --sort: walking a listing page by page, and carrying raw filter
// predicates and a raw sort order into the query of any request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "api/core.h"
#include "cli/command.h"
#include "platform/base/result.h"
#include "platform/http/http.h"

namespace tolvane::shell {

// Defines --filter and --sort on `cmd`, and --all too when `withAll` (list commands only).
// Called once per command, after the command's own flags.
void listFlags(cli::Command& cmd, bool withAll);

// True when `cmd` has --all, the user gave it, and its value is true (`--all=false` is absent).
bool wantAll(cli::Command& cmd);

// Returns the response for one page, or a transport error.
using PageFetcher = std::function<Result<http::Response>(int32_t page)>;

// Follows a run of pages, e.g. to show progress. Either part may be empty.
struct PageObserver {
  // Before each page is fetched: its number and the records fetched so far.
  std::function<void(int32_t page, std::size_t records)> fetching;
  // After the last page, before the combined list is rendered.
  std::function<void()> fetchedAll;
};

// Fetches pages from 1 on, following X-Next-Page, and renders one combined JSON array.
// Nothing reaches standard output unless every page succeeded.
Status allPages(const PageFetcher& fetch, const PageObserver& onPage = {});

using Headers = http::Headers;

// A response read whole.
struct Drained {
  int status = 0;
  Headers headers;
  std::string body;
};
Result<Drained> drain(http::Response response);

// The elements of every page so far, each kept as its raw JSON text, in page then element
// order. They are held as the text of one JSON array still open at the end, so a listing of
// many pages costs about its own size in memory and emitting it copies nothing.
class CombinedList {
 public:
  void append(std::string_view element);
  std::size_t size() const { return count_; }
  // The closed array text; the list is left empty.
  std::string takeArray();

 private:
  std::string text_ = "[";
  std::size_t count_ = 0;
};

// Appends the elements of one page's body, or fails when the body is not a JSON array.
Status appendPage(CombinedList& list, std::string_view body);

// The server's warning that its search index stopped early: X-Search-Truncated is "true".
bool truncated(const Headers& headers);

// Renders the list as one JSON array through `render`.
Status emit(CombinedList&& list);

// The per-call editor adding --filter values as q[<field>_<predicate>] and --sort as q[s].
// It reads the flags now; without --filter and --sort it leaves every request untouched.
api::RequestEditorFn passthrough(cli::Command& cmd);

}  // namespace tolvane::shell
