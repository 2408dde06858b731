// The whole resource command tree held against the catalogue of commands, written out here as
// data: every group and leaf in registration order with its Short, every leaf's flags in
// registration order with their kinds, the method and path each leaf sends, and the
// operations of the client interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/flag.h"
#include "shell/commands/commands.h"
#include "shell/run/run.h"
#include "tests/support/portal_stub.h"

namespace tolvane::shell {
namespace {

// ---- how a flag is written down ---------------------------------------------------------

// A flag as "name[:kind][*]". Kinds of the resource flags: s text (the default), e enum text,
// i 32-bit integer, f 32-bit float, b boolean, t RFC 3339 time, l repeatable text, j JSON
// object. The flags of --all, --filter and --sort are written A, F and S. '*' marks a
// required flag.
struct FlagSpec {
  // The name without its leading dashes, as the command registers it. The dashes are added where a
  // command line or a boolean's help suffix is built from it.
  std::string name;
  // One letter selects the checks in expectFlag. A letter it does not know is reported there as a
  // failure, so a typing slip in the catalogue cannot pass unnoticed.
  char kind = 's';
  bool required = false;
  std::optional<std::string> help;  // checked only where set
};

using Flags = std::vector<FlagSpec>;

// Turns a line of the notation into flags, keeping their order, because the tests compare order
// too. "level:i*" loses its star first, then splits at the colon into the name "level" and the
// kind 'i'. Words are split at whitespace, so where a long text is built from adjacent literals,
// each but the last must end in a space; otherwise two flags fuse into one name. Empty text gives
// no flags.
Flags parse(const std::string& text) {
  Flags out;
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    FlagSpec f;
    // The star has to go before the colon is looked at, since it stands after the kind. Reading
    // back() is fine here because a successful >> never yields an empty word.
    if (w.back() == '*') {
      f.required = true;
      w.pop_back();
    }
    if (auto colon = w.find(':'); colon != std::string::npos) {
      // Just the one character after the colon counts; resize then cuts the colon and whatever
      // follows from the name.
      f.kind = w[colon + 1];
      w.resize(colon);
    }
    f.name = w;
    out.push_back(f);
  }
  return out;
}

// Joins two flag lists in order. The left one is taken by value and extended, so shared lists such
// as areaUpdate stay unchanged when they are combined with others.
Flags operator+(Flags a, const Flags& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- the resource kinds: filter flags in record order, and the --s help's fields ------------

struct Kind {
  // Filter flags in the notation of parse(), in the order in which the commands register them.
  const char* filters;
  // Field names in the API's snake_case, pasted word for word into the help of --s. The text is
  // compared exactly, so its order, commas and spaces matter as much as the names.
  const char* sortable;
  // Empty for a kind without such a member, which parse() turns into no flags at all.
  const char* afterSort = "";  // the visits' `active`, the one member after q[s]
};

// The sortable fields are a smaller set than the filters: accounts can be searched by email and
// name but not sorted by them.
const Kind kAccounts{
    "id-eq email-search email-eq name-search name-or-email-search created-at-gteq:t "
    "created-at-lteq:t state-eq:e",
    "id, created_at, state"};
// The one kind that sets afterSort, which places --active behind --s rather than among the
// filters.
const Kind kVisits{
    "site-id-eq actor-cont actor-eq origin-cont origin-eq started-at-gteq:t started-at-lteq:t",
    "site_id, actor, origin, started_at", "active:b"};
// The id and the state can only be matched exactly, while name, time zone and country code also
// have a -cont form.
const Kind kSites{
    "id-eq name-cont name-eq state-eq:e time-zone-cont time-zone-eq country-code-cont "
    "country-code-eq",
    "id, name, state, time_zone, country_code"};
// Shared by three resources, both at the top level and under sites. A filter added to just one of
// them needs a Kind of its own, or the list and aggregate leaves of the other two will fail.
const Kind kAreasBuildingsZones{"name-cont name-eq site-id-eq external-id-eq",
                                "name, site_id, external_id"};
// Like the areas' filters with the level put in after the name. The level is an integer here and
// in the bodies of floors create and update.
const Kind kFloors{"name-cont name-eq level-eq:i site-id-eq external-id-eq",
                   "name, level, site_id, external_id"};
// Width, length and height are 32-bit integers as filters but 32-bit floats in the bodies of units
// create and update. The two notations differ on purpose of the check: each must match what its
// own command registers.
const Kind kUnits{
    "name-cont name-eq description-cont description-eq notes-cont notes-eq unit-type-eq:e "
    "state-eq:e width-eq:i length-eq:i height-eq:i capacity-eq:i base-area-eq:i zone-id-eq "
    "site-id-eq external-id-eq",
    "name, description, notes, unit_type, state, width, length, height, capacity, base_area, "
    "zone_id, site_id, external_id"};
// The identifier can be matched in part or in full, the type and the external id in full only.
const Kind kTenants{
    "name-cont name-eq tenant-type-eq:e unique-identifier-cont unique-identifier-eq "
    "external-id-eq",
    "name, tenant_type, unique_identifier, external_id"};
// The invitation email can be filtered on but is missing from the sortable fields.
const Kind kTenantMemberships{
    "invitation-email-eq starts-at-gteq:t starts-at-lteq:t ends-at-gteq:t ends-at-lteq:t "
    "role-eq:e external-id-eq",
    "starts_at, ends_at, role, external_id"};
// Two time ranges side by side: four separate flags, since each bound is a flag of its own and may
// be given without the other.
const Kind kRentalAgreements{
    "name-cont name-eq state-eq:e starts-at-gteq:t starts-at-lteq:t ends-at-gteq:t "
    "ends-at-lteq:t site-id-eq external-id-eq",
    "name, state, starts_at, ends_at, site_id, external_id"};
// No filter here matches part of a text: they are exact matches and the two bounds of one time
// range.
const Kind kLocks{
    "entrance-id-eq last-active-at-gteq:t last-active-at-lteq:t lock-state-eq:e door-state-eq:e "
    "cable-state-eq:e",
    "entrance_id, last_active_at, lock_state, door_state, cable_state"};
// Three activity times follow one another: the plain one, then the building's, then the cloud's.
// The BLE connectors have the last two the other way round, so this stretch cannot be copied
// between the two kinds.
const Kind kLockControllers{
    "site-id-eq building-id-eq mac-address-cont mac-address-eq ip-address-cont ip-address-eq "
    "description-cont description-eq notes-cont notes-eq state-eq:e last-active-at-gteq:t "
    "last-active-at-lteq:t last-active-at-building-gteq:t last-active-at-building-lteq:t "
    "last-active-at-cloud-gteq:t last-active-at-cloud-lteq:t battery-state-eq:e "
    "sabotage-detected-at-gteq:t sabotage-detected-at-lteq:t locks-count-eq:i "
    "firmware-version-cont firmware-version-eq",
    "site_id, building_id, mac_address, ip_address, description, notes, state, last_active_at, "
    "last_active_at_building, last_active_at_cloud, battery_state, sabotage_detected_at, "
    "locks_count, firmware_version"};
// Addresses are given per network port, eth0 before eth1, and the name comes last. Flags are
// compared in order, so moving the name to the front, where the elevators have it, would fail the
// test.
const Kind kGateways{
    "site-id-eq building-id-eq mac-address-eth0-cont mac-address-eth0-eq ip-address-eth0-cont "
    "ip-address-eth0-eq mac-address-eth1-cont mac-address-eth1-eq ip-address-eth1-cont "
    "ip-address-eth1-eq description-cont description-eq notes-cont notes-eq state-eq:e "
    "last-active-at-gteq:t last-active-at-lteq:t name-cont name-eq",
    "site_id, building_id, mac_address_eth0, ip_address_eth0, mac_address_eth1, "
    "ip_address_eth1, description, notes, state, last_active_at, name"};
// Close to the gateways, but with a zone filter and a single pair of addresses without a port in
// their names.
const Kind kTerminals{
    "site-id-eq building-id-eq zone-id-eq mac-address-cont mac-address-eq ip-address-cont "
    "ip-address-eq description-cont description-eq notes-cont notes-eq state-eq:e "
    "last-active-at-gteq:t last-active-at-lteq:t name-cont name-eq",
    "site_id, building_id, zone_id, mac_address, ip_address, description, notes, state, "
    "last_active_at, name"};
// An entrance is filtered by site, area, floor and zone; there is no building filter, unlike for
// elevators.
const Kind kEntrances{
    "name-cont name-eq entrance-type-eq:e door-type-eq:e state-eq:e site-id-eq area-id-eq "
    "floor-id-eq zone-id-eq",
    "name, entrance_type, door_type, state, site_id, area_id, floor_id, zone_id"};
// The name follows the site and building ids here, whereas gateways and terminals end with it.
const Kind kElevators{
    "site-id-eq building-id-eq name-cont name-eq description-cont description-eq notes-cont "
    "notes-eq elevator-type-eq:e state-eq:e",
    "site_id, building_id, name, description, notes, elevator_type, state"};
// The acknowledgement time stands after the cause and not with the other times. The sort fields
// follow the same order as the filters.
const Kind kIncidents{
    "site-id-eq problem-eq:e owner-eq:e kind-eq:e affected-tenancies-eq:i due-at-gteq:t "
    "due-at-lteq:t opened-at-gteq:t opened-at-lteq:t closed-at-gteq:t closed-at-lteq:t "
    "cause-kind-eq:e cause-label-cont cause-label-eq acknowledged-at-gteq:t "
    "acknowledged-at-lteq:t",
    "site_id, problem, owner, kind, affected_tenancies, due_at, opened_at, closed_at, "
    "cause_kind, cause_label, acknowledged_at"};
// The requester is described by two fields: its type can be matched in part, its id only exactly.
// The four time ranges at the end each contribute a lower and an upper bound.
const Kind kInteractionRequests{
    "id-eq state-eq:e interaction-eq:e entrance-id-eq site-id-eq account-id-eq tenant-id-eq "
    "rental-agreement-id-eq site-membership-id-eq tenant-membership-id-eq requester-type-cont "
    "requester-type-eq requester-id-eq requested-at-gteq:t requested-at-lteq:t "
    "completed-at-gteq:t completed-at-lteq:t failed-at-gteq:t failed-at-lteq:t "
    "confirmed-by-lock-at-gteq:t confirmed-by-lock-at-lteq:t",
    "id, state, interaction, entrance_id, site_id, account_id, tenant_id, rental_agreement_id, "
    "site_membership_id, tenant_membership_id, requester_type, requester_id, requested_at, "
    "completed_at, failed_at, confirmed_by_lock_at"};
// Holds the boolean filters, --known-eq and --pingable-eq. Their help must end in the form
// expectFlag builds, for instance " (--known-eq or --known-eq=false)". The site id stands near the
// end here and not at the front.
const Kind kNetworkDevices{
    "name-cont name-eq description-cont description-eq ip-address-cont ip-address-eq "
    "mac-address-cont mac-address-eq vendor-cont vendor-eq interface-cont interface-eq "
    "known-eq:b monitoring-eq:e last-seen-at-gteq:t last-seen-at-lteq:t first-seen-at-gteq:t "
    "first-seen-at-lteq:t offline-since-gteq:t offline-since-lteq:t site-id-eq pingable-eq:b "
    "associated-device-type-cont associated-device-type-eq",
    "name, description, ip_address, mac_address, vendor, interface, known, monitoring, "
    "last_seen_at, first_seen_at, offline_since, site_id, pingable, associated_device_type"};
// The cloud's activity time comes before the building's, the reverse of the lock controllers. Both
// the firmware in use and the target firmware can be filtered on, in part or in full.
const Kind kBleConnectors{
    "site-id-eq area-id-eq floor-id-eq zone-id-eq firmware-version-cont firmware-version-eq "
    "target-firmware-version-cont target-firmware-version-eq mac-address-cont mac-address-eq "
    "mac-address-ble-cont mac-address-ble-eq ip-address-cont ip-address-eq description-cont "
    "description-eq notes-cont notes-eq state-eq:e last-active-at-gteq:t last-active-at-lteq:t "
    "last-active-at-cloud-gteq:t last-active-at-cloud-lteq:t last-active-at-building-gteq:t "
    "last-active-at-building-lteq:t",
    "site_id, area_id, floor_id, zone_id, firmware_version, target_firmware_version, "
    "mac_address, mac_address_ble, ip_address, description, notes, state, last_active_at, "
    "last_active_at_cloud, last_active_at_building"};

// Builds --s with its help set, so expectFlag compares the whole sentence instead of just its
// ending. For floors it reads "Sort as `<field> asc` or `<field> desc`. Sortable: name, level,
// site_id, external_id."
Flags sortFlag(const Kind& k) {
  return {{"s", 's', false,
           std::string("Sort as `<field> asc` or `<field> desc`. Sortable: ") + k.sortable + "."}};
}

// List and aggregate flags: the common members, the filters, --s, then those of paging.
Flags list(const Kind& k) {
  // The pieces are joined in registration order. For visits that makes 3 paging flags, 7 filters,
  // --s, --active and the closing 3, so 15 in all. --filter and --sort exist beside the typed
  // filters and --s and are separate flags.
  return parse("page:i per-page:i offset:i") + parse(k.filters) + sortFlag(k) + parse(k.afterSort) +
         parse("all:A filter:F sort:S");
}
// Aggregates have no page, per-page, offset or --all; the grouping and range flags take their
// place at the front. For floors this gives 4 + 5 filters + --s + 2 = 12 flags, as floors have no
// member after --s.
Flags aggregate(const Kind& k) {
  return parse("group-by aggregate range-from:t range-to:t") + parse(k.filters) + sortFlag(k) +
         parse(k.afterSort) + parse("filter:F sort:S");
}
// The one list without filters or --s.
Flags pagingOnly() {
  // The same six flags that frame the other lists, written out because there is no Kind to take
  // filters and sort fields from.
  return parse("page:i per-page:i offset:i all:A filter:F sort:S");
}
// Puts the required --site-id behind the command's own flags, body flags included. It fills
// {site_id} in the path and is distinct from the optional filter --site-id-eq, which some of these
// lists carry as well.
Flags site(Flags f) {
  return f + parse("site-id*");
}
// Names the empty list so that the table reads evenly. Under sites it appears as site(none()),
// which leaves --site-id as the sole flag.
Flags none() {
  return {};
}

// ---- the catalogue ------------------------------------------------------------------------

struct Leaf {
  // Compared with the names leavesOf() builds, so the argument part " <id>" belongs to it. Two
  // tests also read its ending: it decides the expected argument count and is cut off before the
  // verb is taken.
  std::string command;  // the words after tolvane-cli: the group(s), then the Use
  // Compared character by character with the command's short text.
  std::string shortText;
  // The method, one space, then the path. Placeholders are {site_id} and {id}; operationName()
  // derives the client's method name from this text, and the sending test fills the placeholders
  // in.
  std::string request;  // method and path template
  // Compared by position, so this is the command's order of registration and not a sorted one.
  Flags flags;          // in registration order
  // Set through withBody(). It adds a second client operation for the leaf and makes the sending
  // test expect a JSON body with its Content-Type.
  bool body = false;    // sends a JSON body
};

// Marks at the start of an entry that the command sends a body, in place of a bare true at its
// end. The strings and flags are taken by value and moved into the Leaf, whose members are filled
// by position.
Leaf withBody(std::string command, std::string shortText, std::string request, Flags flags) {
  return {std::move(command), std::move(shortText), std::move(request), std::move(flags), true};
}

// The expected side of the tests below. The table is built on first use and kept for the rest of
// the process, so references into it stay valid. Its order is part of the expectation: adding a
// command means placing its entry where the command is registered, and updating the totals in the
// counting and client interface tests.
const std::vector<Leaf>& catalogue() {
  static const std::vector<Leaf> leaves = [] {
    // Shared by the updates of areas and buildings. The create commands spell out their flags
    // because there the name is required, and a building also needs its area.
    const auto areaUpdate =
        parse("city country-code external-id federal-state name street zip-code");
    // The update form has no required flags: unlike units create, it leaves the name and the zone
    // optional.
    const auto unitUpdate = parse(
        "description external-id height:f length:f name notes state:e unit-type:e width:f "
        "zone-id");
    // Differs from webhook-endpoints create just in that the url is optional.
    const auto webhookUpdate = parse("contact-email description event-types:l subscriptions:j url");
    // Shorts are literal and follow two patterns: at the top level a name is written with spaces
    // ("List ble connectors"), under sites the leaves keep the hyphen ("List ble-connectors"). The
    // leaves directly under sites come before those of its nested groups, matching the order in
    // which leavesOf() walks the tree.
    return std::vector<Leaf>{
        {"accounts aggregate", "Aggregate accounts", "GET /rest/v1/accounts/aggregate",
         aggregate(kAccounts)},
        {"accounts list", "List accounts", "GET /rest/v1/accounts", list(kAccounts)},
        {"accounts get <id>", "Get a account", "GET /rest/v1/accounts/{id}", none()},

        {"areas aggregate", "Aggregate areas", "GET /rest/v1/areas/aggregate",
         aggregate(kAreasBuildingsZones)},
        {"areas list", "List areas", "GET /rest/v1/areas", list(kAreasBuildingsZones)},

        {"ble-connectors aggregate", "Aggregate ble connectors",
         "GET /rest/v1/ble_connectors/aggregate", aggregate(kBleConnectors)},
        {"ble-connectors list", "List ble connectors", "GET /rest/v1/ble_connectors",
         list(kBleConnectors)},

        {"buildings aggregate", "Aggregate buildings", "GET /rest/v1/buildings/aggregate",
         aggregate(kAreasBuildingsZones)},
        {"buildings list", "List buildings", "GET /rest/v1/buildings", list(kAreasBuildingsZones)},

        {"elevators aggregate", "Aggregate elevators", "GET /rest/v1/elevators/aggregate",
         aggregate(kElevators)},
        {"elevators list", "List elevators", "GET /rest/v1/elevators", list(kElevators)},

        {"entrances aggregate", "Aggregate entrances", "GET /rest/v1/entrances/aggregate",
         aggregate(kEntrances)},
        {"entrances list", "List entrances", "GET /rest/v1/entrances", list(kEntrances)},
        {"entrances get <id>", "Get a entrance", "GET /rest/v1/entrances/{id}", none()},
        withBody("entrances update <id>", "Update a entrance", "PUT /rest/v1/entrances/{id}",
                 parse("name*")),

        {"events get <id>",
         "Get a event",
         "GET /rest/v1/events/{id}",
         {{"include", 'l', false,
           "Records to include: entrance, unit, tenant, account, rental_agreement, "
           "interaction_request, site, incident. Comma-separated or repeated. (repeat the flag "
           "for several values)"}}},

        {"floors aggregate", "Aggregate floors", "GET /rest/v1/floors/aggregate",
         aggregate(kFloors)},
        {"floors list", "List floors", "GET /rest/v1/floors", list(kFloors)},

        {"gateways aggregate", "Aggregate gateways", "GET /rest/v1/gateways/aggregate",
         aggregate(kGateways)},
        {"gateways list", "List gateways", "GET /rest/v1/gateways", list(kGateways)},

        {"incidents aggregate", "Aggregate incidents", "GET /rest/v1/incidents/aggregate",
         aggregate(kIncidents)},
        {"incidents list", "List incidents", "GET /rest/v1/incidents", list(kIncidents)},
        {"incidents get <id>", "Get a incident", "GET /rest/v1/incidents/{id}", none()},

        {"interaction-requests aggregate", "Aggregate interaction requests",
         "GET /rest/v1/interaction_requests/aggregate", aggregate(kInteractionRequests)},
        {"interaction-requests list", "List interaction requests",
         "GET /rest/v1/interaction_requests", list(kInteractionRequests)},
        withBody("interaction-requests create", "Create a interaction request",
                 "POST /rest/v1/interaction_requests",
                 parse("account-id entrance-id interaction:e rental-agreement-id "
                       "site-membership-id tenant-membership-id unit-id")),
        {"interaction-requests get <id>", "Get a interaction request",
         "GET /rest/v1/interaction_requests/{id}", none()},

        {"lock-controllers aggregate", "Aggregate lock controllers",
         "GET /rest/v1/lock_controllers/aggregate", aggregate(kLockControllers)},
        {"lock-controllers list", "List lock controllers", "GET /rest/v1/lock_controllers",
         list(kLockControllers)},

        {"locks aggregate", "Aggregate locks", "GET /rest/v1/locks/aggregate", aggregate(kLocks)},
        {"locks list", "List locks", "GET /rest/v1/locks", list(kLocks)},

        {"network-devices aggregate", "Aggregate network devices",
         "GET /rest/v1/network_devices/aggregate", aggregate(kNetworkDevices)},
        {"network-devices list", "List network devices", "GET /rest/v1/network_devices",
         list(kNetworkDevices)},

        {"rental-agreements aggregate", "Aggregate rental agreements",
         "GET /rest/v1/rental_agreements/aggregate", aggregate(kRentalAgreements)},
        {"rental-agreements list", "List rental agreements", "GET /rest/v1/rental_agreements",
         list(kRentalAgreements)},
        withBody("rental-agreements create", "Create a rental agreement",
                 "POST /rest/v1/rental_agreements",
                 parse("ends-at external-id name* starts-at state:e tenant-access-group "
                       "tenant-id* unit-id*")),
        {"rental-agreements get <id>", "Get a rental agreement",
         "GET /rest/v1/rental_agreements/{id}", none()},
        withBody("rental-agreements update <id>", "Update a rental agreement",
                 "PUT /rest/v1/rental_agreements/{id}",
                 parse("ends-at external-id name starts-at state:e tenant-access-group")),
        {"rental-agreements delete <id>", "Delete a rental agreement",
         "DELETE /rest/v1/rental_agreements/{id}", none()},

        {"sites aggregate", "Aggregate sites", "GET /rest/v1/sites/aggregate", aggregate(kSites)},
        {"sites list", "List sites", "GET /rest/v1/sites", list(kSites)},
        {"sites get <id>", "Get a site", "GET /rest/v1/sites/{id}", none()},
        withBody("sites update <id>", "Update a site", "PUT /rest/v1/sites/{id}",
                 parse("empty-grace-minutes:i name presence-signals-enabled:b "
                       "visit-duration-minutes:i")),

        {"sites areas aggregate", "Aggregate areas", "GET /rest/v1/sites/{site_id}/areas/aggregate",
         site(aggregate(kAreasBuildingsZones))},
        {"sites areas list", "List areas", "GET /rest/v1/sites/{site_id}/areas",
         site(list(kAreasBuildingsZones))},
        withBody("sites areas create", "Create a area", "POST /rest/v1/sites/{site_id}/areas",
                 site(parse("city country-code external-id federal-state name* street "
                            "zip-code"))),
        {"sites areas get <id>", "Get a area", "GET /rest/v1/sites/{site_id}/areas/{id}",
         site(none())},
        withBody("sites areas update <id>", "Update a area",
                 "PUT /rest/v1/sites/{site_id}/areas/{id}", site(areaUpdate)),
        {"sites areas delete <id>", "Delete a area", "DELETE /rest/v1/sites/{site_id}/areas/{id}",
         site(none())},

        {"sites ble-connectors aggregate", "Aggregate ble-connectors",
         "GET /rest/v1/sites/{site_id}/ble_connectors/aggregate", site(aggregate(kBleConnectors))},
        {"sites ble-connectors list", "List ble-connectors",
         "GET /rest/v1/sites/{site_id}/ble_connectors", site(list(kBleConnectors))},
        {"sites ble-connectors get <id>", "Get a ble-connector",
         "GET /rest/v1/sites/{site_id}/ble_connectors/{id}", site(none())},

        {"sites buildings aggregate", "Aggregate buildings",
         "GET /rest/v1/sites/{site_id}/buildings/aggregate", site(aggregate(kAreasBuildingsZones))},
        {"sites buildings list", "List buildings", "GET /rest/v1/sites/{site_id}/buildings",
         site(list(kAreasBuildingsZones))},
        withBody("sites buildings create", "Create a building",
                 "POST /rest/v1/sites/{site_id}/buildings",
                 site(parse("area-id* city country-code external-id federal-state name* street "
                            "zip-code"))),
        {"sites buildings get <id>", "Get a building",
         "GET /rest/v1/sites/{site_id}/buildings/{id}", site(none())},
        withBody("sites buildings update <id>", "Update a building",
                 "PUT /rest/v1/sites/{site_id}/buildings/{id}", site(areaUpdate)),
        {"sites buildings delete <id>", "Delete a building",
         "DELETE /rest/v1/sites/{site_id}/buildings/{id}", site(none())},

        {"sites elevators aggregate", "Aggregate elevators",
         "GET /rest/v1/sites/{site_id}/elevators/aggregate", site(aggregate(kElevators))},
        {"sites elevators list", "List elevators", "GET /rest/v1/sites/{site_id}/elevators",
         site(list(kElevators))},
        {"sites elevators get <id>", "Get a elevator",
         "GET /rest/v1/sites/{site_id}/elevators/{id}", site(none())},

        {"sites floors aggregate", "Aggregate floors",
         "GET /rest/v1/sites/{site_id}/floors/aggregate", site(aggregate(kFloors))},
        {"sites floors list", "List floors", "GET /rest/v1/sites/{site_id}/floors",
         site(list(kFloors))},
        withBody("sites floors create", "Create a floor", "POST /rest/v1/sites/{site_id}/floors",
                 site(parse("building-id* external-id level:i* name*"))),
        {"sites floors get <id>", "Get a floor", "GET /rest/v1/sites/{site_id}/floors/{id}",
         site(none())},
        withBody("sites floors update <id>", "Update a floor",
                 "PUT /rest/v1/sites/{site_id}/floors/{id}",
                 site(parse("external-id level:i name"))),
        {"sites floors delete <id>", "Delete a floor",
         "DELETE /rest/v1/sites/{site_id}/floors/{id}", site(none())},

        {"sites gateways aggregate", "Aggregate gateways",
         "GET /rest/v1/sites/{site_id}/gateways/aggregate", site(aggregate(kGateways))},
        {"sites gateways list", "List gateways", "GET /rest/v1/sites/{site_id}/gateways",
         site(list(kGateways))},
        {"sites gateways get <id>", "Get a gateway", "GET /rest/v1/sites/{site_id}/gateways/{id}",
         site(none())},

        {"sites lock-controllers aggregate", "Aggregate lock-controllers",
         "GET /rest/v1/sites/{site_id}/lock_controllers/aggregate",
         site(aggregate(kLockControllers))},
        {"sites lock-controllers list", "List lock-controllers",
         "GET /rest/v1/sites/{site_id}/lock_controllers", site(list(kLockControllers))},
        {"sites lock-controllers get <id>", "Get a lock-controller",
         "GET /rest/v1/sites/{site_id}/lock_controllers/{id}", site(none())},

        {"sites locks aggregate", "Aggregate locks", "GET /rest/v1/sites/{site_id}/locks/aggregate",
         site(aggregate(kLocks))},
        {"sites locks list", "List locks", "GET /rest/v1/sites/{site_id}/locks",
         site(list(kLocks))},
        {"sites locks get <id>", "Get a lock", "GET /rest/v1/sites/{site_id}/locks/{id}",
         site(none())},

        {"sites network-devices aggregate", "Aggregate network-devices",
         "GET /rest/v1/sites/{site_id}/network_devices/aggregate",
         site(aggregate(kNetworkDevices))},
        {"sites network-devices list", "List network-devices",
         "GET /rest/v1/sites/{site_id}/network_devices", site(list(kNetworkDevices))},
        {"sites network-devices get <id>", "Get a network-device",
         "GET /rest/v1/sites/{site_id}/network_devices/{id}", site(none())},

        {"sites terminals aggregate", "Aggregate terminals",
         "GET /rest/v1/sites/{site_id}/terminals/aggregate", site(aggregate(kTerminals))},
        {"sites terminals list", "List terminals", "GET /rest/v1/sites/{site_id}/terminals",
         site(list(kTerminals))},
        {"sites terminals get <id>", "Get a terminal",
         "GET /rest/v1/sites/{site_id}/terminals/{id}", site(none())},

        {"sites units aggregate", "Aggregate units", "GET /rest/v1/sites/{site_id}/units/aggregate",
         site(aggregate(kUnits))},
        {"sites units list", "List units", "GET /rest/v1/sites/{site_id}/units",
         site(list(kUnits))},
        withBody("sites units create", "Create a unit", "POST /rest/v1/sites/{site_id}/units",
                 site(parse("description external-id height:f length:f name* notes state:e "
                            "unit-type:e width:f zone-id*"))),
        {"sites units get <id>", "Get a unit", "GET /rest/v1/sites/{site_id}/units/{id}",
         site(none())},
        withBody("sites units update <id>", "Update a unit",
                 "PUT /rest/v1/sites/{site_id}/units/{id}", site(unitUpdate)),
        {"sites units delete <id>", "Delete a unit", "DELETE /rest/v1/sites/{site_id}/units/{id}",
         site(none())},

        {"sites zones aggregate", "Aggregate zones", "GET /rest/v1/sites/{site_id}/zones/aggregate",
         site(aggregate(kAreasBuildingsZones))},
        {"sites zones list", "List zones", "GET /rest/v1/sites/{site_id}/zones",
         site(list(kAreasBuildingsZones))},
        withBody("sites zones create", "Create a zone", "POST /rest/v1/sites/{site_id}/zones",
                 site(parse("external-id floor-id* name*"))),
        {"sites zones get <id>", "Get a zone", "GET /rest/v1/sites/{site_id}/zones/{id}",
         site(none())},
        withBody("sites zones update <id>", "Update a zone",
                 "PUT /rest/v1/sites/{site_id}/zones/{id}", site(parse("external-id name"))),
        {"sites zones delete <id>", "Delete a zone", "DELETE /rest/v1/sites/{site_id}/zones/{id}",
         site(none())},

        {"tenant-memberships aggregate", "Aggregate tenant memberships",
         "GET /rest/v1/tenant_memberships/aggregate", aggregate(kTenantMemberships)},
        {"tenant-memberships list", "List tenant memberships", "GET /rest/v1/tenant_memberships",
         list(kTenantMemberships)},
        withBody("tenant-memberships create", "Create a tenant membership",
                 "POST /rest/v1/tenant_memberships",
                 parse("email* ends-at external-id rental-agreement-id role:e starts-at "
                       "tenant-id*")),
        {"tenant-memberships get <id>", "Get a tenant membership",
         "GET /rest/v1/tenant_memberships/{id}", none()},
        withBody("tenant-memberships update <id>", "Update a tenant membership",
                 "PUT /rest/v1/tenant_memberships/{id}",
                 parse("ends-at external-id rental-agreement-id role:e starts-at")),
        {"tenant-memberships delete <id>", "Delete a tenant membership",
         "DELETE /rest/v1/tenant_memberships/{id}", none()},
        {"tenant-memberships regenerate-pin-code <id>", "Regenerate pin code",
         "PUT /rest/v1/tenant_memberships/{id}/regenerate_pin_code", none()},
        withBody(
            "tenant-memberships migrate-to-new-email-address <id>", "Migrate to new email address",
            "PUT /rest/v1/tenant_memberships/{id}/migrate_to_new_email_address", parse("email*")),

        {"tenants aggregate", "Aggregate tenants", "GET /rest/v1/tenants/aggregate",
         aggregate(kTenants)},
        {"tenants list", "List tenants", "GET /rest/v1/tenants", list(kTenants)},
        withBody("tenants create", "Create a tenant", "POST /rest/v1/tenants",
                 parse("external-id name* tenant-type:e unique-identifier")),
        {"tenants get <id>", "Get a tenant", "GET /rest/v1/tenants/{id}", none()},
        withBody("tenants update <id>", "Update a tenant", "PUT /rest/v1/tenants/{id}",
                 parse("external-id name tenant-type:e")),
        {"tenants delete <id>", "Delete a tenant", "DELETE /rest/v1/tenants/{id}", none()},

        {"terminals aggregate", "Aggregate terminals", "GET /rest/v1/terminals/aggregate",
         aggregate(kTerminals)},
        {"terminals list", "List terminals", "GET /rest/v1/terminals", list(kTerminals)},

        {"units aggregate", "Aggregate units", "GET /rest/v1/units/aggregate", aggregate(kUnits)},
        {"units list", "List units", "GET /rest/v1/units", list(kUnits)},

        {"visits aggregate", "Aggregate visits", "GET /rest/v1/visits/aggregate",
         aggregate(kVisits)},
        {"visits list", "List visits", "GET /rest/v1/visits", list(kVisits)},

        {"webhook-endpoints list", "List webhook endpoints", "GET /rest/v1/webhook_endpoints",
         pagingOnly()},
        withBody("webhook-endpoints create", "Create a webhook endpoint",
                 "POST /rest/v1/webhook_endpoints",
                 parse("contact-email description event-types:l subscriptions:j url*")),
        {"webhook-endpoints get <id>", "Get a webhook endpoint",
         "GET /rest/v1/webhook_endpoints/{id}", none()},
        withBody("webhook-endpoints update <id>", "Update a webhook endpoint",
                 "PUT /rest/v1/webhook_endpoints/{id}", webhookUpdate),
        {"webhook-endpoints delete <id>", "Delete a webhook endpoint",
         "DELETE /rest/v1/webhook_endpoints/{id}", none()},
        {"webhook-endpoints rotate-secret <id>", "Rotate secret",
         "POST /rest/v1/webhook_endpoints/{id}/rotate_secret", none()},
        {"webhook-endpoints enable <id>", "Enable", "POST /rest/v1/webhook_endpoints/{id}/enable",
         none()},
        {"webhook-endpoints deliveries <id>",
         "Deliveries",
         "GET /rest/v1/webhook_endpoints/{id}/deliveries",
         {{"limit", 'i', false, ""}, {"cursor", 's', false, ""}}},
        withBody("webhook-endpoints recover <id>", "Recover",
                 "POST /rest/v1/webhook_endpoints/{id}/recover", parse("since:t* until:t")),

        {"zones aggregate", "Aggregate zones", "GET /rest/v1/zones/aggregate",
         aggregate(kAreasBuildingsZones)},
        {"zones list", "List zones", "GET /rest/v1/zones", list(kAreasBuildingsZones)},
    };
  }();
  return leaves;
}

// Top-level groups with their Shorts in the expected order, which is byte order:
// "tenant-memberships" precedes "tenants" and "lock-controllers" precedes "locks" because a hyphen
// sorts before a letter. A new group needs an entry here besides its leaves in the catalogue.
const std::vector<std::pair<std::string, std::string>> kGroups = {
    {"accounts", "Manage accounts"},
    {"areas", "Manage areas"},
    {"ble-connectors", "Manage ble connectors"},
    {"buildings", "Manage buildings"},
    {"elevators", "Manage elevators"},
    {"entrances", "Manage entrances"},
    {"events", "Manage events"},
    {"floors", "Manage floors"},
    {"gateways", "Manage gateways"},
    {"incidents", "Manage incidents"},
    {"interaction-requests", "Manage interaction requests"},
    {"lock-controllers", "Manage lock controllers"},
    {"locks", "Manage locks"},
    {"network-devices", "Manage network devices"},
    {"rental-agreements", "Manage rental agreements"},
    {"sites", "Manage sites"},
    {"tenant-memberships", "Manage tenant memberships"},
    {"tenants", "Manage tenants"},
    {"terminals", "Manage terminals"},
    {"units", "Manage units"},
    {"visits", "Manage visits"},
    {"webhook-endpoints", "Manage webhook endpoints"},
    {"zones", "Manage zones"},
};

// Groups nested under sites. They serve twice: as the expected groups with their Shorts, and as
// the tail of the expected child list of sites. The Shorts have spaces where the leaves below them
// keep the hyphen.
const std::vector<std::pair<std::string, std::string>> kSiteGroups = {
    {"areas", "Manage areas"},
    {"ble-connectors", "Manage ble connectors"},
    {"buildings", "Manage buildings"},
    {"elevators", "Manage elevators"},
    {"floors", "Manage floors"},
    {"gateways", "Manage gateways"},
    {"lock-controllers", "Manage lock controllers"},
    {"locks", "Manage locks"},
    {"network-devices", "Manage network devices"},
    {"terminals", "Manage terminals"},
    {"units", "Manage units"},
    {"zones", "Manage zones"},
};

// Help texts shared by every command that has the flag.
const std::map<std::string, std::string> kCommonHelp = {
    {"page", "Page number"},
    {"per-page", "Items per page"},
    {"offset", "Offset"},
    {"group-by",
     "Group the answer: a column, or a timestamp field and a bucket separated by a colon (e.g. "
     "`requested_at:month`). Buckets: hour, day, week, month, quarter, year, hour_of_day, "
     "day_of_week, day_of_month, month_of_year. Omit to aggregate over the whole result."},
    {"aggregate",
     "What to compute: `count`, or a function and a numeric field separated by a colon: "
     "`sum:<field>`, `avg:<field>`, `min:<field>`, `max:<field>`."},
    {"range-from",
     "Start of the window a time bucket covers, inclusive. Only meaningful with a time bucket. "
     "As well as narrowing the data it fills the empty buckets inside the window, so every hour "
     "or day appears even where nothing happened. (RFC 3339, e.g. 2026-01-31T00:00:00Z)"},
    {"range-to",
     "End of that window, inclusive, so one day of `hour` is 25 buckets, midnight to midnight. "
     "Either end may be given on its own; the other then follows the data. (RFC 3339, e.g. "
     "2026-01-31T00:00:00Z)"},
    {"site-id", "site id (required)"},
    {"name-or-email-search",
     "Name or Email match, through the search index: the matches are unioned, not intersected"},
    {"active", "Only the visits running now (true) (--active or --active=false)"},
};

// ---- walking the tree ---------------------------------------------------------------------

bool endsWith(const std::string& s, const std::string& tail) {
  // The length check comes first because the subtraction would wrap around for a tail longer than
  // the text, and compare() would then throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every leaf under `root` in registration order, named as in the catalogue.
std::vector<std::pair<std::string, const cli::Command*>> leavesOf(const cli::Command& root) {
  // Walks the group, then its children, and goes one level deeper where a child is itself a group.
  // A leaf contributes its use() and so its " <id>", a group just its name(). "sites" with the
  // child "areas" and the leaf "get <id>" gives "sites areas get <id>". The pointers refer into
  // the tree, so root must outlive the result.
  std::vector<std::pair<std::string, const cli::Command*>> out;
  for (const auto& group : root.commands()) {
    const std::string g(group->name());
    for (const auto& child : group->commands()) {
      // Having an action is what tells a leaf from a nested group. Anything nested more deeply
      // than the second group would not be visited.
      if (child->hasAction()) {
        out.emplace_back(g + " " + child->use(), child.get());
        continue;
      }
      for (const auto& leaf : child->commands()) {
        out.emplace_back(g + " " + std::string(child->name()) + " " + leaf->use(), leaf.get());
      }
    }
  }
  return out;
}

// Checks one registered flag against its entry: name, required mark, kind, and as much of the help
// as the entry lets us know. The expectations do not stop the test, so a flag that is wrong in
// several ways reports them together.
void expectFlag(const cli::Flag& got, const FlagSpec& want) {
  // Endings of the help text that tell the user the expected format. For times and JSON they are
  // also what sets such a flag apart from plain text here, since the flag kind is String in each
  // case.
  static const std::string kTime = " (RFC 3339, e.g. 2026-01-31T00:00:00Z)";
  static const std::string kList = " (repeat the flag for several values)";
  static const std::string kJson = " (JSON object)";
  // Adds the flag's name to the failure messages below, inside the command's name that the caller
  // traces.
  SCOPED_TRACE("--" + want.name);
  EXPECT_EQ(got.name(), want.name);
  EXPECT_EQ(got.required(), want.required);
  const std::string& help = got.help();
  using K = cli::FlagKind;
  switch (want.kind) {
    // Enum text is checked just like plain text; the separate letter records the difference in the
    // catalogue alone. The help must not end like a time's or a JSON object's, which catches a
    // flag whose entry lacks its :t or :j.
    case 's':
    case 'e':
      EXPECT_EQ(got.kind(), K::String);
      EXPECT_FALSE(endsWith(help, kTime) || endsWith(help, kJson)) << help;
      break;
    // --sort is checked by kind alone, with no demand on how its help ends.
    case 'S':
      EXPECT_EQ(got.kind(), K::String);
      break;
    case 't':
      EXPECT_EQ(got.kind(), K::String);
      EXPECT_TRUE(endsWith(help, kTime)) << help;
      break;
    case 'j':
      EXPECT_EQ(got.kind(), K::String);
      EXPECT_TRUE(endsWith(help, kJson)) << help;
      break;
    case 'i':
      EXPECT_EQ(got.kind(), K::Int32);
      break;
    case 'f':
      EXPECT_EQ(got.kind(), K::Float32);
      break;
    case 'b':
      EXPECT_EQ(got.kind(), K::Bool);
      // The ending contains the flag's own name, so it is built here: for "active" it is "
      // (--active or --active=false)".
      EXPECT_TRUE(endsWith(help, " (--" + want.name + " or --" + want.name + "=false)")) << help;
      break;
    // --all is a boolean as well, but its help is not held to the ending required of the b flags.
    case 'A':
      EXPECT_EQ(got.kind(), K::Bool);
      break;
    // Body and query lists must tell the user that the flag may be repeated; --filter has the same
    // flag kind but no such demand on its help.
    case 'l':
      EXPECT_EQ(got.kind(), K::StringArray);
      EXPECT_TRUE(endsWith(help, kList)) << help;
      break;
    case 'F':
      EXPECT_EQ(got.kind(), K::StringArray);
      break;
    default:
      // Reached when an entry carries a letter the notation does not define, for example "page:x".
      ADD_FAILURE() << "unknown kind " << want.kind;
  }
  // A help text given in the entry wins over the shared one of the same name. If neither exists,
  // the wording stays unchecked apart from the ending tested above. Shared texts must satisfy
  // both: the one for range-from carries the time ending itself.
  if (want.help) {
    EXPECT_EQ(help, *want.help);
  } else if (auto common = kCommonHelp.find(want.name); common != kCommonHelp.end()) {
    EXPECT_EQ(help, common->second);
  }
}

// The resource tree of one run, printing into the run's buffers.
class Catalogue : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the commands are added to a complete root and
  // run context. Each test gets a fresh tree because the framework constructs the fixture anew for
  // it.
  Catalogue() { addResourceCommands(root_, run_); }
  // Gives the tests the tree by reference; the commands and flags they look at live as long as the
  // fixture.
  cli::Command& tree() { return root_; }

  // The two buffers must stay declared before run_, as members are initialised in order of
  // declaration and run_ is constructed from them.
  std::ostringstream out_;
  std::ostringstream err_;
  RunContext run_{out_, err_};
  // Declared last, so it is destroyed first, while the run context its commands were registered
  // with still exists.
  cli::Command root_{"tolvane-cli"};
};

// Checks the shape of the tree above the leaves: which groups there are, in which order, and that
// the groups are mere containers without an action or a long text.
TEST_F(Catalogue, GroupsInOrderWithSitesLeavesBeforeItsGroups) {
  std::vector<std::pair<std::string, std::string>> groups;
  for (const auto& g : tree().commands()) {
    groups.emplace_back(std::string(g->name()), g->shortText());
    EXPECT_FALSE(g->hasAction()) << g->name();
    EXPECT_TRUE(g->longText().empty()) << g->name();
  }
  // Compares names, Shorts and order in one step, so a missing, extra or moved group shows up
  // here.
  EXPECT_EQ(groups, kGroups);

  const cli::Command* sites = tree().findCommand("sites");
  // Has to be an ASSERT, since the pointer is dereferenced right below.
  ASSERT_NE(sites, nullptr);
  std::vector<std::string> children;
  std::vector<std::pair<std::string, std::string>> siteGroups;
  for (const auto& c : sites->commands()) {
    children.emplace_back(c->name());
    // Children without an action are the nested groups. The full list of names is collected beside
    // them, so that their position relative to the leaves can be checked too.
    if (!c->hasAction()) siteGroups.emplace_back(std::string(c->name()), c->shortText());
  }
  EXPECT_EQ(siteGroups, kSiteGroups);
  // The four leaves of sites come first, then the nested groups in their own order. Naming them
  // here means that a new leaf directly under sites must be added to this list as well as to the
  // catalogue.
  std::vector<std::string> wantChildren = {"aggregate", "list", "get", "update"};
  for (const auto& [name, shortText] : kSiteGroups) wantChildren.push_back(name);
  EXPECT_EQ(children, wantChildren);
}

// Compares the tree with the catalogue in two stages: first the list of command names as a whole,
// then command by command the Short, the arguments and the flags.
TEST_F(Catalogue, EveryLeafWithItsShortArgumentsAndFlagsInOrder) {
  const auto leaves = leavesOf(tree());
  std::vector<std::string> got;
  for (const auto& [name, leaf] : leaves) got.push_back(name);
  std::vector<std::string> want;
  for (const auto& leaf : catalogue()) want.push_back(leaf.command);
  // Stops the test on a difference, because the loop below pairs both sides by index. With one
  // command missing, the later ones would be compared with the wrong entries, or read past the
  // end.
  ASSERT_EQ(got, want);

  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const cli::Command& cmd = *leaves[i].second;
    const Leaf& expected = catalogue()[i];
    SCOPED_TRACE(expected.command);
    EXPECT_EQ(cmd.shortText(), expected.shortText);
    EXPECT_TRUE(cmd.longText().empty());
    // A command whose name ends in " <id>" must demand exactly one argument; for the others the
    // expected value is -1. A change to how the command class expresses this has to be followed
    // here.
    EXPECT_EQ(cmd.exactArgs(), endsWith(expected.command, " <id>") ? 1 : -1);
    const auto& flags = cmd.flags().all();
    std::vector<std::string> names;
    for (const auto& f : flags) names.push_back(f->name());
    std::vector<std::string> wantNames;
    for (const auto& f : expected.flags) wantNames.push_back(f.name);
    // Names first and as an ASSERT, for the same reason as above: the loop after it reads both
    // lists at the same index and needs equal lengths.
    ASSERT_EQ(names, wantNames);
    for (std::size_t j = 0; j < flags.size(); ++j) expectFlag(*flags[j], expected.flags[j]);
  }
}

// Counts the catalogue itself and does not look at the tree. It guards the data: an entry dropped
// from both the commands and the table would satisfy the comparison but not these totals.
TEST_F(Catalogue, CountsPerOperationKind) {
  std::map<std::string, int> count;
  for (const auto& leaf : catalogue()) {
    std::string verb = leaf.command;
    // Cuts the five characters of " <id>" so that the last word is the verb.
    if (endsWith(verb, " <id>")) verb.resize(verb.size() - 5);
    // The last word: "sites areas update" gives "update", and "webhook-endpoints enable" gives
    // "enable".
    verb = verb.substr(verb.rfind(' ') + 1);
    static const std::vector<std::string> shapes = {"list",   "aggregate", "get",
                                                    "create", "update",    "delete"};
    // Verbs outside the six common shapes are counted together as "action", for example
    // "regenerate-pin-code" and "deliveries".
    ++count[std::find(shapes.begin(), shapes.end(), verb) != shapes.end() ? verb : "action"];
  }
  // The kinds below add up to this total: 34 + 33 + 22 + 10 + 11 + 9 + 6 = 125. Lists outnumber
  // aggregates by one because webhook endpoints have a list but no aggregate.
  EXPECT_EQ(catalogue().size(), 125u);
  EXPECT_EQ(count, (std::map<std::string, int>{{"list", 34},
                                               {"aggregate", 33},
                                               {"get", 22},
                                               {"create", 10},
                                               {"update", 11},
                                               {"delete", 9},
                                               {"action", 6}}));
}

// The operation name: the method capitalised, then every path segment in PascalCase.
std::string operationName(const std::string& request) {
  // "GET /rest/v1/sites/{site_id}/areas/{id}" becomes "GetRestV1SitesSiteIdAreasId". The text must
  // contain a space, as it separates the method from the path.
  const auto space = request.find(' ');
  std::string method = request.substr(0, space);
  std::string name(1, method[0]);
  for (std::size_t i = 1; i < method.size(); ++i) name += static_cast<char>(tolower(method[i]));
  bool upper = true;
  for (char c : request.substr(space + 1)) {
    // Slashes, underscores and braces are dropped, and each makes the next letter a capital.
    // Several in a row, as in "}/", act like one because the flag is simply set again.
    if (c == '/' || c == '_' || c == '{' || c == '}') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(toupper(c)) : c;
    upper = false;
  }
  return name;
}

// Derives the expected method names from the catalogue and compares them with the declarations in
// the header's source text. A leaf added to the catalogue therefore also needs its operation in
// the client interface.
TEST_F(Catalogue, ClientInterfaceDeclaresEveryOperationInByteOrder) {
  std::vector<std::string> want;
  for (const auto& leaf : catalogue()) {
    want.push_back(operationName(leaf.request));
    // An operation with a body is declared twice, as in "PutRestV1EntrancesId" and
    // "PutRestV1EntrancesIdWithBody".
    if (leaf.body) want.push_back(operationName(leaf.request) + "WithBody");
  }
  // std::string compares byte by byte, which is the order the declarations are held to; the
  // catalogue's own order plays no part here.
  std::sort(want.begin(), want.end());
  // 125 leaves plus 23 with a body: the 10 creates, the 11 updates, the change of email address
  // and the webhook recovery.
  ASSERT_EQ(want.size(), 148u);

  // Slot order is a property of the declaration, so it is read from the header itself.
  std::ifstream header(TOLVANE_SOURCE_DIR "/src/api/client.gen.h");
  // Stops with a plain message when the source tree is not where the build says it is, instead of
  // failing later on an empty text.
  ASSERT_TRUE(header) << "cannot read client.gen.h";
  std::stringstream text;
  text << header.rdbuf();
  const std::string all = text.str();
  const auto begin = all.find("class ClientInterface {");
  ASSERT_NE(begin, std::string::npos);
  // Keeps the class alone, from its opening line to the first closing brace at the start of a
  // line. Other classes in the header may declare methods of the same form, and those must not be
  // counted.
  const std::string body = all.substr(begin, all.find("\n};", begin) - begin);
  std::vector<std::string> got;
  // Captures the name between the return type and the opening parenthesis. The spacing is literal,
  // so a declaration wrapped between type and name would not be found and would show up as
  // missing.
  const std::regex method(R"(virtual Result<http::Response> (\w+)\()");
  // The default-constructed iterator marks the end. The iterator refers to both the text and the
  // expression, which is why each is a named variable that outlives the loop.
  for (std::sregex_iterator it(body.begin(), body.end(), method), end; it != end; ++it) {
    got.push_back((*it)[1]);
  }
  // The lists are compared in order, so a method declared in the wrong place fails even when the
  // set of names is right.
  EXPECT_EQ(got, want);
}

// Every leaf, run in process against the portal stand-in with only its required flags: the
// request line it sends, and a JSON body with its Content-Type exactly where the leaf has one.
TEST_F(Catalogue, EveryLeafSendsItsMethodAndPath) {
  // One stub serves the whole loop; its record of requests is cleared before each command.
  testing::PortalStub stub;
  // An empty JSON object with status 200 is answered to every request, so the test depends on what
  // is sent and not on what comes back.
  stub.handle([](const testing::RecordedRequest&) {
    return testing::StubResponse{.status = 200, .body = "{}"};
  });
  for (const auto& leaf : catalogue()) {
    SCOPED_TRACE(leaf.command);
    std::vector<std::string> args;
    std::istringstream words(leaf.command);
    // The command words double as the argument list, with "I" put in for the id. "sites areas get
    // <id>" becomes sites, areas, get, I.
    for (std::string w; words >> w;) args.push_back(w == "<id>" ? "I" : w);
    for (const auto& f : leaf.flags) {
      // Optional flags are left out, so what is checked is the smallest command line a user can
      // give.
      if (!f.required) continue;
      // The value has to suit the flag's kind, or the command would be refused before sending
      // anything. For "sites floors create" this gives --building-id=x --level=7 --name=x
      // --site-id=S.
      const std::string value = f.name == "site-id" ? "S"
                                : f.kind == 'i'     ? "7"
                                : f.kind == 't'     ? "2026-01-31T00:00:00Z"
                                                    : "x";
      args.push_back("--" + f.name + "=" + value);
    }
    // The path is what follows the first space; the method is taken from the same text in the
    // comparison below.
    std::string path = leaf.request.substr(leaf.request.find(' ') + 1);
    // Fills in the same values that were passed as arguments:
    // "/rest/v1/sites/{site_id}/areas/{id}" becomes "/rest/v1/sites/S/areas/I". The different
    // letters make a swap of site and record visible. A placeholder that the path lacks is
    // skipped.
    for (const auto& [param, value] : {std::pair{"{site_id}", "S"}, std::pair{"{id}", "I"}}) {
      if (auto at = path.find(param); at != std::string::npos)
        path.replace(at, strlen(param), value);
    }

    // Each leaf in a run of its own, as the program runs one command per process.
    std::ostringstream out;
    std::ostringstream err;
    RunContext run(out, err);
    // Points the run at the stub's address. This has to happen before the command is executed,
    // since that is when the request is sent.
    run.config.flags = {stub.baseUrl(), "k"};
    cli::Command root("tolvane-cli");
    root.setOutput(out);
    root.setErrorOutput(err);
    addResourceCommands(root, run);
    // Without this the count below would include the requests of the commands already run.
    stub.clearRequests();
    // The error output is added to the message, so a refused flag or a failed request explains
    // itself.
    EXPECT_TRUE(cli::execute(root, args).ok()) << err.str();
    const auto got = stub.requests();
    // Exactly one request per command, lists included. As an ASSERT it ends the whole test and not
    // just this round, because the lines below read the first element.
    ASSERT_EQ(got.size(), 1u);
    // The target is compared as a whole, so flags that were not given must leave no trace in it,
    // such as an empty query.
    EXPECT_EQ(got[0].method + " " + got[0].target,
              leaf.request.substr(0, leaf.request.find(' ')) + " " + path);
    // Holds for updates without required flags too: "tenants update I" is run with no fields given
    // and must still send a JSON object.
    if (leaf.body) {
      EXPECT_EQ(got[0].header("Content-Type"), "application/json");
      EXPECT_EQ(got[0].body.substr(0, 1), "{");
    } else {
      // Covers more than the GET requests: regenerating a pin code is a PUT and rotating a secret
      // is a POST, and both must go out without a body or a Content-Type.
      EXPECT_FALSE(got[0].hasHeader("Content-Type"));
      EXPECT_EQ(got[0].body, "");
    }
  }
}

}  // namespace
}  // namespace tolvane::shell
