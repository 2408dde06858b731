// The property and tenancy commands (areas, buildings, floors, zones, units, tenants, tenant
// memberships, rental agreements) end to end: the built program against the recording portal
// stand-in, checking the request exactly as the server receives it. Flags are given in an order
// different from the records' so that wire order is seen to follow the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"
#include "tests/support/sent_requests.h"

namespace tolvane::testing {
namespace {

// The query and the path are encoded differently. In the query a space becomes +, while +, & and ü
// become %2B, %26 and %C3%BC. In the path a space becomes %20 and a slash %2F, so the ID "A 7/1"
// stays one segment, A%207%2F1, instead of splitting into two. The brackets of a filter are
// escaped as well: q[name_cont] travels as q%5Bname_cont%5D.
TEST(PropertyTenancyE2E, AreasRequests) {
  expectSent({
      {{"areas", "list", "--s", "name desc", "--external-id-eq", "E 1", "--site-id-eq", "s9",
        "--name-eq", "Nord & Süd", "--name-cont", "a+b", "--offset", "5", "--per-page", "50",
        "--page", "2"},
       "GET",
       "/rest/v1/areas?page=2&per_page=50&offset=5&q%5Bname_cont%5D=a%2Bb"
       "&q%5Bname_eq%5D=Nord+%26+S%C3%BCd&q%5Bsite_id_eq%5D=s9&q%5Bexternal_id_eq%5D=E+1"
       "&q%5Bs%5D=name+desc",
       nullptr},
      // No flag at all: no query string.
      {{"areas", "list"}, "GET", "/rest/v1/areas", nullptr},
      {{"areas", "aggregate", "--s", "name asc", "--external-id-eq", "e", "--range-to",
        "2026-02-01T00:00:00+00:00", "--range-from", "2026-01-01T00:00:00.500+01:00", "--aggregate",
        "count", "--group-by", "created_at:month"},
       "GET",
       "/rest/v1/areas/aggregate?group_by=created_at%3Amonth&aggregate=count"
       "&range_from=2026-01-01T00%3A00%3A00.5%2B01%3A00&range_to=2026-02-01T00%3A00%3A00Z"
       "&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=name+asc",
       nullptr},
      // The site in the path and the site filter are independent.
      {{"sites", "areas", "list", "--site-id-eq", "T", "--site-id", "S"},
       "GET",
       "/rest/v1/sites/S/areas?q%5Bsite_id_eq%5D=T",
       nullptr},
      {{"sites", "areas", "aggregate", "--site-id", "s1", "--aggregate", "count"},
       "GET",
       "/rest/v1/sites/s1/areas/aggregate?aggregate=count",
       nullptr},
      {{"sites", "areas", "create", "--site-id", "s1", "--zip-code", "12345", "--street",
        "Main St 1", "--name", "Hall <B>", "--federal-state", "BY", "--external-id", "",
        "--country-code", "DE", "--city", "Berlin"},
       "POST",
       "/rest/v1/sites/s1/areas",
       R"({"city":"Berlin","country_code":"DE","external_id":"","federal_state":"BY",)"
       R"("name":"Hall \u003cB\u003e","street":"Main St 1","zip_code":"12345"})"},
      {{"sites", "areas", "create", "--name", "N", "--site-id", "s1"},
       "POST",
       "/rest/v1/sites/s1/areas",
       R"({"name":"N"})"},
      {{"sites", "areas", "get", "A 7/1", "--site-id", "s-42"},
       "GET",
       "/rest/v1/sites/s-42/areas/A%207%2F1",
       nullptr},
      {{"sites", "areas", "update", "a1", "--site-id", "s1"},
       "PUT",
       "/rest/v1/sites/s1/areas/a1",
       "{}"},
      {{"sites", "areas", "update", "a1", "--site-id", "s1", "--name", "X", "--city", ""},
       "PUT",
       "/rest/v1/sites/s1/areas/a1",
       R"({"city":"","name":"X"})"},
      // A lone dot as site ID must not collapse the path.
      {{"sites", "areas", "delete", "x#y", "--site-id", "."},
       "DELETE",
       "/rest/v1/sites/%2E/areas/x%23y",
       nullptr},
  });
}

// An ID in the path keeps its plus sign, since + means a space only in form-encoded queries: "a+b"
// stays a+b here, while the same text as an area name filter becomes a%2Bb. A percent sign must be
// escaped, so "50%" becomes 50%25; left bare it would begin a broken escape sequence.
TEST(PropertyTenancyE2E, BuildingsRequests) {
  // The site ID goes into the path and is absent from the bodies, while the area ID is a body
  // member of the create. An aggregate may run without --aggregate or --group-by: the one under a
  // site sends just its filter and sort. The site s1 in its path and s2 in its filter differ on
  // purpose, so mixing up the two sources would show.
  expectSent({
      {{"buildings", "list", "--s", "external_id asc", "--external-id-eq", "e", "--site-id-eq", "s",
        "--name-eq", "n", "--name-cont", "c"},
       "GET",
       "/rest/v1/buildings?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Bsite_id_eq%5D=s"
       "&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=external_id+asc",
       nullptr},
      {{"buildings", "aggregate", "--site-id-eq", "s", "--aggregate", "count"},
       "GET",
       "/rest/v1/buildings/aggregate?aggregate=count&q%5Bsite_id_eq%5D=s",
       nullptr},
      {{"sites", "buildings", "list", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/buildings",
       nullptr},
      {{"sites", "buildings", "aggregate", "--site-id", "s1", "--s", "site_id asc", "--site-id-eq",
        "s2"},
       "GET",
       "/rest/v1/sites/s1/buildings/aggregate?q%5Bsite_id_eq%5D=s2&q%5Bs%5D=site_id+asc",
       nullptr},
      {{"sites", "buildings",     "create", "--site-id",      "s1", "--zip-code",
        "Z",     "--street",      "S",      "--name",         "B",  "--federal-state",
        "F",     "--external-id", "E",      "--country-code", "CC", "--city",
        "C",     "--area-id",     "a7"},
       "POST",
       "/rest/v1/sites/s1/buildings",
       R"({"area_id":"a7","city":"C","country_code":"CC","external_id":"E",)"
       R"("federal_state":"F","name":"B","street":"S","zip_code":"Z"})"},
      {{"sites", "buildings", "get", "a+b", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/buildings/a+b",
       nullptr},
      {{"sites",           "buildings", "update",        "b1", "--site-id",      "s1",
        "--zip-code",      "Z",         "--street",      "S",  "--name",         "B",
        "--federal-state", "F",         "--external-id", "E",  "--country-code", "CC",
        "--city",          "C"},
       "PUT",
       "/rest/v1/sites/s1/buildings/b1",
       R"({"city":"C","country_code":"CC","external_id":"E","federal_state":"F","name":"B",)"
       R"("street":"S","zip_code":"Z"})"},
      {{"sites", "buildings", "delete", "50%", "--site-id", "s1"},
       "DELETE",
       "/rest/v1/sites/s1/buildings/50%25",
       nullptr},
  });
}

// Level is an integer, so it is written unquoted in the body and may be negative in a filter. The
// update rows show that presence follows the flag and not the value: --level 0 gives {"level":0},
// while an update with just a name and an external ID has no level member. Testing the value
// against zero to decide what to send would lose the ground floor.
TEST(PropertyTenancyE2E, FloorsRequests) {
  // A colon is legal inside a path segment, so the ID "id:1" goes out unchanged, although the
  // query encoder turns the colon of a value such as created_at:month into %3A. The negative level
  // is passed as --level-eq=-1, with the value joined to its flag.
  expectSent({
      // The level stands between the name and the site.
      {{"floors", "list", "--s", "level asc", "--external-id-eq", "e", "--site-id-eq", "s",
        "--level-eq=-1", "--name-eq", "n", "--name-cont", "c"},
       "GET",
       "/rest/v1/floors?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Blevel_eq%5D=-1"
       "&q%5Bsite_id_eq%5D=s&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=level+asc",
       nullptr},
      {{"floors", "aggregate", "--level-eq", "3", "--group-by", "level"},
       "GET",
       "/rest/v1/floors/aggregate?group_by=level&q%5Blevel_eq%5D=3",
       nullptr},
      {{"sites", "floors", "list", "--site-id", "s1", "--level-eq=-1"},
       "GET",
       "/rest/v1/sites/s1/floors?q%5Blevel_eq%5D=-1",
       nullptr},
      {{"sites", "floors", "aggregate", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/floors/aggregate",
       nullptr},
      {{"sites", "floors", "create", "--site-id", "s1", "--level", "2", "--name", "Level 2",
        "--building-id", "b7"},
       "POST",
       "/rest/v1/sites/s1/floors",
       R"({"building_id":"b7","level":2,"name":"Level 2"})"},
      // A required level of 0 is still written.
      {{"sites", "floors", "create", "--site-id", "s1", "--name", "G", "--level", "0",
        "--external-id", "e", "--building-id", "b7"},
       "POST",
       "/rest/v1/sites/s1/floors",
       R"({"building_id":"b7","external_id":"e","level":0,"name":"G"})"},
      {{"sites", "floors", "get", "id:1", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/floors/id:1",
       nullptr},
      {{"sites", "floors", "update", "f1", "--site-id", "s1", "--level", "0"},
       "PUT",
       "/rest/v1/sites/s1/floors/f1",
       R"({"level":0})"},
      {{"sites", "floors", "update", "f1", "--site-id", "s1", "--name", "N", "--external-id", "E"},
       "PUT",
       "/rest/v1/sites/s1/floors/f1",
       R"({"external_id":"E","name":"N"})"},
      {{"sites", "floors", "delete", "f1", "--site-id", "s1"},
       "DELETE",
       "/rest/v1/sites/s1/floors/f1",
       nullptr},
  });
}

// Dots inside a longer ID are left alone, so "v1.2" stays v1.2, but an ID that is just ".."
// becomes %2E%2E. Written plainly, it would be a parent segment in URL resolution, and
// /sites/s1/zones/.. would shrink to /sites/s1/, turning the deletion of a zone into a request on
// the site itself.
TEST(PropertyTenancyE2E, ZonesRequests) {
  // The list under site A filters on site B, so the target shows which flag fed which place. An
  // empty name on update is sent as "name":"" and not dropped, which keeps "set to empty" distinct
  // from "leave unchanged".
  expectSent({
      {{"zones", "list", "--s", "name asc", "--external-id-eq", "e", "--site-id-eq", "s",
        "--name-eq", "n", "--name-cont", "c"},
       "GET",
       "/rest/v1/zones?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Bsite_id_eq%5D=s"
       "&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=name+asc",
       nullptr},
      {{"zones", "aggregate", "--name-cont", "x", "--aggregate", "count"},
       "GET",
       "/rest/v1/zones/aggregate?aggregate=count&q%5Bname_cont%5D=x",
       nullptr},
      {{"sites", "zones", "list", "--site-id", "A", "--site-id-eq", "B"},
       "GET",
       "/rest/v1/sites/A/zones?q%5Bsite_id_eq%5D=B",
       nullptr},
      {{"sites", "zones", "aggregate", "--site-id", "s1", "--group-by", "name"},
       "GET",
       "/rest/v1/sites/s1/zones/aggregate?group_by=name",
       nullptr},
      {{"sites", "zones", "create", "--site-id", "s1", "--name", "Z", "--floor-id", "f1",
        "--external-id", "E"},
       "POST",
       "/rest/v1/sites/s1/zones",
       R"({"external_id":"E","floor_id":"f1","name":"Z"})"},
      {{"sites", "zones", "get", "v1.2", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/zones/v1.2",
       nullptr},
      {{"sites", "zones", "update", "z1", "--site-id", "s1", "--name", ""},
       "PUT",
       "/rest/v1/sites/s1/zones/z1",
       R"({"name":""})"},
      {{"sites", "zones", "delete", "..", "--site-id", "s1"},
       "DELETE",
       "/rest/v1/sites/s1/zones/%2E%2E",
       nullptr},
  });
}

// Each numeric filter in the first row has its own value (width 1, length 2, height 3, capacity 4,
// base area 20), so two swapped fields would change the target. The text filters use different
// values for their _eq and _cont forms for the same reason. Keep the values distinct when adding a
// filter, or a mix-up could pass unseen.
TEST(PropertyTenancyE2E, UnitsRequests) {
  // Numbers in bodies take their shortest form: 3 is written as 3 and not 3.0, and 0.1 as 0.1
  // without binary rounding digits. The exponent row tests both sides: 1e21 is the excluded upper
  // bound and becomes 1e+21, and 1e-7 lies under the lower bound and stays 1e-7. A width of 0 is
  // sent, while dimensions without a flag are left out. A unit's zone may be changed by update,
  // unlike a building's area or a zone's floor.
  expectSent({
      {{"units",
        "list",
        "--s",
        "base_area desc",
        "--external-id-eq",
        "e",
        "--site-id-eq",
        "s",
        "--zone-id-eq",
        "z",
        "--base-area-eq",
        "20",
        "--capacity-eq",
        "4",
        "--height-eq",
        "3",
        "--length-eq",
        "2",
        "--width-eq",
        "1",
        "--state-eq",
        "active",
        "--unit-type-eq",
        "office",
        "--notes-eq",
        "ne",
        "--notes-cont",
        "nc",
        "--description-eq",
        "de",
        "--description-cont",
        "dc",
        "--name-eq",
        "n",
        "--name-cont",
        "c"},
       "GET",
       "/rest/v1/units?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Bdescription_cont%5D=dc"
       "&q%5Bdescription_eq%5D=de&q%5Bnotes_cont%5D=nc&q%5Bnotes_eq%5D=ne"
       "&q%5Bunit_type_eq%5D=office&q%5Bstate_eq%5D=active&q%5Bwidth_eq%5D=1"
       "&q%5Blength_eq%5D=2&q%5Bheight_eq%5D=3&q%5Bcapacity_eq%5D=4&q%5Bbase_area_eq%5D=20"
       "&q%5Bzone_id_eq%5D=z&q%5Bsite_id_eq%5D=s&q%5Bexternal_id_eq%5D=e"
       "&q%5Bs%5D=base_area+desc",
       nullptr},
      {{"units", "aggregate", "--width-eq", "3", "--aggregate", "sum:width"},
       "GET",
       "/rest/v1/units/aggregate?aggregate=sum%3Awidth&q%5Bwidth_eq%5D=3",
       nullptr},
      // Enum texts go out as typed.
      {{"sites", "units", "list", "--site-id", "s1", "--unit-type-eq", "Büro Raum"},
       "GET",
       "/rest/v1/sites/s1/units?q%5Bunit_type_eq%5D=B%C3%BCro+Raum",
       nullptr},
      {{"sites", "units", "aggregate", "--site-id", "s1", "--state-eq", "active"},
       "GET",
       "/rest/v1/sites/s1/units/aggregate?q%5Bstate_eq%5D=active",
       nullptr},
      {{"sites",  "units",    "create", "--site-id",     "s1",     "--zone-id",
        "z1",     "--width",  "2.5",    "--unit-type",   "office", "--state",
        "active", "--notes",  "n",      "--name",        "U",      "--length",
        "0.1",    "--height", "3",      "--external-id", "E",      "--description",
        "D"},
       "POST",
       "/rest/v1/sites/s1/units",
       R"({"description":"D","external_id":"E","height":3,"length":0.1,"name":"U",)"
       R"("notes":"n","state":"active","unit_type":"office","width":2.5,"zone_id":"z1"})"},
      {{"sites", "units", "create", "--site-id", "s1", "--zone-id", "z1", "--name", "U"},
       "POST",
       "/rest/v1/sites/s1/units",
       R"({"name":"U","zone_id":"z1"})"},
      {{"sites", "units", "update", "u1", "--site-id", "s1", "--state", "active", "--width", "12.5",
        "--name", "Hall <B>"},
       "PUT",
       "/rest/v1/sites/s1/units/u1",
       R"({"name":"Hall \u003cB\u003e","state":"active","width":12.5})"},
      {{"sites", "units", "update", "u1", "--site-id", "s1", "--zone-id", "z2"},
       "PUT",
       "/rest/v1/sites/s1/units/u1",
       R"({"zone_id":"z2"})"},
      {{"sites", "units", "update", "u1", "--site-id", "s1", "--width", "0"},
       "PUT",
       "/rest/v1/sites/s1/units/u1",
       R"({"width":0})"},
      // Floats outside [1e-6, 1e21) take the exponent form.
      {{"sites", "units", "update", "u1", "--site-id", "s1", "--length", "1e21", "--height",
        "1e-7"},
       "PUT",
       "/rest/v1/sites/s1/units/u1",
       R"({"height":1e-7,"length":1e+21})"},
      {{"sites", "units", "get", "u1", "--site-id", "s1"},
       "GET",
       "/rest/v1/sites/s1/units/u1",
       nullptr},
      {{"sites", "units", "delete", "u1", "--site-id", "s1"},
       "DELETE",
       "/rest/v1/sites/s1/units/u1",
       nullptr},
  });
}

TEST(PropertyTenancyE2E, TenantsRequests) {
  // The update without flags still sends an empty object, while get and delete expect no body at
  // all. The ID ".." is escaped here too: a plain one would resolve /tenants/.. to the root of the
  // API.
  expectSent({
      {{"tenants", "list", "--s", "tenant_type asc", "--external-id-eq", "e",
        "--unique-identifier-eq", "ue", "--unique-identifier-cont", "uc", "--tenant-type-eq",
        "company", "--name-eq", "n", "--name-cont", "c"},
       "GET",
       "/rest/v1/tenants?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Btenant_type_eq%5D=company"
       "&q%5Bunique_identifier_cont%5D=uc&q%5Bunique_identifier_eq%5D=ue"
       "&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=tenant_type+asc",
       nullptr},
      {{"tenants", "aggregate", "--tenant-type-eq", "person", "--group-by", "tenant_type"},
       "GET",
       "/rest/v1/tenants/aggregate?group_by=tenant_type&q%5Btenant_type_eq%5D=person",
       nullptr},
      {{"tenants", "create", "--unique-identifier", "UID", "--tenant-type", "company", "--name",
        "ACME & Co", "--external-id", "E"},
       "POST",
       "/rest/v1/tenants",
       R"({"external_id":"E","name":"ACME \u0026 Co","tenant_type":"company",)"
       R"("unique_identifier":"UID"})"},
      {{"tenants", "get", "t1"}, "GET", "/rest/v1/tenants/t1", nullptr},
      {{"tenants", "update", "t1"}, "PUT", "/rest/v1/tenants/t1", "{}"},
      {{"tenants", "update", "t1", "--tenant-type", "person", "--name", "N", "--external-id", "E"},
       "PUT",
       "/rest/v1/tenants/t1",
       R"({"external_id":"E","name":"N","tenant_type":"person"})"},
      {{"tenants", "delete", ".."}, "DELETE", "/rest/v1/tenants/%2E%2E", nullptr},
  });
}

// The command uses hyphens where the path uses underscores: tenant-memberships becomes
// tenant_memberships, and the two extra actions follow the same pattern behind the ID. Normalising
// a filter time changes its spelling, not its zone: 12:00:00-05:00 keeps its offset and is not
// converted to UTC, and 23:59:59.250Z becomes 23:59:59.25Z.
TEST(PropertyTenancyE2E, TenantMembershipsRequests) {
  // The time members of a body skip that normalisation. The update sends 2026-01-01T00:00:00+00:00
  // exactly as typed, where a filter would write it with Z, so sharing the filter's time handling
  // with the bodies would break these rows. Both extra actions are PUT requests, but regenerating
  // the PIN code has no body, not even "{}", while the change of address carries the email. An
  // empty rental agreement ID is sent as an empty string.
  expectSent({
      // Times are normalised: zero offsets as Z, trailing fraction zeros dropped.
      {{"tenant-memberships", "list", "--s", "starts_at desc", "--external-id-eq", "e", "--role-eq",
        "admin", "--ends-at-lteq", "2026-03-01T12:00:00-05:00", "--ends-at-gteq",
        "2026-02-01T00:00:00+00:00", "--starts-at-lteq", "2026-01-31T23:59:59.250Z",
        "--starts-at-gteq", "2026-01-31T00:00:00.000Z", "--invitation-email-eq", "a+b@x.de"},
       "GET",
       "/rest/v1/tenant_memberships?q%5Binvitation_email_eq%5D=a%2Bb%40x.de"
       "&q%5Bstarts_at_gteq%5D=2026-01-31T00%3A00%3A00Z"
       "&q%5Bstarts_at_lteq%5D=2026-01-31T23%3A59%3A59.25Z"
       "&q%5Bends_at_gteq%5D=2026-02-01T00%3A00%3A00Z"
       "&q%5Bends_at_lteq%5D=2026-03-01T12%3A00%3A00-05%3A00"
       "&q%5Brole_eq%5D=admin&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=starts_at+desc",
       nullptr},
      {{"tenant-memberships", "aggregate", "--role-eq", "admin", "--aggregate", "count"},
       "GET",
       "/rest/v1/tenant_memberships/aggregate?aggregate=count&q%5Brole_eq%5D=admin",
       nullptr},
      // The body's starts_at is plain text, sent unchecked.
      {{"tenant-memberships", "create", "--tenant-id", "t1", "--starts-at", "not a time", "--role",
        "admin", "--rental-agreement-id", "r1", "--external-id", "E", "--ends-at", "2026-12-31",
        "--email", "e@x.de"},
       "POST",
       "/rest/v1/tenant_memberships",
       R"({"email":"e@x.de","ends_at":"2026-12-31","external_id":"E","rental_agreement_id":"r1",)"
       R"("role":"admin","starts_at":"not a time","tenant_id":"t1"})"},
      {{"tenant-memberships", "create", "--tenant-id", "t1", "--email", "e@x.de"},
       "POST",
       "/rest/v1/tenant_memberships",
       R"({"email":"e@x.de","tenant_id":"t1"})"},
      {{"tenant-memberships", "get", "m1"}, "GET", "/rest/v1/tenant_memberships/m1", nullptr},
      {{"tenant-memberships", "update", "m1", "--rental-agreement-id", ""},
       "PUT",
       "/rest/v1/tenant_memberships/m1",
       R"({"rental_agreement_id":""})"},
      {{"tenant-memberships", "update", "m1", "--starts-at", "2026-01-01T00:00:00+00:00", "--role",
        "member", "--rental-agreement-id", "r2", "--external-id", "E", "--ends-at", "x"},
       "PUT",
       "/rest/v1/tenant_memberships/m1",
       R"({"ends_at":"x","external_id":"E","rental_agreement_id":"r2","role":"member",)"
       R"("starts_at":"2026-01-01T00:00:00+00:00"})"},
      {{"tenant-memberships", "delete", "m1"}, "DELETE", "/rest/v1/tenant_memberships/m1", nullptr},
      {{"tenant-memberships", "regenerate-pin-code", "m1"},
       "PUT",
       "/rest/v1/tenant_memberships/m1/regenerate_pin_code",
       nullptr},
      {{"tenant-memberships", "migrate-to-new-email-address", "m 1", "--email", "new@x.de"},
       "PUT",
       "/rest/v1/tenant_memberships/m%201/migrate_to_new_email_address",
       R"({"email":"new@x.de"})"},
  });
}

// Here the site is just a filter and does not appear in the path, even though the units being
// rented are managed under a site. The four time filters carry four different dates, so exchanging
// starts with ends, or a lower bound with an upper one, would alter the target.
TEST(PropertyTenancyE2E, RentalAgreementsRequests) {
  // Start and end in the bodies are free text, as the update with "s" and "e" shows, and a date
  // without a time is accepted there. Tenant and unit are written by the create; the update rows
  // cover the members that may change later. Clearing the access group is done by passing it
  // empty, which sends "tenant_access_group":"" instead of omitting it.
  expectSent({
      {{"rental-agreements",
        "list",
        "--s",
        "ends_at asc",
        "--external-id-eq",
        "e",
        "--site-id-eq",
        "s",
        "--ends-at-lteq",
        "2026-12-31T00:00:00Z",
        "--ends-at-gteq",
        "2026-06-01T00:00:00Z",
        "--starts-at-lteq",
        "2026-05-31T00:00:00Z",
        "--starts-at-gteq",
        "2026-01-01T00:00:00Z",
        "--state-eq",
        "active",
        "--name-eq",
        "n",
        "--name-cont",
        "c"},
       "GET",
       "/rest/v1/rental_agreements?q%5Bname_cont%5D=c&q%5Bname_eq%5D=n&q%5Bstate_eq%5D=active"
       "&q%5Bstarts_at_gteq%5D=2026-01-01T00%3A00%3A00Z"
       "&q%5Bstarts_at_lteq%5D=2026-05-31T00%3A00%3A00Z"
       "&q%5Bends_at_gteq%5D=2026-06-01T00%3A00%3A00Z"
       "&q%5Bends_at_lteq%5D=2026-12-31T00%3A00%3A00Z"
       "&q%5Bsite_id_eq%5D=s&q%5Bexternal_id_eq%5D=e&q%5Bs%5D=ends_at+asc",
       nullptr},
      {{"rental-agreements", "aggregate", "--state-eq", "ended", "--group-by", "starts_at:year"},
       "GET",
       "/rest/v1/rental_agreements/aggregate?group_by=starts_at%3Ayear&q%5Bstate_eq%5D=ended",
       nullptr},
      {{"rental-agreements", "create", "--unit-id", "u1", "--tenant-id", "t1",
        "--tenant-access-group", "g", "--state", "active", "--starts-at", "2026-01-31", "--name",
        "R", "--external-id", "E", "--ends-at", "2027-01-31"},
       "POST",
       "/rest/v1/rental_agreements",
       R"({"ends_at":"2027-01-31","external_id":"E","name":"R","starts_at":"2026-01-31",)"
       R"("state":"active","tenant_access_group":"g","tenant_id":"t1","unit_id":"u1"})"},
      {{"rental-agreements", "create", "--unit-id", "u1", "--tenant-id", "t1", "--name", "R"},
       "POST",
       "/rest/v1/rental_agreements",
       R"({"name":"R","tenant_id":"t1","unit_id":"u1"})"},
      {{"rental-agreements", "get", "r1"}, "GET", "/rest/v1/rental_agreements/r1", nullptr},
      {{"rental-agreements", "update", "r1"}, "PUT", "/rest/v1/rental_agreements/r1", "{}"},
      {{"rental-agreements", "update", "r1", "--tenant-access-group", "", "--state", "ended",
        "--starts-at", "s", "--name", "N", "--external-id", "E", "--ends-at", "e"},
       "PUT",
       "/rest/v1/rental_agreements/r1",
       R"({"ends_at":"e","external_id":"E","name":"N","starts_at":"s","state":"ended",)"
       R"("tenant_access_group":""})"},
      {{"rental-agreements", "delete", "r1"}, "DELETE", "/rest/v1/rental_agreements/r1", nullptr},
  });
}

// `--all` restarts at page 1 whatever `--page` says, and keeps the site and the filters on
// every page.
TEST(PropertyTenancyE2E, AllPagesKeepTheSiteAndFilters) {
  // Replies must be queued before the program runs, because it makes its requests during the
  // runCli call.
  PortalStub stub;
  // The first reply names page 2 as its successor, which gives the program a reason to go on. The
  // second has no such header, so the listing has to end there; the count of two requests below
  // checks both halves.
  stub.enqueue({.headers = {{"X-Next-Page", "2"}}, .body = "[1]"});
  stub.enqueue({.body = "[2]"});
  // Page 7 is chosen to differ from both pages that are served, so honouring --page would show up
  // in the first target.
  const auto r = runCli(
      {"sites", "units", "list", "--site-id", "s1", "--all", "--page", "7", "--state-eq", "a"},
      configuredFor(stub));
  EXPECT_EQ(r.status, 0);
  // An empty error stream means the ignored --page causes no warning either.
  EXPECT_EQ(r.err, "");
  const auto got = stub.requests();
  // This one is an ASSERT because the lines after it index the first two requests; with fewer,
  // going on would read past the end of the vector.
  ASSERT_EQ(got.size(), 2u);
  // The page is written out even for the first request, and no per_page is added when its flag is
  // absent.
  EXPECT_EQ(got[0].target, "/rest/v1/sites/s1/units?page=1&q%5Bstate_eq%5D=a");
  EXPECT_EQ(got[1].target, "/rest/v1/sites/s1/units?page=2&q%5Bstate_eq%5D=a");
}

// Command lines the program refuses before sending anything.
TEST(PropertyTenancyE2E, RefusedLocally) {
  expectRefused({
      {{"sites", "areas", "list"}, R"(required flag(s) "site-id" not set)"},
      {{"sites", "areas", "create"}, R"(required flag(s) "name", "site-id" not set)"},
      {{"sites", "buildings", "create", "--site-id", "s1", "--name", "B"},
       R"(required flag(s) "area-id" not set)"},
      {{"sites", "floors", "create", "--site-id", "s1"},
       R"(required flag(s) "building-id", "level", "name" not set)"},
      {{"sites", "zones", "create", "--site-id", "s1", "--name", "Z"},
       R"(required flag(s) "floor-id" not set)"},
      {{"sites", "units", "create", "--site-id", "s1"},
       R"(required flag(s) "name", "zone-id" not set)"},
      {{"tenants", "create"}, R"(required flag(s) "name" not set)"},
      {{"tenant-memberships", "create"}, R"(required flag(s) "email", "tenant-id" not set)"},
      {{"tenant-memberships", "migrate-to-new-email-address", "m1"},
       R"(required flag(s) "email" not set)"},
      {{"rental-agreements", "create"},
       R"(required flag(s) "name", "tenant-id", "unit-id" not set)"},
      // Parent links, unique identifiers and membership addresses are set on create only.
      {{"sites", "buildings", "update", "b1", "--site-id", "s1", "--area-id", "a"},
       "unknown flag: --area-id"},
      {{"sites", "zones", "update", "z1", "--site-id", "s1", "--floor-id", "f"},
       "unknown flag: --floor-id"},
      {{"tenants", "update", "t1", "--unique-identifier", "u"},
       "unknown flag: --unique-identifier"},
      {{"tenant-memberships", "update", "m1", "--email", "e"}, "unknown flag: --email"},
      {{"tenant-memberships", "update", "m1", "--tenant-id", "t"}, "unknown flag: --tenant-id"},
      {{"rental-agreements", "update", "r1", "--tenant-id", "t"}, "unknown flag: --tenant-id"},
      {{"rental-agreements", "update", "r1", "--unit-id", "u"}, "unknown flag: --unit-id"},
      // Capacity and base area can be filtered on but not set.
      {{"sites", "units", "create", "--site-id", "s1", "--name", "U", "--zone-id", "z",
        "--capacity", "3"},
       "unknown flag: --capacity"},
      {{"sites", "units", "update", "u1", "--site-id", "s1", "--base-area", "3"},
       "unknown flag: --base-area"},
      // Dimensions are floats in bodies but integers in filters.
      {{"units", "list", "--width-eq", "2.5"}, R"(invalid argument "2.5" for "--width-eq" flag: )"},
      {{"sites", "units", "create", "--site-id", "s1", "--name", "U", "--zone-id", "z", "--width",
        "wide"},
       R"(invalid argument "wide" for "--width" flag: )"},
      {{"sites", "floors", "create", "--site-id", "s1", "--name", "F", "--building-id", "b",
        "--level", "1.5"},
       R"(invalid argument "1.5" for "--level" flag: )"},
      // Time filters are parsed; the body members of the same name are not.
      {{"rental-agreements", "list", "--starts-at-gteq", "2026-01-31"},
       R"(--starts-at-gteq: "2026-01-31" is not an RFC 3339 timestamp)"},
      {{"tenant-memberships", "list", "--starts-at-gteq", "yesterday"},
       R"(--starts-at-gteq: "yesterday" is not an RFC 3339 timestamp)"},
      {{"tenant-memberships", "aggregate", "--ends-at-lteq", "2026-01-31 10:00"},
       R"(--ends-at-lteq: "2026-01-31 10:00" is not an RFC 3339 timestamp)"},
      {{"tenant-memberships", "regenerate-pin-code"}, "accepts 1 arg(s), received 0"},
      {{"sites", "areas", "get", "a", "b", "--site-id", "s1"}, "accepts 1 arg(s), received 2"},
  });
}

}  // namespace
}  // namespace tolvane::testing
