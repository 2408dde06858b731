/*
 * Works out Tab candidates from the command's path below the root, which is the key into the
 * generated tables. Sort, group-by and aggregate values are built from those tables alone. Record
 * IDs take a longer way: the table names a list operation, the configuration is loaded as for the
 * command itself, one request is sent and the JSON answer is turned into candidates. A failure on
 * that way gives an empty list instead of an error. No state is kept between two completions.
 */
#include "shell/completion/value_completer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <sstream>

#include "client/client.h"
#include "config/config.h"
#include "platform/json/json.h"
#include "shell/completion/completion_data.h"

namespace tolvane::shell {
namespace {

using cli::Candidate;

// An ID completion must never keep the shell waiting long, nor fill memory or the shell's
// line with a portal's answer: it reads at most this much, and offers at most this many.
constexpr std::chrono::milliseconds kIdTimeout{2000};
constexpr std::uint64_t kIdListBytes = std::uint64_t{4} << 20;
// Counts the candidates kept; records that are skipped do not use it up.
constexpr std::size_t kIdRecords = 1000;

// The parts are views into `list`, so its text must outlive them. An empty list gives no parts,
// "a,,b" gives an empty middle part, and the comma ending "a," adds nothing.
std::vector<std::string_view> split(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const auto comma = list.find(',');
    out.push_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return out;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// "sites units list" for `tolvane-cli sites units list`.
std::string pathBelowRoot(const cli::Command& cmd) {
  std::string path;
  // Climbs from the command to the root and puts each name in front: "list", "units list", "sites
  // units list". The root has no parent, so its own name stays out, and the root itself gives an
  // empty path.
  for (const cli::Command* c = &cmd; c && c->parent(); c = c->parent()) {
    path.insert(0, path.empty() ? std::string(c->name()) : cat({c->name(), " "}));
  }
  return path;
}

// The binary search holds only while the table is sorted by command. It may stop at the next
// greater entry, hence the equality test; null means the command has no entry.
const CommandFields* fieldsOf(std::string_view command) {
  const auto all = commandFields();
  const auto it =
      std::lower_bound(all.begin(), all.end(), command,
                       [](const CommandFields& f, std::string_view c) { return f.command < c; });
  return it != all.end() && it->command == command ? &*it : nullptr;
}

// Both texts must match exactly; an empty flag finds the entry for the <id> argument.
const IdSource* idSourceOf(std::string_view command, std::string_view flag) {
  for (const IdSource& s : idSources()) {
    if (s.command == command && s.flag == flag) return &s;
  }
  return nullptr;
}

std::vector<Candidate> sortValues(const CommandFields* f) {
  std::vector<Candidate> out;
  if (!f) return out;
  for (std::string_view field : split(f->sortable)) {
    out.push_back({cat({field, " asc"}), {}});
    out.push_back({cat({field, " desc"}), {}});
  }
  return out;
}

// Plain columns come first, then each time field with each bucket: two time fields and three
// buckets add six values.
std::vector<Candidate> groupByValues(const CommandFields* f) {
  std::vector<Candidate> out;
  if (!f) return out;
  for (std::string_view column : split(f->columns)) out.push_back({std::string(column), {}});
  for (std::string_view field : split(f->timeFields)) {
    for (std::string_view bucket : split(kGroupBuckets)) {
      out.push_back({cat({field, ":", bucket}), {}});
    }
  }
  return out;
}

// "count" needs no field, so it is offered even for a command without an entry.
std::vector<Candidate> aggregateValues(const CommandFields* f) {
  std::vector<Candidate> out{{"count", {}}};
  if (!f) return out;
  for (std::string_view function : split(kAggregateFunctions)) {
    for (std::string_view field : split(f->numericFields)) {
      out.push_back({cat({function, ":", field}), {}});
    }
  }
  return out;
}

// A label's tabs and line breaks read as spaces beside an ID; the answer shows any other
// control character as an escape.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  return out;
}

// An absent flag and one given as empty text look the same here; a caller that must tell them
// apart searches `q.given` itself.
std::string given(const cli::ValueQuery& q, std::string_view flag) {
  const auto it = q.given.find(flag);
  return it == q.given.end() ? std::string() : it->second;
}

// The configuration the command would run with: the line's --config, --api-url and --api-key
// count as they would for the command itself.
Result<config::Config> configurationOf(const cli::ValueQuery& q) {
  config::FlagValues flags;
  // Set only when the flag is on the line, so that an empty text still counts as given.
  if (const auto it = q.given.find("api-url"); it != q.given.end()) flags.apiURL = it->second;
  if (const auto it = q.given.find("api-key"); it != q.given.end()) flags.apiKey = it->second;
  std::ostringstream discarded;  // "Using config file:" has no place in a completion
  auto sources = config::initConfig(given(q, "config"), std::move(flags), discarded);
  if (!sources.ok()) return sources.error();
  return config::Load(sources.value());
}

std::vector<Candidate> ids(const IdSource& source, const cli::ValueQuery& q) {
  const std::string siteId = given(q, "site-id");
  // A site-scoped list cannot be requested without its site, so this ends before any configuration
  // is read.
  if (source.listPath.find("{site_id}") != std::string_view::npos && siteId.empty()) return {};
  const auto listers = idListers();
  // The paths are compared as written in the tables, with {site_id} still in place.
  const auto lister = std::find_if(listers.begin(), listers.end(), [&](const IdLister& l) {
    return l.listPath == source.listPath;
  });
  if (lister == listers.end()) return {};

  const auto cfg = configurationOf(q);
  if (!cfg.ok()) return {};
  // A Tab never traces or retries: one quick request, and silence on any failure.
  std::ostringstream noTrace;
  auto client = client::New(
      cfg.value(), client::TransportSettings{.timeout = kIdTimeout, .maxBodyBytes = kIdListBytes},
      noTrace);
  if (!client.ok()) return {};
  const auto response = lister->list(*client.value().ClientInterface, siteId);
  if (!response.ok() || response.value().status >= 400) return {};
  const auto body = json::parse(response.value().body);
  if (!body.ok() || !body.value().isArray()) return {};

  std::vector<Candidate> out;
  for (const json::Value& record : body.value().array()) {
    if (out.size() == kIdRecords) break;
    if (!record.isObject()) continue;
    const json::Value* id = record.object().find("id");
    // An ID may be text or a number; a record with any other kind, or with none, is skipped and
    // the rest still count.
    if (!id || !(id->isString() || id->isNumber())) continue;
    // With the label "name", {"id":7,"name":"North"} becomes the value "7" described as "North".
    Candidate c{id->isString() ? id->string() : json::formatNumber(id->number()), {}};
    if (c.value.empty()) continue;
    if (!source.label.empty()) {
      const json::Value* label = record.object().find(source.label);
      // A missing label, or one that is not text, only leaves the description empty; the ID is
      // still offered.
      if (label && label->isString()) c.description = oneLine(label->string());
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::optional<std::vector<Candidate>> complete(const cli::ValueQuery& q) {
  const std::string command = pathBelowRoot(q.command);
  // No flag means an argument is being completed, and only the first one can be an <id>.
  if (!q.flag) {
    const IdSource* source = q.argIndex == 0 ? idSourceOf(command, "") : nullptr;
    return source ? ids(*source, q) : std::vector<Candidate>{};
  }
  const std::string& name = q.flag->name();
  // No value at all leaves the completion to file names, whereas an empty list means that nothing
  // fits.
  if (name == "config") return std::nullopt;  // a file
  if (name == "format") return std::vector<Candidate>{{"json", {}}, {"table", {}}};
  // These fixed names are tested before the ID table, so an ID source under one of them would not
  // be reached.
  if (name == "s" || name == "sort") return sortValues(fieldsOf(command));
  if (name == "group-by") return groupByValues(fieldsOf(command));
  if (name == "aggregate") return aggregateValues(fieldsOf(command));
  if (const IdSource* source = idSourceOf(command, name)) return ids(*source, q);
  return std::vector<Candidate>{};  // free text, numbers, times: nothing to offer
}

}  // namespace

cli::ValueCompleter valueCompleter() {
  return complete;
}

}  // namespace tolvane::shell
