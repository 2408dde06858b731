// --all, --filter and --sort: walking a listing page by page, and carrying raw filter
// predicates and a raw sort order into the query of any request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/core.h"
#include "cli/command.h"
#include "platform/base/result.h"
#include "platform/http/http.h"

namespace tolvane::shell {

// The storage of --all, --filter and --sort, owned by the leaf that defines them. A command
// without a flag keeps its default.
struct RawFlags {
  bool all = false;
  std::vector<std::string> filters;
  std::string sort;
};

// Defines --filter and --sort on `cmd`, and --all too when `withAll` (list commands only),
// writing into `raw`. Called once per command, after the command's own flags.
void listFlags(cli::Command& cmd, RawFlags& raw, bool withAll);

// True when --all was given with the value true: `--all=false`, like no --all, is false.
bool wantAll(const RawFlags& raw);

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

// Returns the response for one page, or a transport error.
using PageFetcher = std::function<Result<http::Response>(int32_t page)>;

// Told before each page is fetched: its number and the records fetched so far.
using PageObserver = std::function<void(int32_t page, std::size_t records)>;

// Fetches pages from 1 on, following X-Next-Page, and returns every page's elements. A page
// that fails ends the walk with its error and the pages so far are dropped.
Result<CombinedList> allPages(const PageFetcher& fetch, const PageObserver& onPage = {});

// The per-call editor adding --filter values as q[<field>_<predicate>] and --sort as q[s].
// It copies the values now; without --filter and --sort it leaves every request untouched.
api::RequestEditorFn passthrough(const RawFlags& raw);

}  // namespace tolvane::shell
