"""The API description as tools outside this repository read it.

* Every operationId is a method of the generated client, and the generator refuses a
  description whose names, summaries, tags, answers or record shapes drift.
* A running tolvane-portal serves the description at /openapi.yaml without a key, and its real
  answers (each kind's list and record, an event with every record it can include,
  aggregates, actions, a create, an update and the error bodies) are valid against the
  schemas the description gives them, closed (a member they do not describe is an error),
  checked with the jsonschema package; every X- header an answer carries is described.

    description_test.py <source root> <tolvane-portal>
"""

import copy
import json
import os
import re
import subprocess
import sys
import time
import unittest
import urllib.error
import urllib.request

import jsonschema
import yaml

ROOT = PORTAL = None


def load_description():
    with open(os.path.join(ROOT, "api/portal.openapi.yaml"), encoding="utf-8") as f:
        return yaml.safe_load(f)


def closed(node):
    """The schema with every object that lists its properties closed to other members."""
    if isinstance(node, dict):
        node = {k: closed(v) for k, v in node.items()}
        if "properties" in node:
            node["unevaluatedProperties"] = False
    elif isinstance(node, list):
        node = [closed(v) for v in node]
    return node


def operations(doc):
    for path, item in doc["paths"].items():
        for method, op in item.items():
            yield path, method.upper(), op


class GeneratorChecks(unittest.TestCase):
    def test_every_operation_id_is_a_client_method(self):
        with open(os.path.join(ROOT, "src/api/client.gen.h"), encoding="utf-8") as f:
            header = f.read()
        interface = header[header.index("class ClientInterface"):]
        interface = interface[:interface.index("};")]
        methods = set(re.findall(r"virtual Result<http::Response>\s+(\w+)\(", interface))
        ids = [op["operationId"] for _, _, op in operations(load_description())]
        self.assertEqual(len(ids), len(set(ids)))
        # Operations with a body also have a ...WithBody form that takes the body as text.
        self.assertEqual(set(ids), {m for m in methods if not m.endswith("WithBody")})
        self.assertTrue(all(m[:-len("WithBody")] in ids for m in methods - set(ids)))

    def test_drift_is_refused(self):
        import check_description
        import model

        def first(doc, group, command):
            return next(op for _, _, op in operations(doc)
                        if op["x-group"] == group and op["x-command"] == command)

        def props(doc, schema):
            return doc["components"]["schemas"][schema]["properties"]

        cases = {
            "operationId": lambda d: first(d, "sites", "get").update(operationId="GetSite"),
            "summary": lambda d: first(d, "sites", "list").update(summary="List all sites"),
            "tags": lambda d: first(d, "areas", "get").update(tags=["sites"]),
            "own security": lambda d: first(d, "areas", "get").update(security=[]),
            "no 4XX": lambda d: first(d, "units", "delete")["responses"].pop("4XX"),
            "wrong answer": lambda d: first(d, "units", "get")["responses"].update(
                {"200": {"$ref": "#/components/responses/UnitList"}}),
            "create status": lambda d: first(d, "tenants", "create").update(responses={
                "200": {"$ref": "#/components/responses/Tenant"},
                "4XX": {"$ref": "#/components/responses/Error"}}),
            "action answer": lambda d: first(d, "webhook-endpoints", "action")[
                "responses"].update({"200": {"$ref": "#/components/responses/Site"}}),
            "no security": lambda d: d.pop("security"),
            "column missing": lambda d: props(d, "Site").pop("time_zone"),
            "column added": lambda d: props(d, "Site").update(floor_count={"type": "integer"}),
            "column type": lambda d: props(d, "Lock").update(name={"type": ["integer", "null"]}),
            "not nullable": lambda d: props(d, "Area").update(name={"type": "string"}),
            "kind missing": lambda d: d["components"]["schemas"].pop("Zone"),
            "list shape": lambda d: d["components"]["responses"]["AreaList"]["content"][
                "application/json"].update(schema={"$ref": "#/components/schemas/Area"}),
            "tag text": lambda d: d["tags"][0].update(description="Accounts"),
            "own member missing": lambda d: props(d, "WebhookEndpoint").pop("secret"),
            "own member type": lambda d: props(d, "Visit").update(
                ended_at={"type": ["string", "null"]}),
            "include missing": lambda d: props(d, "Event").pop("unit"),
            "include value missing": lambda d: first(d, "events", "get")["parameters"][1][
                "schema"]["items"]["enum"].remove("unit"),
            "header missing": lambda d: d["components"]["responses"]["AreaList"][
                "headers"].pop("X-Next-Page"),
            "header not sent": lambda d: d["components"]["responses"]["Area"].update(
                headers={"X-Next-Page": {"$ref": "#/components/headers/NextPage"}}),
            "filters missing": lambda d: first(d, "sites", "list")["parameters"].pop(),
            "predicate missing": lambda d: d["components"]["parameters"]["Filters"][
                "schema"].update(propertyNames={"pattern": "^[a-z][a-z0-9_]*_(eq|cont)$"}),
            "open body": lambda d: first(d, "tenants", "create")["requestBody"]["content"][
                "application/json"]["schema"].pop("additionalProperties"),
        }
        base = load_description()
        check_description.check(model.load(base), base)  # the committed one passes
        for name, change in cases.items():
            with self.subTest(name):
                doc = copy.deepcopy(base)
                change(doc)
                with self.assertRaises(model.DescriptionError):
                    check_description.check(model.load(doc), doc)


