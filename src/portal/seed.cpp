/*
 * Fills a database with a made-up estate of sites, tenants, devices and activity, driven by a seed
 * and a day. seedEstate runs the family functions in order; they add records through one Seeder
 * and keep ids in an Estate, from which later families draw their links. Seeder::add fills the
 * columns: a link given by the caller wins, otherwise valueFor invents a value from the column's
 * name and kind, and insertRecord writes the row. The families share one random generator, so an
 * added or dropped draw shifts what is generated after it.
 */
#include "portal/seed.h"

#include <chrono>
#include <cstdio>
#include <map>

#include "platform/base/text.h"
#include "portal/records.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

constexpr std::int64_t kDaySeconds = 86400;
constexpr std::int64_t kSpanDays = 180;

// splitmix64: the same numbers on every platform and compiler, unlike <random>'s
// distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {  // inclusive
    // Takes one draw. `lo` must not exceed `hi`: between(0, 5) takes the remainder by 6, giving 0
    // to 5, while `hi` = `lo` - 1 would divide by zero.
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[next() % items.size()];
  }
  // chance(30) holds for the draws 1 to 30 of 100. It takes one draw whatever the percentage.
  bool chance(int percent) { return between(1, 100) <= percent; }
  std::string digits(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('0' + next() % 10);
    return out;
  }
  std::string hex(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "0123456789abcdef"[next() % 16];
    return out;
  }

 private:
  std::uint64_t state_;
};

const char* const kFirst[] = {"Anna", "Ben",   "Carla", "David", "Elif", "Finn", "Greta", "Hugo",
                              "Ines", "Jonas", "Kira",  "Luca",  "Mara", "Noah", "Olga",  "Paul"};
const char* const kLast[] = {"Berg", "Costa",  "Dahl",   "Engel", "Fischer", "Gruber", "Hansen",
                             "Ito",  "Jansen", "Keller", "Lind",  "Moreau",  "Nowak",  "Olsen"};
const char* const kCities[] = {"Hamburg", "Rotterdam", "Malmo", "Aarhus", "Gdansk"};
const char* const kRegions[] = {"Hamburg", "South Holland", "Skane", "Central Jutland"};
const char* const kStreets[] = {"Harbour Road", "Quay Street", "Dock Lane", "Mill Way"};

