// The device and activity commands (locks, lock controllers, gateways, terminals, entrances,
// elevators, incidents, events, interaction requests, webhook endpoints, network devices, BLE
// connectors) end to end: the built program against the recording portal stand-in, checking
// each request exactly as the server receives it. Flags are given in an order different from
// the records' so that wire order is seen to follow the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"
#include "tests/support/sent_requests.h"

namespace tolvane::testing {
namespace {

// The first row types its flags in exactly the reverse of the expected target: --s is typed first
// and q[s] ends the query, --page is typed last and page opens it. A program that wrote members in
// the order typed would fail on this row. Paging comes first, then the filters in record order,
// then the sort.
TEST(DevicesActivityE2E, LocksRequests) {
  // Timestamps are rewritten without moving them to another zone. The fraction .000 disappears and
  // .500 shortens to .5, while +00:00 becomes Z. The offsets -05:00 and +01:00 stay, the latter's
  // plus sign as %2B. Spaces are escaped by position: "e 1" becomes e+1 in the query, but the id
  // "L 1/2" becomes L%201%2F2 in the path, where a bare slash would make two segments of one id.
  // The door state "no such state" is passed on, so the program does not check such values against
  // a list.
  expectSent({
      {{"locks",
        "list",
        "--s",
        "lock_state desc",
        "--cable-state-eq",
        "cut",
        "--door-state-eq",
        "open",
        "--lock-state-eq",
        "L1",
        "--last-active-at-lteq",
        "2026-02-01T00:00:00-05:00",
        "--last-active-at-gteq",
        "2026-01-31T00:00:00.000Z",
        "--entrance-id-eq",
        "e 1",
        "--offset",
        "5",
        "--per-page",
        "50",
        "--page",
        "2"},
       "GET",
       "/rest/v1/locks?page=2&per_page=50&offset=5&q%5Bentrance_id_eq%5D=e+1"
       "&q%5Blast_active_at_gteq%5D=2026-01-31T00%3A00%3A00Z"
       "&q%5Blast_active_at_lteq%5D=2026-02-01T00%3A00%3A00-05%3A00&q%5Block_state_eq%5D=L1"
       "&q%5Bdoor_state_eq%5D=open&q%5Bcable_state_eq%5D=cut&q%5Bs%5D=lock_state+desc",
       nullptr},
      {{"locks", "list"}, "GET", "/rest/v1/locks", nullptr},
      // An empty filter value is sent; an absent flag is not.
      {{"locks", "list", "--entrance-id-eq", ""},
       "GET",
       "/rest/v1/locks?q%5Bentrance_id_eq%5D=",
       nullptr},
      {{"locks", "aggregate", "--door-state-eq", "no such state", "--range-to",
        "2026-02-01T00:00:00+00:00", "--range-from", "2026-01-01T00:00:00.500+01:00", "--aggregate",
        "count", "--group-by", "last_active_at:day"},
       "GET",
       "/rest/v1/locks/aggregate?group_by=last_active_at%3Aday&aggregate=count"
       "&range_from=2026-01-01T00%3A00%3A00.5%2B01%3A00&range_to=2026-02-01T00%3A00%3A00Z"
       "&q%5Bdoor_state_eq%5D=no+such+state",
       nullptr},
      {{"sites", "locks", "list", "--lock-state-eq", "L1", "--per-page", "50", "--site-id", "S1"},
       "GET",
       "/rest/v1/sites/S1/locks?per_page=50&q%5Block_state_eq%5D=L1",
       nullptr},
      {{"sites", "locks", "aggregate", "--site-id", "S1", "--cable-state-eq", "ok", "--s",
        "cable_state asc"},
       "GET",
       "/rest/v1/sites/S1/locks/aggregate?q%5Bcable_state_eq%5D=ok&q%5Bs%5D=cable_state+asc",
       nullptr},
      {{"sites", "locks", "get", "L 1/2", "--site-id", "s-42"},
       "GET",
       "/rest/v1/sites/s-42/locks/L%201%2F2",
       nullptr},
  });
}

// Each filter in the long row has a value of its own, such as dc and de for the description pair
// or nc and ne for the notes. A flag wired to the wrong member therefore changes the target. The
// days of the active times run from 03-01 to 03-06 in wire order, so a swapped gteq and lteq, or
// building and cloud exchanged, shows as dates out of sequence. A filter added to the record
// belongs in both the flags and the target here.
TEST(DevicesActivityE2E, LockControllersRequests) {
  // The count 0 is sent as q[locks_count_eq]=0, because a flag that was given counts even when its
  // value is zero. The last row uses ids that would change the path if copied as typed: a segment
  // of a single dot can be dropped as "this directory" when a URL is resolved, and # would begin a
  // fragment. They travel as %2E and c%231.
  expectSent({
      // Every filter, given in reverse: building time before cloud time on the wire.
      {{"lock-controllers",
        "list",
        "--s=locks_count desc",
        "--firmware-version-eq=fe",
        "--firmware-version-cont=fc",
        "--locks-count-eq=3",
        "--sabotage-detected-at-lteq=2026-01-02T00:00:00Z",
        "--sabotage-detected-at-gteq=2026-01-01T00:00:00Z",
        "--battery-state-eq=low",
        "--last-active-at-cloud-lteq=2026-03-06T00:00:00Z",
        "--last-active-at-cloud-gteq=2026-03-05T00:00:00Z",
        "--last-active-at-building-lteq=2026-03-04T00:00:00Z",
        "--last-active-at-building-gteq=2026-03-03T00:00:00Z",
        "--last-active-at-lteq=2026-03-02T00:00:00Z",
        "--last-active-at-gteq=2026-03-01T00:00:00Z",
        "--state-eq=online",
        "--notes-eq=ne",
        "--notes-cont=nc",
        "--description-eq=de",
        "--description-cont=dc",
        "--ip-address-eq=10.0.0.1",
        "--ip-address-cont=10.0",
        "--mac-address-eq=AA:BB",
        "--mac-address-cont=AA",
        "--building-id-eq=b1",
        "--site-id-eq=s1",
        "--page=1"},
       "GET",
       "/rest/v1/lock_controllers?page=1&q%5Bsite_id_eq%5D=s1&q%5Bbuilding_id_eq%5D=b1"
       "&q%5Bmac_address_cont%5D=AA&q%5Bmac_address_eq%5D=AA%3ABB&q%5Bip_address_cont%5D=10.0"
       "&q%5Bip_address_eq%5D=10.0.0.1&q%5Bdescription_cont%5D=dc&q%5Bdescription_eq%5D=de"
       "&q%5Bnotes_cont%5D=nc&q%5Bnotes_eq%5D=ne&q%5Bstate_eq%5D=online"
       "&q%5Blast_active_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Blast_active_at_lteq%5D=2026-03-02T00%3A00%3A00Z"
       "&q%5Blast_active_at_building_gteq%5D=2026-03-03T00%3A00%3A00Z"
       "&q%5Blast_active_at_building_lteq%5D=2026-03-04T00%3A00%3A00Z"
       "&q%5Blast_active_at_cloud_gteq%5D=2026-03-05T00%3A00%3A00Z"
       "&q%5Blast_active_at_cloud_lteq%5D=2026-03-06T00%3A00%3A00Z&q%5Bbattery_state_eq%5D=low"
       "&q%5Bsabotage_detected_at_gteq%5D=2026-01-01T00%3A00%3A00Z"
       "&q%5Bsabotage_detected_at_lteq%5D=2026-01-02T00%3A00%3A00Z&q%5Blocks_count_eq%5D=3"
       "&q%5Bfirmware_version_cont%5D=fc&q%5Bfirmware_version_eq%5D=fe&q%5Bs%5D=locks_count+desc",
       nullptr},
      {{"lock-controllers", "aggregate", "--locks-count-eq", "0", "--battery-state-eq", "low",
        "--group-by", "battery_state"},
       "GET",
       "/rest/v1/lock_controllers/aggregate?group_by=battery_state&q%5Bbattery_state_eq%5D=low"
       "&q%5Blocks_count_eq%5D=0",
       nullptr},
      // The site in the path and the site filter are independent.
      {{"sites", "lock-controllers", "list", "--site-id-eq", "B", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/lock_controllers?q%5Bsite_id_eq%5D=B",
       nullptr},
      {{"sites", "lock-controllers", "aggregate", "--site-id", "s1", "--aggregate",
        "max:locks_count"},
       "GET",
       "/rest/v1/sites/s1/lock_controllers/aggregate?aggregate=max%3Alocks_count",
       nullptr},
      {{"sites", "lock-controllers", "get", "c#1", "--site-id", "."},
       "GET",
       "/rest/v1/sites/%2E/lock_controllers/c%231",
       nullptr},
  });
}

// Each row makes a single mistake, so the expected message does not depend on which check runs
// first. The row without an id, for example, does give --site-id, and the row without --site-id
// does give the id c1. Keep new rows to one mistake as well. The messages for bad numbers are
// written only up to the colon, which leaves the wording of the reason after it open.
TEST(DevicesActivityE2E, LocksAndLockControllersRefused) {
  // The count is a signed 32-bit integer: 2147483648 is one more than the largest such value,
  // 2147483647, and is refused instead of wrapping to a negative number. 2.5 is refused, not
  // rounded. The timestamp "2026-01-31" fails because RFC 3339 asks for a time and an offset after
  // the date; the program does not fill in midnight.
  expectRefused({
      {{"lock-controllers", "list", "--locks-count-eq", "2.5"},
       R"(invalid argument "2.5" for "--locks-count-eq" flag: )"},
      {{"lock-controllers", "list", "--locks-count-eq", "2147483648"},
       R"(invalid argument "2147483648" for "--locks-count-eq" flag: )"},
      {{"locks", "list", "--last-active-at-gteq", "2026-01-31"},
       R"(--last-active-at-gteq: "2026-01-31" is not an RFC 3339 timestamp)"},
      {{"sites", "locks", "list"}, R"(required flag(s) "site-id" not set)"},
      {{"sites", "lock-controllers", "get", "c1"}, R"(required flag(s) "site-id" not set)"},
      {{"sites", "locks", "get", "--site-id", "s1"}, "accepts 1 arg(s), received 0"},
      // Aggregates take no paging flags.
      {{"locks", "aggregate", "--page", "1"}, "unknown flag: --page"},
      {{"lock-controllers", "aggregate", "--all"}, "unknown flag: --all"},
  });
}

// The two interfaces share their filter kinds, so their values are kept apart: AA and 10.0 belong
// to eth0, 11 and 10.1 to eth1. Within each pair cont precedes eq on the wire. The name filters
// follow the activity times here, whereas elevators put them before the description, so the order
// of one resource cannot be copied to another.
TEST(DevicesActivityE2E, GatewaysRequests) {
  // An empty --name-eq still yields q[name_eq]= because the flag's presence decides, not its
  // content. In the rows under sites, the id from --site-id appears only as a path segment; no
  // q[site_id_eq] is added on its account. Aggregates use the same filters as lists, and the state
  // "whatever" goes out unchecked.
  expectSent({
      // Every filter, given in reverse: eth0 before eth1, the name last.
      {{"gateways",
        "list",
        "--name-eq=ne",
        "--name-cont=nc",
        "--last-active-at-lteq=2026-03-02T00:00:00Z",
        "--last-active-at-gteq=2026-03-01T00:00:00Z",
        "--state-eq=offline",
        "--notes-eq=te",
        "--notes-cont=tc",
        "--description-eq=de",
        "--description-cont=dc",
        "--ip-address-eth1-eq=10.1.0.1",
        "--ip-address-eth1-cont=10.1",
        "--mac-address-eth1-eq=11:22",
        "--mac-address-eth1-cont=11",
        "--ip-address-eth0-eq=10.0.0.1",
        "--ip-address-eth0-cont=10.0",
        "--mac-address-eth0-eq=AA:BB",
        "--mac-address-eth0-cont=AA",
        "--building-id-eq=b1",
        "--site-id-eq=s1",
        "--s=name asc",
        "--per-page=10"},
       "GET",
       "/rest/v1/gateways?per_page=10&q%5Bsite_id_eq%5D=s1&q%5Bbuilding_id_eq%5D=b1"
       "&q%5Bmac_address_eth0_cont%5D=AA&q%5Bmac_address_eth0_eq%5D=AA%3ABB"
       "&q%5Bip_address_eth0_cont%5D=10.0&q%5Bip_address_eth0_eq%5D=10.0.0.1"
       "&q%5Bmac_address_eth1_cont%5D=11&q%5Bmac_address_eth1_eq%5D=11%3A22"
       "&q%5Bip_address_eth1_cont%5D=10.1&q%5Bip_address_eth1_eq%5D=10.1.0.1"
       "&q%5Bdescription_cont%5D=dc&q%5Bdescription_eq%5D=de&q%5Bnotes_cont%5D=tc"
       "&q%5Bnotes_eq%5D=te&q%5Bstate_eq%5D=offline"
       "&q%5Blast_active_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Blast_active_at_lteq%5D=2026-03-02T00%3A00%3A00Z&q%5Bname_cont%5D=nc&q%5Bname_eq%5D=ne"
       "&q%5Bs%5D=name+asc",
       nullptr},
      // One interface's filter never stands for the other's.
      {{"gateways", "list", "--mac-address-eth1-cont", "AA:BB"},
       "GET",
       "/rest/v1/gateways?q%5Bmac_address_eth1_cont%5D=AA%3ABB",
       nullptr},
      {{"gateways", "list", "--name-eq", ""}, "GET", "/rest/v1/gateways?q%5Bname_eq%5D=", nullptr},
      {{"gateways", "aggregate", "--state-eq", "whatever", "--group-by", "state"},
       "GET",
       "/rest/v1/gateways/aggregate?group_by=state&q%5Bstate_eq%5D=whatever",
       nullptr},
      {{"sites", "gateways", "list", "--site-id", "s1", "--offset", "3"},
       "GET",
       "/rest/v1/sites/s1/gateways?offset=3",
       nullptr},
      {{"sites", "gateways", "aggregate", "--site-id", "s1", "--name-cont", "gw"},
       "GET",
       "/rest/v1/sites/s1/gateways/aggregate?q%5Bname_cont%5D=gw",
       nullptr},
      {{"sites", "gateways", "get", "g1", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/gateways/g1",
       nullptr},
  });
}

// Here --s is typed last and ends the query, while the locks row types it first and it still ends
// the query: its place does not depend on where it was typed. No paging flag is given, so the
// target opens directly with the site filter. The zone filter comes right after the building
// filter.
TEST(DevicesActivityE2E, TerminalsRequests) {
  // The offset +02:00 is kept, and its plus must travel as %2B, since a bare plus in a query is
  // read as a space. The id t?1 becomes t%3F1, or its question mark would end the path and start a
  // query. An aggregate with no flags beyond the site sends a plain path with no question mark.
  expectSent({
      {{"terminals", "list", "--name-eq=ne", "--name-cont=nc",
        "--last-active-at-lteq=2026-03-02T00:00:00+02:00",
        "--last-active-at-gteq=2026-03-01T00:00:00Z", "--state-eq=on", "--notes-eq=te",
        "--notes-cont=tc", "--description-eq=de", "--description-cont=dc",
        "--ip-address-eq=10.0.0.1", "--ip-address-cont=10.0", "--mac-address-eq=AA:BB",
        "--mac-address-cont=AA", "--zone-id-eq=z1", "--building-id-eq=b1", "--site-id-eq=s1",
        "--s=zone_id desc"},
       "GET",
       "/rest/v1/terminals?q%5Bsite_id_eq%5D=s1&q%5Bbuilding_id_eq%5D=b1&q%5Bzone_id_eq%5D=z1"
       "&q%5Bmac_address_cont%5D=AA&q%5Bmac_address_eq%5D=AA%3ABB&q%5Bip_address_cont%5D=10.0"
       "&q%5Bip_address_eq%5D=10.0.0.1&q%5Bdescription_cont%5D=dc&q%5Bdescription_eq%5D=de"
       "&q%5Bnotes_cont%5D=tc&q%5Bnotes_eq%5D=te&q%5Bstate_eq%5D=on"
       "&q%5Blast_active_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Blast_active_at_lteq%5D=2026-03-02T00%3A00%3A00%2B02%3A00&q%5Bname_cont%5D=nc"
       "&q%5Bname_eq%5D=ne&q%5Bs%5D=zone_id+desc",
       nullptr},
      {{"terminals", "aggregate", "--aggregate", "count", "--zone-id-eq", "z1"},
       "GET",
       "/rest/v1/terminals/aggregate?aggregate=count&q%5Bzone_id_eq%5D=z1",
       nullptr},
      {{"sites", "terminals", "list", "--site-id-eq", "B", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/terminals?q%5Bsite_id_eq%5D=B",
       nullptr},
      {{"sites", "terminals", "aggregate", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/terminals/aggregate",
       nullptr},
      {{"sites", "terminals", "get", "t?1", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/terminals/t%3F1",
       nullptr},
  });
}

// A site command needs both its flag and the right number of arguments, and the two are tested
// apart: the aggregate row lacks only --site-id, and the get row has --site-id but one id too
// many.
TEST(DevicesActivityE2E, GatewaysAndTerminalsRefused) {
  // --per-page is known to the lists but not to the aggregates, so it is refused as an unknown
  // flag rather than accepted and dropped. The bad timestamp is named together with its flag,
  // which lets a user find the culprit among several time filters.
  expectRefused({
      {{"gateways", "list", "--last-active-at-gteq", "2026-03-01"},
       R"(--last-active-at-gteq: "2026-03-01" is not an RFC 3339 timestamp)"},
      {{"sites", "terminals", "aggregate"}, R"(required flag(s) "site-id" not set)"},
      {{"sites", "gateways", "get", "a", "b", "--site-id", "s1"}, "accepts 1 arg(s), received 2"},
      {{"terminals", "aggregate", "--per-page", "5"}, "unknown flag: --per-page"},
  });
}

// This record starts with the name pair and puts the site after the type and state filters,
// followed by area, floor and zone. Resources whose site filter comes first, such as gateways, do
// not cover that order, so this row is what holds it in place.
TEST(DevicesActivityE2E, EntrancesRequests) {
  // The same space is written in three ways, depending on where it lands: "Main door" becomes
  // Main+door in the query and stays as typed in the JSON body, and the id "E 1" becomes E%201 in
  // the path. The list typed without flags has no question mark after the path.
  expectSent({
      // The site filter stands after the three enums.
      {{"entrances", "list", "--zone-id-eq=z1", "--floor-id-eq=f1", "--area-id-eq=a1",
        "--site-id-eq=s1", "--state-eq=locked", "--door-type-eq=sliding", "--entrance-type-eq=main",
        "--name-eq=Main door", "--name-cont=Main", "--s=door_type asc", "--page=3"},
       "GET",
       "/rest/v1/entrances?page=3&q%5Bname_cont%5D=Main&q%5Bname_eq%5D=Main+door"
       "&q%5Bentrance_type_eq%5D=main&q%5Bdoor_type_eq%5D=sliding&q%5Bstate_eq%5D=locked"
       "&q%5Bsite_id_eq%5D=s1&q%5Barea_id_eq%5D=a1&q%5Bfloor_id_eq%5D=f1&q%5Bzone_id_eq%5D=z1"
       "&q%5Bs%5D=door_type+asc",
       nullptr},
      {{"entrances", "list"}, "GET", "/rest/v1/entrances", nullptr},
      {{"entrances", "aggregate", "--site-id-eq", "s1", "--group-by", "entrance_type"},
       "GET",
       "/rest/v1/entrances/aggregate?group_by=entrance_type&q%5Bsite_id_eq%5D=s1",
       nullptr},
      {{"entrances", "get", "E1"}, "GET", "/rest/v1/entrances/E1", nullptr},
      {{"entrances", "update", "E1", "--name", "Main door"},
       "PUT",
       "/rest/v1/entrances/E1",
       R"({"name":"Main door"})"},
      // The required name is written even when empty.
      {{"entrances", "update", "E 1", "--name", ""},
       "PUT",
       "/rest/v1/entrances/E%201",
       R"({"name":""})"},
  });
}

// The name filters stand between the building and the description here, and the type and state
// close the filters just before the sort. The flags are typed from state back to site, so each of
// these places is really exercised.
TEST(DevicesActivityE2E, ElevatorsRequests) {
  // The type "freight" in the lists and "x" in the aggregate both pass through as plain text. In
  // the site rows the id s1 shows up in the path alone, and the get row places its positional id
  // after the resource name, giving /sites/s1/elevators/el1.
  expectSent({
      {{"elevators", "list", "--state-eq=up", "--elevator-type-eq=freight", "--notes-eq=te",
        "--notes-cont=tc", "--description-eq=de", "--description-cont=dc", "--name-eq=ne",
        "--name-cont=nc", "--building-id-eq=b1", "--site-id-eq=s1", "--s=elevator_type asc",
        "--per-page=20"},
       "GET",
       "/rest/v1/elevators?per_page=20&q%5Bsite_id_eq%5D=s1&q%5Bbuilding_id_eq%5D=b1"
       "&q%5Bname_cont%5D=nc&q%5Bname_eq%5D=ne&q%5Bdescription_cont%5D=dc"
       "&q%5Bdescription_eq%5D=de&q%5Bnotes_cont%5D=tc&q%5Bnotes_eq%5D=te"
       "&q%5Belevator_type_eq%5D=freight&q%5Bstate_eq%5D=up&q%5Bs%5D=elevator_type+asc",
       nullptr},
      {{"elevators", "aggregate", "--elevator-type-eq", "x", "--aggregate", "count"},
       "GET",
       "/rest/v1/elevators/aggregate?aggregate=count&q%5Belevator_type_eq%5D=x",
       nullptr},
      // The same filters as the global list; only the path differs.
      {{"sites", "elevators", "list", "--site-id", "s1", "--state-eq=up",
        "--elevator-type-eq=freight"},
       "GET",
       "/rest/v1/sites/s1/elevators?q%5Belevator_type_eq%5D=freight&q%5Bstate_eq%5D=up",
       nullptr},
      {{"sites", "elevators", "aggregate", "--site-id", "s1", "--name-eq", "Lift"},
       "GET",
       "/rest/v1/sites/s1/elevators/aggregate?q%5Bname_eq%5D=Lift",
       nullptr},
      {{"sites", "elevators", "get", "el1", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/elevators/el1",
       nullptr},
  });
}

// These rows complete the update rows for entrances: leaving out --name is refused, while --name
// with an empty value is sent as {"name":""}. Required therefore means that the flag was given,
// not that its value has content.
TEST(DevicesActivityE2E, EntrancesAndElevatorsRefused) {
  // The state can be filtered on in a list but is no member of the update body, so --state is
  // unknown to update. That row also gives the id and the required name, which leaves the unknown
  // flag as its only mistake.
  expectRefused({
      {{"entrances", "update", "E1"}, R"(required flag(s) "name" not set)"},
      {{"entrances", "update", "--name", "N"}, "accepts 1 arg(s), received 0"},
      {{"entrances", "update", "E1", "--name", "N", "--state", "x"}, "unknown flag: --state"},
      {{"sites", "elevators", "list"}, R"(required flag(s) "site-id" not set)"},
  });
}

// The four pairs of times carry the days 03-01 to 03-08 in wire order: due, opened, closed, then
// acknowledged. The last pair stands apart from the others, after the cause filters. The values k
// for kind and power for cause kind differ so that these two similar filters cannot be mistaken
// for each other.
TEST(DevicesActivityE2E, IncidentsRequests) {
  // The count of tenancies is signed and has no lower limit in the program: -2 is sent as it
  // stands, and 0 is sent rather than taken for an absent flag. In the aggregate, range_to goes
  // out without a range_from, so neither end of the range requires the other. --group-by is typed
  // last there and still leads the query, its colon escaped as %3A.
  expectSent({
      {{"incidents",
        "list",
        "--acknowledged-at-lteq=2026-03-08T00:00:00Z",
        "--acknowledged-at-gteq=2026-03-07T00:00:00Z",
        "--cause-label-eq=ce",
        "--cause-label-cont=cc",
        "--cause-kind-eq=power",
        "--closed-at-lteq=2026-03-06T00:00:00Z",
        "--closed-at-gteq=2026-03-05T00:00:00Z",
        "--opened-at-lteq=2026-03-04T00:00:00Z",
        "--opened-at-gteq=2026-03-03T00:00:00Z",
        "--due-at-lteq=2026-03-02T00:00:00Z",
        "--due-at-gteq=2026-03-01T00:00:00Z",
        "--affected-tenancies-eq=-2",
        "--kind-eq=k",
        "--owner-eq=o",
        "--problem-eq=p",
        "--site-id-eq=s1",
        "--s=due_at asc",
        "--per-page=5"},
       "GET",
       "/rest/v1/incidents?per_page=5&q%5Bsite_id_eq%5D=s1&q%5Bproblem_eq%5D=p&q%5Bowner_eq%5D=o"
       "&q%5Bkind_eq%5D=k&q%5Baffected_tenancies_eq%5D=-2"
       "&q%5Bdue_at_gteq%5D=2026-03-01T00%3A00%3A00Z&q%5Bdue_at_lteq%5D=2026-03-02T00%3A00%3A00Z"
       "&q%5Bopened_at_gteq%5D=2026-03-03T00%3A00%3A00Z"
       "&q%5Bopened_at_lteq%5D=2026-03-04T00%3A00%3A00Z"
       "&q%5Bclosed_at_gteq%5D=2026-03-05T00%3A00%3A00Z"
       "&q%5Bclosed_at_lteq%5D=2026-03-06T00%3A00%3A00Z&q%5Bcause_kind_eq%5D=power"
       "&q%5Bcause_label_cont%5D=cc&q%5Bcause_label_eq%5D=ce"
       "&q%5Backnowledged_at_gteq%5D=2026-03-07T00%3A00%3A00Z"
       "&q%5Backnowledged_at_lteq%5D=2026-03-08T00%3A00%3A00Z&q%5Bs%5D=due_at+asc",
       nullptr},
      {{"incidents", "list", "--affected-tenancies-eq", "0"},
       "GET",
       "/rest/v1/incidents?q%5Baffected_tenancies_eq%5D=0",
       nullptr},
      {{"incidents", "aggregate", "--range-to", "2026-03-31T23:59:59Z", "--problem-eq", "leak",
        "--group-by", "opened_at:week"},
       "GET",
       "/rest/v1/incidents/aggregate?group_by=opened_at%3Aweek"
       "&range_to=2026-03-31T23%3A59%3A59Z&q%5Bproblem_eq%5D=leak",
       nullptr},
      {{"incidents", "get", "i1"}, "GET", "/rest/v1/incidents/i1", nullptr},
  });
}

// The values of --include share one parameter: each value is escaped on its own first, then they
// are joined with bare commas. Joining before escaping would turn the separators into %2C as well,
// and leaving a typed comma bare would make the two values "unit" and "site,tenant" look like
// three.
TEST(DevicesActivityE2E, EventsRequests) {
  // One empty value still sends include= with nothing after it, while no --include at all leaves
  // the question mark out. In the last row the & of a&b has to become %26, or the server would see
  // a second parameter named b. The repeated "site" is kept, so the server gets three entries in
  // the order typed.
  expectSent({
      // The comma typed inside one value is escaped; the comma between values is not.
      {{"events", "get", "ev1", "--include", "unit", "--include", "site,tenant"},
       "GET",
       "/rest/v1/events/ev1?include=unit,site%2Ctenant",
       nullptr},
      {{"events", "get", "E1"}, "GET", "/rest/v1/events/E1", nullptr},
      {{"events", "get", "E1", "--include", ""}, "GET", "/rest/v1/events/E1?include=", nullptr},
      // Neither sorted nor freed of repeats.
      {{"events", "get", "E1", "--include", "site", "--include", "incident", "--include", "site"},
       "GET",
       "/rest/v1/events/E1?include=site,incident,site",
       nullptr},
      {{"events", "get", "E1", "--include", "rental agreement", "--include=a&b"},
       "GET",
       "/rest/v1/events/E1?include=rental+agreement,a%26b",
       nullptr},
  });
}

// These checks cover arguments that never become a usable request: text where a count belongs, a
// cut-off timestamp, a missing id and a flag the command does not have. The second row shows that
// aggregates check their time filters just as lists do.
TEST(DevicesActivityE2E, IncidentsAndEventsRefused) {
  // "2026-03-01T00:00" has a date and a time but neither seconds nor an offset, both of which RFC
  // 3339 requires. --filter is accepted by the webhook endpoint list, yet unknown to events get,
  // which fetches a single record and has no query filters.
  expectRefused({
      {{"incidents", "list", "--affected-tenancies-eq", "many"},
       R"(invalid argument "many" for "--affected-tenancies-eq" flag: )"},
      {{"incidents", "aggregate", "--due-at-gteq", "2026-03-01T00:00"},
       R"(--due-at-gteq: "2026-03-01T00:00" is not an RFC 3339 timestamp)"},
      {{"events", "get"}, "accepts 1 arg(s), received 0"},
      {{"events", "get", "E1", "--filter", "a_eq=1"}, "unknown flag: --filter"},
  });
}

// Nearly all filters here are ids or times, so the ids get short values that name their own
// filter, such as tm1 for the tenant membership and sm1 for the site membership. The days 03-01 to
// 03-08 follow the wire order requested, completed, failed, confirmed by lock. A mix-up between
// neighbours then shows directly in the target.
TEST(DevicesActivityE2E, InteractionRequestsRequests) {
  // A create without flags still posts the empty object {}, not an empty body. A member appears
  // only if its flag was given, and an empty --account-id counts as given. The full create types
  // its flags from unit back to account, while the body runs from account_id to unit_id. Its
  // expected text is two adjacent raw literals that the compiler joins, so the comma at the end of
  // the first one is part of the JSON.
  expectSent({
      {{"interaction-requests",
        "list",
        "--confirmed-by-lock-at-lteq=2026-03-08T00:00:00Z",
        "--confirmed-by-lock-at-gteq=2026-03-07T00:00:00Z",
        "--failed-at-lteq=2026-03-06T00:00:00Z",
        "--failed-at-gteq=2026-03-05T00:00:00Z",
        "--completed-at-lteq=2026-03-04T00:00:00Z",
        "--completed-at-gteq=2026-03-03T00:00:00Z",
        "--requested-at-lteq=2026-03-02T00:00:00Z",
        "--requested-at-gteq=2026-03-01T00:00:00Z",
        "--requester-id-eq=r1",
        "--requester-type-eq=Account",
        "--requester-type-cont=Acc",
        "--tenant-membership-id-eq=tm1",
        "--site-membership-id-eq=sm1",
        "--rental-agreement-id-eq=ra1",
        "--tenant-id-eq=t1",
        "--account-id-eq=ac1",
        "--site-id-eq=s1",
        "--entrance-id-eq=e1",
        "--interaction-eq=open",
        "--state-eq=done",
        "--id-eq=ir1",
        "--s=requested_at desc",
        "--page=2"},
       "GET",
       "/rest/v1/interaction_requests?page=2&q%5Bid_eq%5D=ir1&q%5Bstate_eq%5D=done"
       "&q%5Binteraction_eq%5D=open&q%5Bentrance_id_eq%5D=e1&q%5Bsite_id_eq%5D=s1"
       "&q%5Baccount_id_eq%5D=ac1&q%5Btenant_id_eq%5D=t1&q%5Brental_agreement_id_eq%5D=ra1"
       "&q%5Bsite_membership_id_eq%5D=sm1&q%5Btenant_membership_id_eq%5D=tm1"
       "&q%5Brequester_type_cont%5D=Acc&q%5Brequester_type_eq%5D=Account"
       "&q%5Brequester_id_eq%5D=r1&q%5Brequested_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Brequested_at_lteq%5D=2026-03-02T00%3A00%3A00Z"
       "&q%5Bcompleted_at_gteq%5D=2026-03-03T00%3A00%3A00Z"
       "&q%5Bcompleted_at_lteq%5D=2026-03-04T00%3A00%3A00Z"
       "&q%5Bfailed_at_gteq%5D=2026-03-05T00%3A00%3A00Z"
       "&q%5Bfailed_at_lteq%5D=2026-03-06T00%3A00%3A00Z"
       "&q%5Bconfirmed_by_lock_at_gteq%5D=2026-03-07T00%3A00%3A00Z"
       "&q%5Bconfirmed_by_lock_at_lteq%5D=2026-03-08T00%3A00%3A00Z&q%5Bs%5D=requested_at+desc",
       nullptr},
      {{"interaction-requests", "aggregate", "--interaction-eq", "any text", "--group-by",
        "requested_at:month"},
       "GET",
       "/rest/v1/interaction_requests/aggregate?group_by=requested_at%3Amonth"
       "&q%5Binteraction_eq%5D=any+text",
       nullptr},
      {{"interaction-requests", "create"}, "POST", "/rest/v1/interaction_requests", "{}"},
      {{"interaction-requests", "create", "--interaction", "open", "--entrance-id", "e1"},
       "POST",
       "/rest/v1/interaction_requests",
       R"({"entrance_id":"e1","interaction":"open"})"},
      {{"interaction-requests", "create", "--account-id", ""},
       "POST",
       "/rest/v1/interaction_requests",
       R"({"account_id":""})"},
      {{"interaction-requests", "create", "--unit-id=u1", "--tenant-membership-id=tm1",
        "--site-membership-id=sm1", "--rental-agreement-id=ra1", "--interaction=open",
        "--entrance-id=e1", "--account-id=a1"},
       "POST",
       "/rest/v1/interaction_requests",
       R"({"account_id":"a1","entrance_id":"e1","interaction":"open","rental_agreement_id":"ra1",)"
       R"("site_membership_id":"sm1","tenant_membership_id":"tm1","unit_id":"u1"})"},
      {{"interaction-requests", "get", "ir1"}, "GET", "/rest/v1/interaction_requests/ir1", nullptr},
  });
}

// The body of create and the filters of list are separate sets of members, and the first two rows
// hold them apart. Adding a flag to one side must not make it appear on the other.
TEST(DevicesActivityE2E, InteractionRequestsRefused) {
  // The word "later" is refused by the program itself, with the flag and the text quoted in the
  // message. Relative times have no meaning for these filters; each needs a full RFC 3339
  // timestamp.
  expectRefused({
      // The body names a unit and no tenant; the filters a tenant and no unit.
      {{"interaction-requests", "create", "--tenant-id", "t1"}, "unknown flag: --tenant-id"},
      {{"interaction-requests", "list", "--unit-id-eq", "u1"}, "unknown flag: --unit-id-eq"},
      {{"interaction-requests", "list", "--failed-at-lteq", "later"},
       R"(--failed-at-lteq: "later" is not an RFC 3339 timestamp)"},
      {{"interaction-requests", "get"}, "accepts 1 arg(s), received 0"},
  });
}

// This is the only resource here with create, update, delete and several actions of its own, so
// most rows are about bodies. An update sends just the members whose flags were given, and {} when
// there are none. The rotate_secret and enable actions are also POST requests, but their rows
// expect no JSON text, which keeps them apart from an update with an empty object.
TEST(DevicesActivityE2E, WebhookEndpointsRequests) {
  expectSent({
      {{"webhook-endpoints", "list", "--offset", "1", "--per-page", "20", "--page", "3"},
       "GET",
       "/rest/v1/webhook_endpoints?page=3&per_page=20&offset=1",
       nullptr},
      {{"webhook-endpoints", "list"}, "GET", "/rest/v1/webhook_endpoints", nullptr},
      // No filter flags, but raw filters and sort still reach the query (re-encoded, keys in
      // ascending order).
      {{"webhook-endpoints", "list", "--filter", "url_cont=hooks", "--sort", "url asc"},
       "GET",
       "/rest/v1/webhook_endpoints?q%5Bs%5D=url+asc&q%5Burl_cont%5D=hooks",
       nullptr},
      // Map members in ascending key order, whatever the order typed.
      {{"webhook-endpoints", "create", "--subscriptions", R"({"b":1,"a":true})", "--event-types",
        "a", "--event-types", "b", "--url", "U"},
       "POST",
       "/rest/v1/webhook_endpoints",
       R"({"event_types":["a","b"],"subscriptions":{"a":true,"b":1},"url":"U"})"},
      {{"webhook-endpoints", "create", "--url", "https://example.test/hook?a=1&b=<2>"},
       "POST",
       "/rest/v1/webhook_endpoints",
       R"({"url":"https://example.test/hook?a=1\u0026b=\u003c2\u003e"})"},
      // One occurrence holding a comma is one element.
      {{"webhook-endpoints", "create", "--url", "U", "--event-types", "a,b", "--description", "",
        "--contact-email", "ops@example.test"},
       "POST",
       "/rest/v1/webhook_endpoints",
       R"({"contact_email":"ops@example.test","description":"","event_types":["a,b"],"url":"U"})"},
      {{"webhook-endpoints", "create", "--url", "U", "--event-types", ""},
       "POST",
       "/rest/v1/webhook_endpoints",
       R"({"event_types":[""],"url":"U"})"},
      {{"webhook-endpoints", "get", "W1"}, "GET", "/rest/v1/webhook_endpoints/W1", nullptr},
      {{"webhook-endpoints", "update", "W1", "--description", "d"},
       "PUT",
       "/rest/v1/webhook_endpoints/W1",
       R"({"description":"d"})"},
      {{"webhook-endpoints", "update", "W1"}, "PUT", "/rest/v1/webhook_endpoints/W1", "{}"},
      {{"webhook-endpoints", "update", "W1", "--subscriptions", "null"},
       "PUT",
       "/rest/v1/webhook_endpoints/W1",
       R"({"subscriptions":null})"},
      {{"webhook-endpoints", "update", "W1", "--subscriptions", "{}", "--url", "V"},
       "PUT",
       "/rest/v1/webhook_endpoints/W1",
       R"({"subscriptions":{},"url":"V"})"},
      {{"webhook-endpoints", "update", "W1", "--subscriptions", R"({"n":1.0,"z":{"b":2,"a":3}})"},
       "PUT",
       "/rest/v1/webhook_endpoints/W1",
       R"({"subscriptions":{"n":1,"z":{"a":3,"b":2}}})"},
      {{"webhook-endpoints", "delete", "W1"}, "DELETE", "/rest/v1/webhook_endpoints/W1", nullptr},
      {{"webhook-endpoints", "rotate-secret", "W1"},
       "POST",
       "/rest/v1/webhook_endpoints/W1/rotate_secret",
       nullptr},
      {{"webhook-endpoints", "enable", "W 1"},
       "POST",
       "/rest/v1/webhook_endpoints/W%201/enable",
       nullptr},
      {{"webhook-endpoints", "deliveries", "W1"},
       "GET",
       "/rest/v1/webhook_endpoints/W1/deliveries",
       nullptr},
      {{"webhook-endpoints", "deliveries", "W1", "--cursor", "C1", "--limit", "50"},
       "GET",
       "/rest/v1/webhook_endpoints/W1/deliveries?limit=50&cursor=C1",
       nullptr},
      {{"webhook-endpoints", "recover", "W1", "--since", "2026-03-01T00:00:00.000+00:00"},
       "POST",
       "/rest/v1/webhook_endpoints/W1/recover",
       R"({"since":"2026-03-01T00:00:00Z"})"},
      // Not compared: an end before the start is the server's to judge.
      {{"webhook-endpoints", "recover", "W1", "--until", "2026-02-01T00:00:00.250-05:00", "--since",
        "2026-03-01T00:00:00Z"},
       "POST",
       "/rest/v1/webhook_endpoints/W1/recover",
       R"({"since":"2026-03-01T00:00:00Z","until":"2026-02-01T00:00:00.25-05:00"})"},
  });
}

// The three --subscriptions rows fail for different reasons: [1,2] is valid JSON but not an
// object, { is unfinished, and an empty text is no JSON at all. The word null is accepted by the
// update rows, so the check must let it through. The expected text stops after the flag name,
// leaving the parser's wording open.
TEST(DevicesActivityE2E, WebhookEndpointsRefused) {
  // Deliveries are paged with --cursor and --limit, not by page number, so --all is unknown there
  // although the endpoint list accepts it. That list in turn has --sort but no --s, since --s
  // comes with the filter flags it lacks. In the --until row --since is valid, which shows that
  // the optional time is checked as strictly as the required one.
  expectRefused({
      {{"webhook-endpoints", "create"}, R"(required flag(s) "url" not set)"},
      {{"webhook-endpoints", "recover", "W1"}, R"(required flag(s) "since" not set)"},
      {{"webhook-endpoints", "create", "--url", "U", "--subscriptions", "[1,2]"},
       "--subscriptions: "},
      {{"webhook-endpoints", "update", "W1", "--subscriptions", "{"}, "--subscriptions: "},
      {{"webhook-endpoints", "update", "W1", "--subscriptions", ""}, "--subscriptions: "},
      {{"webhook-endpoints", "recover", "W1", "--since", "yesterday"},
       R"(--since: "yesterday" is not an RFC 3339 timestamp)"},
      {{"webhook-endpoints", "recover", "W1", "--since", "2026-03-01T00:00:00Z", "--until", "now"},
       R"(--until: "now" is not an RFC 3339 timestamp)"},
      {{"webhook-endpoints", "deliveries", "W1", "--limit", "ten"},
       R"(invalid argument "ten" for "--limit" flag: )"},
      {{"webhook-endpoints", "list", "--s", "url asc"}, "unknown flag: --s"},
      {{"webhook-endpoints", "deliveries", "W1", "--all"}, "unknown flag: --all"},
      {{"webhook-endpoints", "rotate-secret"}, "accepts 1 arg(s), received 0"},
      {{"webhook-endpoints", "enable", "a", "b"}, "accepts 1 arg(s), received 2"},
  });
}

// `--all` starts at page 1 whatever `--page` says and keeps the other members on every page:
// a false boolean filter and the site on a device list, the paging members on the one list
// without filters.
TEST(DevicesActivityE2E, AllPagesKeepTheSiteFiltersAndPaging) {
  // One command and the two targets it must produce, compared as whole strings so that a member
  // lost or moved on the second page is noticed.
  struct Walk {
    Args args;
    const char* page1;
    const char* page2;
  };
  // The first row types --page 7 and expects page=1, then page=2. The second gives no --page at
  // all, and page=1 is still written out, ahead of per_page and offset. The offset stays 1 on both
  // pages; it is not advanced by the page size.
  const Walk cases[] = {
      {{"sites", "network-devices", "list", "--site-id", "s1", "--all", "--page", "7",
        "--known-eq=false"},
       "/rest/v1/sites/s1/network_devices?page=1&q%5Bknown_eq%5D=false",
       "/rest/v1/sites/s1/network_devices?page=2&q%5Bknown_eq%5D=false"},
      {{"webhook-endpoints", "list", "--all", "--per-page", "2", "--offset", "1"},
       "/rest/v1/webhook_endpoints?page=1&per_page=2&offset=1",
       "/rest/v1/webhook_endpoints?page=2&per_page=2&offset=1"},
  };
  // Every case gets a stub of its own, so the queued answers and the recorded requests start empty
  // and the count of two below holds for each case separately.
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    PortalStub stub;
    // The X-Next-Page header is what makes the program ask again. The first answer names page 2;
    // the second carries no such header, which ends the walk. The order of the two calls matters,
    // since the answers are handed out as queued.
    stub.enqueue({.headers = {{"X-Next-Page", "2"}}, .body = "[1]"});
    stub.enqueue({.body = "[2]"});
    const auto r = runCli(c.args, configuredFor(stub));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const auto got = stub.requests();
    // This has to be an ASSERT, because the next lines index got[0] and got[1], and reading past
    // the end of a vector is undefined. A failure leaves the test function at once, so the
    // remaining cases are then not run. A third request would fail here too.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].target, c.page1);
    EXPECT_EQ(got[1].target, c.page2);
  }
}

// Help lines that the resource tables spell out, departures from the derived texts included.
// Lines are compared with the layout's padding collapsed to single spaces.
TEST(DevicesActivityE2E, HelpShowsTheFlagsAsDescribed) {
  struct Shown {
    Args args;
    // The complete help line after collapsing: no leading blank, one space between words, and the
    // whole description to its end. A part of a line does not match.
    const char* line;
  };
  // The word after a flag is its value type: string, int32 or stringArray. A boolean has none, so
  // the --known-eq line goes straight to its description, which spells out the =false form. For
  // the cursor and limit flags of deliveries the type ends the line.
  const Shown cases[] = {
      // The only flags without a help text.
      {{"webhook-endpoints", "deliveries", "--help"}, "--cursor string"},
      {{"webhook-endpoints", "deliveries", "--help"}, "--limit int32"},
      {{"network-devices", "list", "--help"},
       "--known-eq Known equals (--known-eq or --known-eq=false)"},
      {{"lock-controllers", "aggregate", "--help"},
       "--last-active-at-building-gteq string Last active at building on or after (RFC 3339, e.g. "
       "2026-01-31T00:00:00Z)"},
      {{"gateways", "list", "--help"}, "--ip-address-eth1-eq string Ip address eth1 equals"},
      {{"events", "get", "--help"},
       "--include stringArray Records to include: entrance, unit, tenant, account, "
       "rental_agreement, interaction_request, site, incident. Comma-separated or repeated. "
       "(repeat the flag for several values)"},
      {{"webhook-endpoints", "create", "--help"},
       "--subscriptions string subscriptions (JSON object)"},
      {{"webhook-endpoints", "recover", "--help"},
       "--since string since (RFC 3339, e.g. 2026-01-31T00:00:00Z)"},
      {{"sites", "ble-connectors", "list", "--help"}, "--site-id string site id (required)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    // Help is asked for without the portal settings that the paging test passes in, and must still
    // exit with 0.
    const auto r = runCli(c.args);
    EXPECT_EQ(r.status, 0);
    // The vector starts with one empty line so that lines.back() is valid for the very first
    // character; calling back() on an empty vector would be undefined.
    std::vector<std::string> lines(1);
    for (char ch : r.out) {
      // A newline opens the next line instead of being stored. Output that ends in a newline
      // leaves one empty line at the end, which matches no expected text.
      if (ch == '\n') {
        lines.emplace_back();
      } else if (ch != ' ' || (!lines.back().empty() && lines.back().back() != ' ')) {
        // A space is kept only if the line already has text that does not end in a space. From "
        // --limit int32" the three leading spaces are dropped because the line is still empty, and
        // from "--limit     int32" only the first of the five is kept, giving "--limit int32" both
        // times.
        lines.back() += ch;
      }
    }
    for (auto& l : lines) {
      // After the loop above a line can end in one space at most, so removing a single character
      // is enough. Without this, a flag with no description but with padding after its type would
      // not equal its expected line.
      if (!l.empty() && l.back() == ' ') l.pop_back();
    }
    // The comparison is by content, std::string against the C string, and over the whole line. On
    // failure the help is printed as received, with its padding, not in the collapsed form that
    // was searched.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.out;
  }
}

// This record has the boolean filters, known and pingable, which have three states: absent sends
// nothing, the bare flag sends true, and =false sends false. Dropping a false value as if it were
// the default would turn a search for unknown devices into a search for all of them.
TEST(DevicesActivityE2E, NetworkDevicesRequests) {
  // The row with every filter sends true for both booleans, so it alone would not notice the two
  // being exchanged; the next row, with known true and pingable false, does. The first row also
  // shortens the fraction .250 to .25 while keeping the seconds and the Z.
  expectSent({
      {{"sites", "network-devices", "list", "--last-seen-at-gteq", "2026-03-01T08:30:00.250Z",
        "--monitoring-eq", "enabled", "--known-eq=false", "--per-page", "100", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/network_devices?per_page=100&q%5Bknown_eq%5D=false"
       "&q%5Bmonitoring_eq%5D=enabled&q%5Blast_seen_at_gteq%5D=2026-03-01T08%3A30%3A00.25Z",
       nullptr},
      // Every filter, given in reverse: the site filter stands late, between the times and
      // the pingable flag.
      {{"network-devices",
        "list",
        "--associated-device-type-eq=ae",
        "--associated-device-type-cont=ac",
        "--pingable-eq",
        "--site-id-eq=s1",
        "--offline-since-lteq=2026-03-06T00:00:00Z",
        "--offline-since-gteq=2026-03-05T00:00:00Z",
        "--first-seen-at-lteq=2026-03-04T00:00:00Z",
        "--first-seen-at-gteq=2026-03-03T00:00:00Z",
        "--last-seen-at-lteq=2026-03-02T00:00:00Z",
        "--last-seen-at-gteq=2026-03-01T00:00:00Z",
        "--monitoring-eq=off",
        "--known-eq",
        "--interface-eq=ie",
        "--interface-cont=ic",
        "--vendor-eq=ve",
        "--vendor-cont=vc",
        "--mac-address-eq=AA:BB",
        "--mac-address-cont=AA",
        "--ip-address-eq=10.0.0.1",
        "--ip-address-cont=10.0",
        "--description-eq=de",
        "--description-cont=dc",
        "--name-eq=ne",
        "--name-cont=nc",
        "--s=pingable asc"},
       "GET",
       "/rest/v1/network_devices?q%5Bname_cont%5D=nc&q%5Bname_eq%5D=ne"
       "&q%5Bdescription_cont%5D=dc&q%5Bdescription_eq%5D=de&q%5Bip_address_cont%5D=10.0"
       "&q%5Bip_address_eq%5D=10.0.0.1&q%5Bmac_address_cont%5D=AA&q%5Bmac_address_eq%5D=AA%3ABB"
       "&q%5Bvendor_cont%5D=vc&q%5Bvendor_eq%5D=ve&q%5Binterface_cont%5D=ic"
       "&q%5Binterface_eq%5D=ie&q%5Bknown_eq%5D=true&q%5Bmonitoring_eq%5D=off"
       "&q%5Blast_seen_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Blast_seen_at_lteq%5D=2026-03-02T00%3A00%3A00Z"
       "&q%5Bfirst_seen_at_gteq%5D=2026-03-03T00%3A00%3A00Z"
       "&q%5Bfirst_seen_at_lteq%5D=2026-03-04T00%3A00%3A00Z"
       "&q%5Boffline_since_gteq%5D=2026-03-05T00%3A00%3A00Z"
       "&q%5Boffline_since_lteq%5D=2026-03-06T00%3A00%3A00Z&q%5Bsite_id_eq%5D=s1"
       "&q%5Bpingable_eq%5D=true&q%5Bassociated_device_type_cont%5D=ac"
       "&q%5Bassociated_device_type_eq%5D=ae&q%5Bs%5D=pingable+asc",
       nullptr},
      {{"network-devices", "list", "--pingable-eq=false", "--site-id-eq", "s1", "--known-eq"},
       "GET",
       "/rest/v1/network_devices?q%5Bknown_eq%5D=true&q%5Bsite_id_eq%5D=s1"
       "&q%5Bpingable_eq%5D=false",
       nullptr},
      // A boolean's value must be joined with '='; a separate word is a positional argument,
      // which list commands ignore.
      {{"network-devices", "list", "--known-eq", "false"},
       "GET",
       "/rest/v1/network_devices?q%5Bknown_eq%5D=true",
       nullptr},
      {{"network-devices", "list"}, "GET", "/rest/v1/network_devices", nullptr},
      {{"network-devices", "aggregate", "--known-eq=false", "--group-by", "vendor"},
       "GET",
       "/rest/v1/network_devices/aggregate?group_by=vendor&q%5Bknown_eq%5D=false",
       nullptr},
      {{"sites", "network-devices", "aggregate", "--site-id", "s1", "--pingable-eq"},
       "GET",
       "/rest/v1/sites/s1/network_devices/aggregate?q%5Bpingable_eq%5D=true",
       nullptr},
      {{"sites", "network-devices", "get", "nd 1", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/network_devices/nd%201",
       nullptr},
  });
}

// Cloud and building times stand in the opposite order from the lock controllers, and the days
// 03-03 to 03-06 again rise along the wire, so a field order borrowed from that record would fail
// here. Version 1 and 1.0 belong to the firmware, 2 and 2.0 to the target firmware, which keeps
// those two pairs distinct.
TEST(DevicesActivityE2E, BleConnectorsRequests) {
  // The colon is treated by position: in the query CC:DD becomes CC%3ADD, but in the path the id
  // b:1 stays as it is, since a colon is allowed inside a path segment. Path and query escaping
  // therefore cannot share one set of characters. In the site rows, --site-id A forms the path
  // while --site-id-eq B remains an ordinary filter.
  expectSent({
      // Every filter, given in reverse: cloud time before building time on the wire.
      {{"ble-connectors",
        "list",
        "--last-active-at-building-lteq=2026-03-06T00:00:00Z",
        "--last-active-at-building-gteq=2026-03-05T00:00:00Z",
        "--last-active-at-cloud-lteq=2026-03-04T00:00:00Z",
        "--last-active-at-cloud-gteq=2026-03-03T00:00:00Z",
        "--last-active-at-lteq=2026-03-02T00:00:00Z",
        "--last-active-at-gteq=2026-03-01T00:00:00Z",
        "--state-eq=ok",
        "--notes-eq=te",
        "--notes-cont=tc",
        "--description-eq=de",
        "--description-cont=dc",
        "--ip-address-eq=10.0.0.1",
        "--ip-address-cont=10.0",
        "--mac-address-ble-eq=CC:DD",
        "--mac-address-ble-cont=CC",
        "--mac-address-eq=AA:BB",
        "--mac-address-cont=AA",
        "--target-firmware-version-eq=2.0",
        "--target-firmware-version-cont=2",
        "--firmware-version-eq=1.0",
        "--firmware-version-cont=1",
        "--zone-id-eq=z1",
        "--floor-id-eq=f1",
        "--area-id-eq=a1",
        "--site-id-eq=s1",
        "--s=state desc",
        "--offset=4"},
       "GET",
       "/rest/v1/ble_connectors?offset=4&q%5Bsite_id_eq%5D=s1&q%5Barea_id_eq%5D=a1"
       "&q%5Bfloor_id_eq%5D=f1&q%5Bzone_id_eq%5D=z1&q%5Bfirmware_version_cont%5D=1"
       "&q%5Bfirmware_version_eq%5D=1.0&q%5Btarget_firmware_version_cont%5D=2"
       "&q%5Btarget_firmware_version_eq%5D=2.0&q%5Bmac_address_cont%5D=AA"
       "&q%5Bmac_address_eq%5D=AA%3ABB&q%5Bmac_address_ble_cont%5D=CC"
       "&q%5Bmac_address_ble_eq%5D=CC%3ADD&q%5Bip_address_cont%5D=10.0"
       "&q%5Bip_address_eq%5D=10.0.0.1&q%5Bdescription_cont%5D=dc&q%5Bdescription_eq%5D=de"
       "&q%5Bnotes_cont%5D=tc&q%5Bnotes_eq%5D=te&q%5Bstate_eq%5D=ok"
       "&q%5Blast_active_at_gteq%5D=2026-03-01T00%3A00%3A00Z"
       "&q%5Blast_active_at_lteq%5D=2026-03-02T00%3A00%3A00Z"
       "&q%5Blast_active_at_cloud_gteq%5D=2026-03-03T00%3A00%3A00Z"
       "&q%5Blast_active_at_cloud_lteq%5D=2026-03-04T00%3A00%3A00Z"
       "&q%5Blast_active_at_building_gteq%5D=2026-03-05T00%3A00%3A00Z"
       "&q%5Blast_active_at_building_lteq%5D=2026-03-06T00%3A00%3A00Z&q%5Bs%5D=state+desc",
       nullptr},
      // The Bluetooth address filter is its own.
      {{"ble-connectors", "list", "--mac-address-ble-eq", "CC:DD"},
       "GET",
       "/rest/v1/ble_connectors?q%5Bmac_address_ble_eq%5D=CC%3ADD",
       nullptr},
      {{"ble-connectors", "aggregate", "--range-from", "2026-03-01T00:00:00Z", "--group-by",
        "last_active_at:hour"},
       "GET",
       "/rest/v1/ble_connectors/aggregate?group_by=last_active_at%3Ahour"
       "&range_from=2026-03-01T00%3A00%3A00Z",
       nullptr},
      {{"sites", "ble-connectors", "list", "--site-id-eq", "B", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/ble_connectors?q%5Bsite_id_eq%5D=B",
       nullptr},
      {{"sites", "ble-connectors", "aggregate", "--site-id", "A", "--state-eq", "x y"},
       "GET",
       "/rest/v1/sites/A/ble_connectors/aggregate?q%5Bstate_eq%5D=x+y",
       nullptr},
      {{"sites", "ble-connectors", "get", "b:1", "--site-id", "A"},
       "GET",
       "/rest/v1/sites/A/ble_connectors/b:1",
       nullptr},
  });
}

// The boolean flags take a bare form or a joined value, and a joined value that is neither true
// nor false, such as "maybe", is an error rather than being read as false. The time filters are
// checked under sites just as in the global list.
TEST(DevicesActivityE2E, NetworkDevicesAndBleConnectorsRefused) {
  // The word "now" is not understood as the current time. That row supplies --site-id, so the
  // timestamp is its only fault, and the get row supplies its id, so only the site is missing.
  // Aggregates refuse --offset just as they refuse the other paging flags.
  expectRefused({
      {{"network-devices", "list", "--known-eq=maybe"},
       R"(invalid argument "maybe" for "--known-eq" flag: )"},
      {{"sites", "ble-connectors", "list", "--site-id", "s1", "--last-active-at-cloud-gteq", "now"},
       R"(--last-active-at-cloud-gteq: "now" is not an RFC 3339 timestamp)"},
      {{"sites", "network-devices", "get", "n1"}, R"(required flag(s) "site-id" not set)"},
      {{"ble-connectors", "aggregate", "--offset", "1"}, "unknown flag: --offset"},
  });
}

}  // namespace
}  // namespace tolvane::testing
