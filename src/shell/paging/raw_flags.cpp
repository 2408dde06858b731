// --all, --filter, --sort and the editor that carries --filter and --sort into the query.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/quote.h"
#include "platform/url/url.h"
#include "shell/paging/paging.h"

namespace tolvane::shell {

namespace {

// The parser writes into this storage for the whole run.
struct RawFlags {
  bool all = false;
  std::vector<std::string> filters;
  std::string sort;
};

RawFlags& newRawFlags() {
  static std::deque<RawFlags> pool;  // a deque keeps earlier entries where they are
  return pool.emplace_back();
}

std::vector<std::string> filterValues(const cli::Command& cmd) {
  const cli::Flag* flag = cmd.flags().lookup("filter");
  if (flag == nullptr || flag->stringArrayValue() == nullptr) return {};
  return *flag->stringArrayValue();
}

std::string sortValue(const cli::Command& cmd) {
  const cli::Flag* flag = cmd.flags().lookup("sort");
  if (flag == nullptr || flag->stringValue() == nullptr) return {};
  return *flag->stringValue();
}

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

void listFlags(cli::Command& cmd, bool withAll) {
  RawFlags& raw = newRawFlags();
  if (withAll) {
    cmd.flags().addBool("all", &raw.all, false, "Fetch every page and emit one combined list");
  }
  cmd.flags().addStringArray("filter", &raw.filters, {},
                             "Raw filter as <field>_<predicate>=<value>, repeatable -- for "
                             "predicates this command has no flag for");
  cmd.flags().addString("sort", &raw.sort, "", "Sort as `<field> asc` or `<field> desc`");
}

bool wantAll(cli::Command& cmd) {
  const cli::Flag* flag = cmd.flags().lookup("all");
  return flag != nullptr && flag->changed() && flag->boolValue() != nullptr && *flag->boolValue();
}

api::RequestEditorFn passthrough(cli::Command& cmd) {
  return [filters = filterValues(cmd), sort = sortValue(cmd)](const api::Context&,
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