class PortalAnswers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.doc = load_description()
        cls.portal = subprocess.Popen([PORTAL, "--port", "0", "--quiet"],
                                      stdout=subprocess.PIPE, text=True)
        exports = dict(re.findall(r"export (\w+)='([^']*)'",
                                  cls.portal.stdout.readline() + cls.portal.stdout.readline()))
        cls.url, cls.key = exports["TOLVANE_API_URL"], exports["TOLVANE_API_KEY"]
        cls.answers = closed(cls.doc)
        cls.resolver = jsonschema.RefResolver("", cls.answers)
        cls.formats = jsonschema.FormatChecker()
        # The portal's times: RFC 3339, as the description's date-time format asks.
        cls.formats.checks("date-time")(lambda s: not isinstance(s, str) or re.fullmatch(
            r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d)", s) is not None)

    @classmethod
    def tearDownClass(cls):
        cls.portal.terminate()
        status = cls.portal.wait(10)
        if status != 0:  # a sanitizer build reports its findings with the exit status
            raise AssertionError(f"tolvane-portal exited with status {status}")

    def request(self, method, path, body=None, key=True):
        req = urllib.request.Request(self.url + path, method=method,
                                     data=None if body is None else json.dumps(body).encode())
        if key:
            req.add_header("Authorization", "Bearer " + self.key)
        if body is not None:
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                self.headers = r.headers
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            self.headers = e.headers
            return e.code, e.read()

    def response_of(self, path, method, status):
        """The answer an operation describes for this status ("4XX" for the errors)."""
        responses = self.answers["paths"][path][method.lower()]["responses"]
        self.assertIn(status, responses, f"{method} {path}")
        ref = responses[status]["$ref"]
        return self.answers["components"]["responses"][ref.rsplit("/", 1)[1]]

    def check_answer(self, method, template, path, body=None, status=None):
        got, raw = self.request(method, path, body)
        if status is not None:
            self.assertEqual(got, status, f"{method} {path}: {raw[:200]}")
        key = "4XX" if 400 <= got < 500 else str(got)
        response = self.response_of(template, method, key)
        sent = {h for h in self.headers if h.lower().startswith("x-")}
        self.assertLessEqual(sent, set(response.get("headers", {})), f"{method} {path}")
        schema = response.get("content", {}).get("application/json", {}).get("schema")
        if schema is None:
            self.assertEqual(raw, b"", f"{method} {path}")
            return None
        answer = json.loads(raw)
        validator = jsonschema.Draft202012Validator(schema, resolver=self.resolver,
                                                    format_checker=self.formats)
        errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}"
                  for e in validator.iter_errors(answer)]
        self.assertEqual(errors, [], f"{method} {path} answered {got}")
        return answer

    def first_id(self, group):
        """The id of a record of the kind, from its list in site-1 or its global list; a kind
        without a list (events) has its first record under the portal's id form."""
        kind = group.replace("-", "_")
        lists = [p for p in ("/rest/v1/sites/{site_id}/" + kind, "/rest/v1/" + kind)
                 if "get" in self.doc["paths"].get(p, {})]
        if not lists:
            return group[:-1] + "-1"
        status, raw = self.request("GET", lists[0].replace("{site_id}", "site-1") + "?per_page=1")
        self.assertEqual(status, 200, raw)
        rows = json.loads(raw)
        self.assertTrue(rows, f"the demo estate has no {group}")
        return rows[0]["id"]

    def test_description_is_served_without_a_key(self):
        status, raw = self.request("GET", "/openapi.yaml", key=False)
        self.assertEqual(status, 200)
        with open(os.path.join(ROOT, "api/portal.openapi.yaml"), "rb") as f:
            self.assertEqual(raw, f.read())
        status, _ = self.request("GET", "/rest/v1/sites", key=False)
        self.assertEqual(status, 401)

    def test_every_read_answers_its_schema(self):
        """Each GET of the description, with the demo estate's ids, and each kind's records."""
        seen = set()
        for template, method, op in operations(self.doc):
            if method != "GET":
                continue
            path = template.replace("{site_id}", "site-1")
            if "{id}" in path:
                path = path.replace("{id}", self.first_id(op["x-group"]))
            query = {"aggregate": "?group_by=created_at:month"}.get(op["x-command"], "")
            include = [p for p in op.get("parameters", []) if p.get("name") == "include"]
            if include:  # every record it can embed
                query = "?include=" + ",".join(include[0]["schema"]["items"]["enum"])
            with self.subTest(f"{method} {template}"):
                answer = self.check_answer(method, template, path + query, status=200)
                if op["x-command"] in ("list", "get") and answer:
                    seen.add(op["x-group"])
        kinds = {s["x-kind"] for s in self.doc["components"]["schemas"].values() if "x-kind" in s}
        self.assertEqual(seen, kinds, "a real record of every kind was checked")

    def test_changes_and_errors_answer_their_schemas(self):
        tenant = self.check_answer("POST", "/rest/v1/tenants", "/rest/v1/tenants",
                                   {"name": "Schema Test Ltd", "tenant_type": "company"}, 201)
        tenant_path = "/rest/v1/tenants/" + tenant["id"]
        self.check_answer("PUT", "/rest/v1/tenants/{id}", tenant_path, {"name": "Renamed"}, 200)
        endpoint = self.first_id("webhook-endpoints")
        for action, body in (("rotate_secret", None), ("enable", None),
                             ("recover", {"since": "2000-01-01T00:00:00Z"})):
            template = "/rest/v1/webhook_endpoints/{id}/" + action
            self.check_answer("POST", template, template.replace("{id}", endpoint), body, 200)
        membership = self.first_id("tenant-memberships")
        template = "/rest/v1/tenant_memberships/{id}/regenerate_pin_code"
        self.check_answer("PUT", template, template.replace("{id}", membership), None, 200)
        errors = [
            ("GET", "/rest/v1/sites/{id}", "/rest/v1/sites/site-999", None, 404),
            ("GET", "/rest/v1/sites", "/rest/v1/sites?q[s]=nothing%20asc", None, 422),
            ("POST", "/rest/v1/tenants", "/rest/v1/tenants", {"tenant_type": "company"}, 422),
        ]
        for method, template, path, body, status in errors:
            with self.subTest(path):
                self.check_answer(method, template, path, body, status)
        self.check_answer("DELETE", "/rest/v1/tenants/{id}", tenant_path, None, 204)


if __name__ == "__main__":
    ROOT, PORTAL = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(ROOT, "tools/gen"))
    unittest.main(argv=sys.argv[:1], verbosity=2)
