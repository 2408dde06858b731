// --all, --filter, --sort and the editor that carries --filter and --sort into the query.
#include <string>
#include <utility>
#include <vector>

#include "platform/base/quote.h"
#include "platform/url/url.h"
#include "shell/paging/paging.h"

namespace tolvane::shell {

namespace {

// The query with the raw predicates appended and the raw sort in place, every pair re-encoded.
Result<std::string> rewriteQuery(std::string_view rawQuery, const std::vector<std::string>& filters,
                                 const std::string& sort) {
  url::QueryValues values = url::parseQuery(rawQuery);
  for (const std::string& filter : filters) {
    const auto eq = filter.find('=');
    if (eq == std::string::npos) {
      return Error::plain("--filter " + quote(filter) + ": expected <field>_<predicate>=<value>");
    }
    values["q[" + filter.substr(0, eq) + "]"].push_back(filter.substr(eq + 1));
  }
  if (!sort.empty()) values["q[s]"] = {sort};
  return url::encodeFormSorted(values);
}

}  // namespace

void listFlags(cli::Command& cmd, RawFlags& raw, bool withAll) {
  if (withAll) {
    cmd.flags().addBool("all", &raw.all, false, "Fetch every page and emit one combined list");
  }
  cmd.flags().addStringArray("filter", &raw.filters, {},
                             "Raw filter as <field>_<predicate>=<value>, repeatable -- for "
                             "predicates this command has no flag for");
  cmd.flags().addString("sort", &raw.sort, "", "Sort as `<field> asc` or `<field> desc`");
}

bool wantAll(const RawFlags& raw) {
  return raw.all;
}

api::RequestEditorFn passthrough(const RawFlags& raw) {
  return [filters = raw.filters, sort = raw.sort](const api::Context&,
                                                  http::Request& request) -> Status {
    if (filters.empty() && sort.empty()) return Status::success();
    // The builder's URL is already escaped, so the query is what lies between '?' and '#'.
    std::string& target = request.url;
    const auto fragmentAt = target.find('#');
    const auto end = fragmentAt == std::string::npos ? target.size() : fragmentAt;
    const auto questionAt = target.find('?');
    const auto queryAt = questionAt != std::string::npos && questionAt < end ? questionAt : end;
    const std::string_view rawQuery =
        queryAt < end ? std::string_view(target).substr(queryAt + 1, end - queryAt - 1) : "";
    auto query = rewriteQuery(rawQuery, filters, sort);
    if (!query) return query.error();
    target = target.substr(0, queryAt) + "?" + query.value() + target.substr(end);
    return Status::success();
  };
}

}  // namespace tolvane::shell
