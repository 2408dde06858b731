// The portal's operations, one function per kind of route (internal to the portal).
#pragma once

#include <map>
#include <string>

#include "platform/json/json.h"
#include "portal/api_error.h"
#include "portal/portal.h"
#include "portal/records.h"
#include "portal/schema.h"

namespace tolvane::portal {

// Where each page of a list ended, so the next page starts after that row instead of
// skipping all rows before it: a walk through every page then costs one page per request
// however deep it goes. Emptied by every change.
struct PageCursors {
  std::map<std::string, std::int64_t> lastRow;  // list query + page number -> its last row_seq
};

struct Call {
  Db& db;
  PageCursors& cursors;
  const PortalOptions& options;
  const Request& request;
  const Route& route;
  const Kind& kind;
  const std::string* siteId;  // site-scoped routes only
  std::string id;             // routes with {id}
  std::string now;            // stored-time text of this request
};

Response jsonAnswer(int status, const json::Value& body);
Response errorAnswer(const ApiError& e);

Response listRecords(const Call& c);
Response aggregateRecords(const Call& c);
Response getRecord(const Call& c);
Response createRecord(const Call& c);
Response updateRecordAnswer(const Call& c);
Response deleteRecordAnswer(const Call& c);
Response runAction(const Call& c);

// Behaviour particular to some kinds (actions.cpp).
// Plain query keys of a list that narrow it (visits' `active`).
std::optional<ApiError> addScopes(const Call& c, Condition& where);
// Members a new record gets besides its body: a membership's pin code, an endpoint's secret.
void onCreate(const Call& c, Assignments& values, json::Object& extra);
// The records `events get --include` embeds.
std::optional<ApiError> embedIncludes(const Call& c, json::Object& record);

}  // namespace tolvane::portal