// The value sets of the enumerated fields, by "kind.field" or, for every kind, by field.
const std::map<std::string_view, std::vector<const char*>>& enumValues() {
  // Built once, on the first call. A pick takes one draw modulo the list's size, so changing a
  // list changes that field's values but not the draws that follow.
  static const std::map<std::string_view, std::vector<const char*>> values = {
      {"accounts.state", {"active", "invited", "disabled"}},
      {"rental_agreements.state", {"active", "draft", "ended"}},
      {"units.state", {"free", "rented", "blocked"}},
      {"state", {"active", "inactive", "maintenance"}},
      {"lock_state", {"locked", "unlocked"}},
      {"door_state", {"open", "closed"}},
      {"cable_state", {"connected", "disconnected"}},
      {"battery_state", {"good", "low", "critical"}},
      {"role", {"member", "admin"}},
      {"tenant_type", {"company", "person"}},
      {"unit_type", {"storage", "office", "parking"}},
      {"entrance_type", {"main", "side", "garage"}},
      {"door_type", {"swing", "sliding", "gate"}},
      {"elevator_type", {"passenger", "freight"}},
      {"interaction", {"open", "lock", "unlock"}},
      {"kind", {"access", "hardware", "security"}},
      {"problem", {"offline", "low_battery", "forced_open"}},
      {"owner", {"operator", "tenant"}},
      {"cause_kind", {"device", "person"}},
      {"monitoring", {"on", "off"}},
  };
  return values;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Turns "rental-agreements" into "Rental agreement" for use in made-up names.
std::string words(std::string_view group) {
  std::string out(group);
  for (auto& ch : out)
    if (ch == '-') ch = ' ';
  if (!out.empty() && out.back() == 's') out.pop_back();
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

class Seeder {
 public:
  Seeder(Db& db, const PortalOptions& o) : db_(db), rng_(o.seed) {
    // A given seedNow replaces the clock. The double remainder below also rounds times before 1970
    // down: for -1 it yields 86399, so the day starts at -86400, while 90000 yields 3600 and
    // starts at 86400.
    std::int64_t now = o.seedNow ? *o.seedNow
                                 : std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
    // Start of the day, so that two starts on one day make the same estate.
    now_ = now - ((now % kDaySeconds) + kDaySeconds) % kDaySeconds;
  }

  using Links = std::map<std::string_view, std::string>;

  // One record of `table` with every column filled by its name and kind, then `links`.
  std::string add(std::string_view table, const Links& links, json::Object extra = {}) {
    const Kind& kind = *kindByTable(table);
    // Numbers the records of each table from 1, and valueFor works the number into names, streets
    // and mail addresses to tell them apart. The map's keys are views, so callers must pass text
    // that outlives the Seeder, as the literals here do.
    const std::int64_t n = ++counts_[table];
    const std::int64_t created = randomTime();
    Assignments values;
    for (const auto& c : kind.columns) {
      // insertRecord sets these three itself.
      if (c.name == "id" || c.name == "created_at" || c.name == "updated_at") continue;
      // A linked column skips valueFor and its draws, so adding or removing a link can shift the
      // random numbers of later records. A link whose name is no column of the kind has no effect.
      auto link = links.find(c.name);
      if (link != links.end()) {
        values.emplace_back(&c, link->second);
        continue;
      }
      SqlValue v = valueFor(kind, c, n);
      // An empty value is left out of the insert, and the column stays NULL.
      if (!std::holds_alternative<std::monostate>(v)) values.emplace_back(&c, std::move(v));
    }
    const std::string id = insertRecord(db_, kind, values, extra, formatEpoch(created));
    return id;
  }

  // At most 180 * 86400 = 15,552,000 seconds before the start of the day, and never after it.
  std::int64_t randomTime() { return now_ - rng_.between(0, kSpanDays * kDaySeconds); }
  std::string randomTimeText() { return formatEpoch(randomTime()); }
  // Take the generator by reference: a copy would repeat the numbers the Seeder draws next.
  Rng& rng() { return rng_; }

 private:
  SqlValue valueFor(const Kind& kind, const Column& c, std::int64_t n) {
    const std::string_view name = c.name;
    switch (c.kind) {
      case ColumnKind::kTime:
        return randomTimeText();
      case ColumnKind::kBool:
        return std::int64_t{rng_.chance(70) ? 1 : 0};
      case ColumnKind::kInt:
        if (name == "level") return rng_.between(0, 5);
        if (name == "locks_count") return rng_.between(1, 8);
        // Quarter-hour steps: 1 to 12 times 15 gives 15 to 180.
        if (endsWith(name, "_minutes")) return rng_.between(1, 12) * 15;
        return rng_.between(0, 40);
      case ColumnKind::kReal:
        return static_cast<double>(rng_.between(10, 200)) / 10.0;
      case ColumnKind::kJson:
        if (name == "event_types") return std::string(R"(["visit.started","visit.ended"])");
        return std::string("{}");
      // Text goes on to the rules below, where the first match wins.
      case ColumnKind::kText:
        break;
    }
    if (c.enumerated) {
      // The kind's own set comes first: "units.state" offers free, rented or blocked, while a kind
      // without such an entry falls back to the plain "state". A field in neither gets "standard",
      // without a draw.
      auto values = enumValues().find(std::string(kind.table) + "." + std::string(name));
      if (values == enumValues().end()) values = enumValues().find(name);
      if (values != enumValues().end()) return std::string(rng_.pick(values->second));
      return std::string("standard");
    }
    if (endsWith(name, "_id")) {
      // This column ends in "_id" but gets a text of its own; the seventh record has "ext-1007".
      if (name == "external_id") return "ext-" + std::to_string(1000 + n);
      return std::monostate{};  // a link to another record, given by the caller when known
    }
    char buf[64];
    if (name.find("mac_address") != std::string_view::npos) {
      std::snprintf(
          buf, sizeof buf, "02:%02x:%02x:%02x:%02x:%02x",
          static_cast<unsigned>(rng_.between(0, 255)), static_cast<unsigned>(rng_.between(0, 255)),
          static_cast<unsigned>(rng_.between(0, 255)), static_cast<unsigned>(rng_.between(0, 255)),
          static_cast<unsigned>(rng_.between(0, 255)));
      return std::string(buf);
    }
    if (name.find("ip_address") != std::string_view::npos) {
      std::snprintf(buf, sizeof buf, "10.%d.%d.%d", static_cast<int>(rng_.between(0, 20)),
                    static_cast<int>(rng_.between(0, 255)), static_cast<int>(rng_.between(1, 254)));
      return std::string(buf);
    }
    // Matches part of the name, so contact_email counts too. The record number keeps addresses
    // apart when the same names are drawn twice: anna.berg3 and anna.berg8.
    if (name.find("email") != std::string_view::npos) {
      std::string first = rng_.pick(kFirst), last = rng_.pick(kLast);
      return asciiLowered(first) + "." + asciiLowered(last) + std::to_string(n) + "@example.com";
    }
    if (name == "name") return words(kind.group) + " " + std::to_string(n);
    if (endsWith(name, "firmware_version")) {
      return "2." + std::to_string(rng_.between(0, 4)) + "." + std::to_string(rng_.between(0, 9));
    }
    if (name == "city") return std::string(rng_.pick(kCities));
    if (name == "federal_state") return std::string(rng_.pick(kRegions));
    if (name == "street") return std::string(rng_.pick(kStreets)) + " " + std::to_string(n);
    if (name == "zip_code") return std::to_string(rng_.between(10000, 99999));
    if (name == "notes") return rng_.chance(30) ? std::string("Check on Mondays") : std::string();
    return words(kind.group) + " " + std::to_string(n) + " " + std::string(name);
  }

  Db& db_;
  Rng rng_;
  std::int64_t now_ = 0;
  std::map<std::string_view, std::int64_t> counts_;
};

// Ids from the site down to the zone. Levels that do not apply stay empty, as floor and zone do
// for a building.
struct Place {
  std::string site, area, building, floor, zone;
};

struct Agreement {
  std::string id, tenant, site;
};

const std::string& siteOf(const Agreement& a) {
  return a.site;
}
// Has to stand before pickIn: for a pair of strings, the lookup made when the template is
// instantiated searches only namespace std and would miss an overload declared later.
const std::string& siteOf(const std::pair<std::string, std::string>& p) {
  return p.second;
}

// The records one family leaves for the families seeded after it to link to.
struct Estate {
  std::vector<std::string> sites;
  std::vector<Place> buildings;
  std::vector<Place> zones;
  std::vector<std::pair<std::string, std::string>> units;  // unit, site
  std::vector<std::string> accounts;
  std::vector<std::string> tenants;
  std::vector<Agreement> agreements;
  std::vector<std::string> memberships;
  std::vector<Place> entrances;                                // `building` holds the entrance's id
  std::vector<std::pair<std::string, std::string>> incidents;  // incident, site
  std::vector<std::pair<std::string, std::string>> requests;   // request, site
};

// One of the records of `site`, with a single draw, so a record links only its own site's.
template <typename T>
const T& pickIn(Rng& rng, const std::vector<T>& items, const std::string& site) {
  // Collects the matches first and then draws once, so the number of draws does not depend on how
  // the sites are mixed. At least one item must belong to the site. The result refers into `items`
  // and holds until that vector changes.
  std::vector<const T*> here;
  for (const auto& item : items)
    if (siteOf(item) == site) here.push_back(&item);
  return *rng.pick(here);
}

const char* const kEventTypes[] = {"door.opened", "door.locked", "visit.started",
                                   "incident.opened"};

// Each family below adds its kinds' records in a fixed order: the random numbers are drawn
// in that order, so a new kind's family goes last to keep every earlier record the same.

// Sites and what they are built of, down to the units.
void seedSites(Seeder& s, Estate& e) {
  struct SiteInfo {
    const char* name;
    const char* zone;
    const char* country;
  };
  const SiteInfo siteInfo[] = {{"Harbour Point", "Europe/Berlin", "DE"},
                               {"North Quay", "Europe/Amsterdam", "NL"},
                               {"Lakeside Storage", "Europe/Stockholm", "SE"}};
  // Each site gets 2 areas, each area 2 buildings, each building 3 floors, each floor 2 zones and
  // each zone 3 units. Over three sites that makes 6 areas, 12 buildings, 36 floors, 72 zones and
  // 216 units. The country code is passed down as far as the building so that it agrees with the
  // site.
  for (const auto& info : siteInfo) {
    const std::string site = s.add("sites", {{"name", info.name},
                                             {"time_zone", info.zone},
                                             {"country_code", info.country},
                                             {"state", "active"}});
    e.sites.push_back(site);
    for (int a = 0; a < 2; ++a) {
      const std::string area = s.add("areas", {{"site_id", site}, {"country_code", info.country}});
      for (int b = 0; b < 2; ++b) {
        const std::string building = s.add(
            "buildings", {{"site_id", site}, {"area_id", area}, {"country_code", info.country}});
        e.buildings.push_back({site, area, building, "", ""});
        for (int f = 0; f < 3; ++f) {
          const std::string floor = s.add("floors", {{"site_id", site}, {"building_id", building}});
          for (int z = 0; z < 2; ++z) {
            const std::string zone = s.add("zones", {{"site_id", site}, {"floor_id", floor}});
            e.zones.push_back({site, area, building, floor, zone});
            for (int u = 0; u < 3; ++u) {
              e.units.emplace_back(s.add("units", {{"site_id", site}, {"zone_id", zone}}), site);
            }
          }
        }
      }
    }
  }
}

void seedAccounts(Seeder& s, Estate& e, std::int64_t count) {
  Rng& rng = s.rng();
  for (std::int64_t i = 0; i < count; ++i) {
    // Drawn here and not left to valueFor, so that name and mail address belong to the same
    // person. The lists give only 16 * 14 = 224 full names, so the running number is what makes
    // each address distinct.
    std::string first = rng.pick(kFirst), last = rng.pick(kLast);
    const std::string mail =
        asciiLowered(first + "." + last + std::to_string(i + 1) + "@example.com");
    const std::string id = s.add("accounts", {{"name", first + " " + last}, {"email", mail}});
    // Caps the list later families pick from, however many accounts are asked for. seedActivity
    // picks from it, so `count` must be at least 1.
    if (e.accounts.size() < 500) e.accounts.push_back(id);
  }
}

// Tenants, their rental agreements and their members.
void seedTenancy(Seeder& s, Estate& e) {
  Rng& rng = s.rng();
  for (int i = 0; i < 40; ++i) e.tenants.push_back(s.add("tenants", {}));
  for (int i = 0; i < 50; ++i) {
    // Unit and site come as one pair, so the agreement sits in its unit's site. Units are not
    // taken off the list: one can get several agreements.
    const auto& [unit, site] = rng.pick(e.units);
    const std::string tenant = rng.pick(e.tenants);
    e.agreements.push_back(
        {s.add("rental_agreements", {{"tenant_id", tenant}, {"unit_id", unit}, {"site_id", site}}),
         tenant, site});
  }
  for (int i = 0; i < 60; ++i) {
    // The tenant is read from the agreement, not drawn, so the two links of a membership agree.
    const Agreement& agreement = rng.pick(e.agreements);
    e.memberships.push_back(
        s.add("tenant_memberships",
              {{"tenant_id", agreement.tenant}, {"rental_agreement_id", agreement.id}},
              json::Object{{"pin_code", rng.digits(6)}}));
  }
}

// The hardware: per building, per zone (entrances with their locks, terminals, BLE
// connectors) and per site.
void seedDevices(Seeder& s, Estate& e) {
  Rng& rng = s.rng();
  for (const auto& b : e.buildings) {
    s.add("lock_controllers", {{"site_id", b.site}, {"building_id", b.building}});
    s.add("gateways", {{"site_id", b.site}, {"building_id", b.building}});
    s.add("elevators", {{"site_id", b.site}, {"building_id", b.building}});
  }
  for (const auto& z : e.zones) {
    // Drawn for each zone, including those skipped; about 36 of the 72 zones get an entrance and
    // its lock.
    if (rng.chance(50)) continue;
    // Starts as a copy of the zone and then has its building replaced by the new entrance's id.
    // The building's id is lost from it, so code that needs that id must read `z`.
    Place entrance = z;
    entrance.building = s.add(
        "entrances",
        {{"site_id", z.site}, {"area_id", z.area}, {"floor_id", z.floor}, {"zone_id", z.zone}});
    e.entrances.push_back(entrance);
    s.add("locks", {{"site_id", z.site}, {"entrance_id", entrance.building}});
  }
  for (const auto& z : e.zones) {
    // About three zones in ten get a terminal and a connector, whether or not they have an
    // entrance.
    if (rng.chance(70)) continue;
    s.add("terminals", {{"site_id", z.site}, {"building_id", z.building}, {"zone_id", z.zone}});
    s.add("ble_connectors",
          {{"site_id", z.site}, {"area_id", z.area}, {"floor_id", z.floor}, {"zone_id", z.zone}});
  }
  for (const auto& site : e.sites) {
    for (int i = 0; i < 6; ++i) s.add("network_devices", {{"site_id", site}});
  }
}

// What happens in the estate: visits, incidents, interaction requests and events.
void seedActivity(Seeder& s, Estate& e) {
  Rng& rng = s.rng();
  for (int i = 0; i < 900; ++i) {
    const std::string& site = rng.pick(e.sites);
    const std::string account = rng.pick(e.accounts);
    const std::int64_t start = s.randomTime();
    // Stays empty for about one visit in ten, which then has no ended_at and a NULL `extra`.
    json::Object extra;
    // A visit ends a quarter of an hour to a day after it starts.
    if (!rng.chance(10)) extra.set("ended_at", formatEpoch(start + rng.between(15, 1440) * 60));
    s.add("visits",
          {{"site_id", site},
           {"actor", account},
           {"origin", rng.chance(50) ? "app" : "pin"},
           {"started_at", formatEpoch(start)}},
          std::move(extra));
  }
  for (int i = 0; i < 40; ++i) {
    const std::string& site = rng.pick(e.sites);
    e.incidents.emplace_back(s.add("incidents", {{"site_id", site}}), site);
  }
  for (int i = 0; i < 150; ++i) {
    const Place& entrance = rng.pick(e.entrances);
    // The entrance fixes the site, and the agreement is picked within it; tenant and agreement are
    // then taken from that one record.
    const Agreement& agreement = pickIn(rng, e.agreements, entrance.site);
    e.requests.emplace_back(
        s.add("interaction_requests", {{"site_id", entrance.site},
                                       {"entrance_id", entrance.building},
                                       {"account_id", rng.pick(e.accounts)},
                                       {"tenant_id", agreement.tenant},
                                       {"rental_agreement_id", agreement.id},
                                       {"tenant_membership_id", rng.pick(e.memberships)},
                                       {"requester_type", "account"}}),
        entrance.site);
  }
  for (int i = 0; i < 200; ++i) {
    const Place& entrance = rng.pick(e.entrances);
    const Agreement& agreement = pickIn(rng, e.agreements, entrance.site);
    // The members go in as `extra`, not as links. On reading, recordOf shows such a member only
    // where the kind has no column of that name and isOwnMember accepts it.
    s.add("events", {},
          json::Object{{"event_type", rng.pick(kEventTypes)},
                       {"occurred_at", s.randomTimeText()},
                       {"site_id", entrance.site},
                       {"entrance_id", entrance.building},
                       {"unit_id", pickIn(rng, e.units, entrance.site).first},
                       {"tenant_id", agreement.tenant},
                       {"account_id", rng.pick(e.accounts)},
                       {"rental_agreement_id", agreement.id},
                       {"interaction_request_id", pickIn(rng, e.requests, entrance.site).first},
                       {"incident_id", pickIn(rng, e.incidents, entrance.site).first}});
  }
}

// Webhook endpoints and their deliveries, which have no kind of their own: written straight
// into their table.
void seedWebhooks(Seeder& s, Db& db) {
  Rng& rng = s.rng();
  auto delivery = db.prepare(
      "INSERT INTO webhook_deliveries (endpoint_id, event_type, status, attempts, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?)");
  // The row number is known only after the insert, so ids are set in one pass at the end. The NULL
  // test leaves deliveries that already have an id alone.
  auto name =
      db.prepare("UPDATE webhook_deliveries SET id = 'delivery-' || row_seq WHERE id IS NULL");
  for (int i = 0; i < 3; ++i) {
    const std::string endpoint =
        s.add("webhook_endpoints",
              {{"url", "https://hooks.example.com/tolvane/" + std::to_string(i + 1)},
               {"contact_email", "ops@example.com"}},
              json::Object{{"secret", "whsec_" + rng.hex(32)}, {"enabled", i != 2}});
    for (int d = 0; d < 30; ++d) {
      const std::string at = s.randomTimeText();
      const bool failed = rng.chance(20);
      delivery->bind({endpoint, std::string(rng.pick(kEventTypes)),
                      std::string(failed ? "failed" : "delivered"), std::int64_t{failed ? 3 : 1},
                      at, at});
      delivery->step();
    }
  }
  name->bind({});
  name->step();
}

}  // namespace

// Only adds records: a second call puts another estate beside the first. createTables must have
// run.
void seedEstate(Db& db, const PortalOptions& options) {
  Seeder s(db, options);
  // One transaction spans the whole estate, because SQLite would otherwise commit each insert on
  // its own, which is far slower.
  Transaction tx(db);
  Estate estate;
  // The order follows the links: tenancy needs units, devices need buildings and zones, and
  // activity needs accounts, agreements, memberships and entrances.
  seedSites(s, estate);
  seedAccounts(s, estate, options.accounts);
  seedTenancy(s, estate);
  seedDevices(s, estate);
  seedActivity(s, estate);
  seedWebhooks(s, db);
  tx.commit();
}

}  // namespace tolvane::portal
