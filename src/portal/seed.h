// The demo estate a fresh portal starts with: the same records for the same seed, with
// times spread over the half year before its "now" so time buckets have something to show.
#pragma once

#include "portal/db.h"
#include "portal/exchange.h"

namespace tolvane::portal {

void seedEstate(Db& db, const PortalOptions& options);

}  // namespace tolvane::portal
