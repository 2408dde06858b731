"""Checks the parts of the description that tools outside this repository read and the
generated code does not: operation names, summaries, tags, the key scheme, the answers, and
the record shapes, which must match the columns the local portal keeps for each kind.

A slip fails generation with a message naming the operation or schema, so the description
that API tools see cannot drift from the client, the command tree or the portal."""

import emit_portal
import naming
from model import DescriptionError

SUCCESS = {"list": ("200", "{}List"), "aggregate": ("200", "Aggregate"), "get": ("200", "{}"),
           "create": ("201", "{}"), "update": ("200", "{}"), "delete": ("204", "Deleted")}
ERROR_RESPONSE = "#/components/responses/Error"
ERROR_SCHEMA = "#/components/schemas/CommonAPIEntitiesAPIError"
BASE = {"id": {"type": "string"},
        "created_at": {"type": "string", "format": "date-time"},
        "updated_at": {"type": "string", "format": "date-time"}}
# A portal column as its record shape describes it; a field a record lacks is null.
COLUMN_SCHEMAS = {"text": [{"type": ["string", "null"]}],
                  "int": [{"type": ["integer", "null"], "format": "int32"}],
                  "real": [{"type": ["number", "null"]}],
                  "bool": [{"type": ["boolean", "null"]}],
                  "time": [{"type": ["string", "null"], "format": "date-time"}],
                  "json": [{"type": ["array", "null"], "items": {"type": "string"}},
                           {"type": ["object", "null"]}]}


def _fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def _ref(obj):
    return obj.get("$ref") if isinstance(obj, dict) else None


def check_top(doc):
    scheme = doc.get("components", {}).get("securitySchemes", {}).get("bearerAuth", {})
    if scheme.get("type") != "http" or scheme.get("scheme") != "bearer":
        _fail("components/securitySchemes", "bearerAuth is an http bearer scheme")
    if doc.get("security") != [{"bearerAuth": []}]:
        _fail("security", "every operation needs the bearer key: [{bearerAuth: []}]")
    if not doc.get("servers"):
        _fail("servers", "name the local portal's address")
    if _ref(doc["components"].get("responses", {}).get("Error", {}).get("content", {})
            .get("application/json", {}).get("schema")) != ERROR_SCHEMA:
        _fail("components/responses/Error", f"its schema is {ERROR_SCHEMA}")


def check_operation(op, op_doc, components):
    where = f"{op.method} {op.path}"
    if op_doc.get("operationId") != op.name:
        _fail(where, f"operationId is {op.name}")
    short = naming.command_short(op.command, op.group, op.site_scoped, op.action)
    if op_doc.get("summary") != short:
        _fail(where, f"summary is the command's Short text {short!r}")
    if op_doc.get("tags") != [op.group]:
        _fail(where, f"tags is [{op.group}]")
    if "security" in op_doc:
        _fail(where, "the document's security applies; an operation does not set its own")
    responses = components.get("responses", {})
    answers = op_doc.get("responses", {})
    if list(answers) != [next(iter(answers), None), "4XX"] or _ref(
            answers["4XX"]) != ERROR_RESPONSE:
        _fail(where, f"responses are the success answer, then \"4XX\": {ERROR_RESPONSE}")
    status, success = next(iter(answers.items()))
    kind = naming.record_schema(op.group)
    prefix = "#/components/responses/"
    ref = _ref(success) or ""
    if op.command == "action":
        if status != "200" or ref != prefix + kind and not _answer_of_its_own(ref, components):
            _fail(where, f"an action answers \"200\": {prefix}{kind} or an answer of its own")
        return
    want_status, want = SUCCESS[op.command]
    if status != want_status or ref != prefix + want.format(kind):
        _fail(where, f"a {op.command} answers \"{want_status}\": {prefix}{want.format(kind)}")


def _answer_of_its_own(ref, components):
    """#/components/responses/X, whose schema is the x-answer schema of the same name."""
    name = ref.rsplit("/", 1)[-1]
    response = components.get("responses", {}).get(name, {})
    schema = response.get("content", {}).get("application/json", {}).get("schema")
    return (_ref(schema) == f"#/components/schemas/{name}" and
            components.get("schemas", {}).get(name, {}).get("x-answer") is True)


def check_kind_responses(group, responses):
    """<Kind> answers the record shape, <Kind>List an array of it (each where it exists)."""
    kind = naming.record_schema(group)
    schema_ref = f"#/components/schemas/{kind}"
    for name, want in ((kind, {"$ref": schema_ref}),
                       (kind + "List", {"type": "array", "items": {"$ref": schema_ref}})):
        if name in responses and responses[name].get("content", {}).get(
                "application/json", {}).get("schema") != want:
            _fail(f"components/responses/{name}", f"its schema is {want}")


def check_shape(kind, name, schema):
    where = f"schema {name}"
    if schema.get("type") != "object" or schema.get("required") != list(BASE):
        _fail(where, f"a record shape is an object that requires {', '.join(BASE)}")
    props = schema.get("properties", {})
    columns = [c for c in kind.columns if c not in BASE]
    if list(props) != list(BASE) + columns:
        _fail(where, f"the fields are {', '.join(BASE)}, then the portal's columns of "
                     f"{kind.group} in order: {', '.join(columns)}")
    for field, want in BASE.items():
        if props[field] != want:
            _fail(where, f"{field} is {want}")
    for field in columns:
        allowed = COLUMN_SCHEMAS[kind.columns[field]]
        if props[field] not in allowed:
            _fail(where, f"{field} is a {kind.columns[field]} column of the portal: "
                         f"{' or '.join(map(str, allowed))}")


def check(api, doc):
    check_top(doc)
    responses = doc["components"].get("responses", {})
    for op in api.operations:
        check_operation(op, doc["paths"][op.path][op.method.lower()], doc["components"])
    groups = sorted({op.group for op in api.operations})
    tags = [{"name": g, "description": naming.group_short(g)} for g in groups]
    if doc.get("tags") != tags:
        _fail("tags", "one per group in name order, described by the group's Short text")
    kinds = {k.group: k for k in emit_portal.build(api)}
    if sorted(api.shapes) != sorted(kinds):
        _fail("components/schemas", f"one record shape (x-kind) for each of {', '.join(kinds)}")
    for group, (name, schema) in api.shapes.items():
        check_shape(kinds[group], name, schema)
        check_kind_responses(group, responses)
