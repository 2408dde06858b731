"""Checks the parts of the description that tools outside this repository read and the
generated code does not: operation names, summaries, tags, the key scheme, the answers and
their headers, closed request bodies, and the record shapes, which must match what the local
portal returns for each kind: its columns, the members it keeps of its own
(src/portal/answers.h) and the records `include` embeds.

A slip fails generation with a message naming the operation or schema, so the description
that API tools see cannot drift from the client, the command tree or the portal."""

import os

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


ANSWERS_HEADER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "src/portal/answers.h")
HEADER_PREFIX = "#/components/headers/"
FILTERS = "#/components/parameters/Filters"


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
    if op.command in ("list", "aggregate"):
        check_filters(op, components)
    body = op_doc.get("requestBody", {}).get("content", {}).get("application/json", {})
    if body and body.get("schema", {}).get("additionalProperties") is not False:
        _fail(where, "the portal refuses unknown body members: additionalProperties: false")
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


def check_filters(op, components):
    """A list or an aggregate takes $ref Filters: every predicate the portal has."""
    where = f"{op.method} {op.path}"
    # The model names the x-passthrough parameter by its $ref under components/parameters.
    if op.passthrough != "Filters":
        _fail(where, f"a parameter is {FILTERS}, the filters beside the flags")
    pattern = f"^[a-z][a-z0-9_]*_({'|'.join(naming.PREDICATES)})$"
    names = components["parameters"]["Filters"].get("schema", {}).get("propertyNames", {})
    if names != {"pattern": pattern}:
        _fail("components/parameters/Filters", f"propertyNames is {{pattern: {pattern!r}}}")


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


def included(fields, tables, embeds):
    """The records `include` can embed: one per `<thing>_id` field naming a kind's record."""
    if embeds is None:
        return {}
    out = {}
    for field in fields:
        if field.endswith("_id") and field[:-3] + "s" in tables:
            group = tables[field[:-3] + "s"]
            out[field[:-3]] = {"anyOf": [
                {"$ref": f"#/components/schemas/{naming.record_schema(group)}"},
                {"type": "null"}]}
    return out


def check_shape(kind, name, schema, own, tables, embeds):
    where = f"schema {name}"
    if schema.get("type") != "object" or schema.get("required") != list(BASE):
        _fail(where, f"a record shape is an object that requires {', '.join(BASE)}")
    props = schema.get("properties", {})
    fields = {c: k for c, k in kind.columns.items() if c not in BASE}
    for member, column_kind in own:
        if member in fields or member in BASE:
            _fail(where, f"{member} is both a column and a member the portal keeps of its own")
        fields[member] = column_kind
    embedded = included(list(fields), tables, embeds)
    if embeds is not None and sorted(embeds) != sorted(embedded):
        _fail(f"the include parameter of {kind.group}",
              f"its items' enum is what include embeds: {', '.join(embedded)}")
    want = list(BASE) + list(fields) + list(embedded)
    if list(props) != want:
        _fail(where, f"the fields are {', '.join(BASE)}, then the portal's columns of "
                     f"{kind.group} and the members it keeps of its own in order, then what "
                     f"include embeds: {', '.join(want[len(BASE):])}")
    for field, want_schema in BASE.items():
        if props[field] != want_schema:
            _fail(where, f"{field} is {want_schema}")
    for field, column_kind in fields.items():
        allowed = COLUMN_SCHEMAS[column_kind]
        if props[field] not in allowed:
            _fail(where, f"{field} is a {column_kind} field of the portal: "
                         f"{' or '.join(map(str, allowed))}")
    for field, want_schema in embedded.items():
        if props[field] != want_schema:
            _fail(where, f"{field}, which include embeds, is {want_schema}")


def check_headers(api, doc, headers):
    """Each answer lists exactly the headers the portal sends with it."""
    responses = doc["components"].get("responses", {})
    defined = doc["components"].get("headers", {})
    for op in api.operations:
        answers = doc["paths"][op.path][op.method.lower()]["responses"]
        ref = _ref(next(iter(answers.values())))
        name = (ref or "").rsplit("/", 1)[-1]
        sent = headers.get(op.command, [])
        got = responses.get(name, {}).get("headers", {})
        if list(got) != sent:
            _fail(f"components/responses/{name}",
                  f"the headers are those the portal sends with a {op.command}: "
                  f"{', '.join(sent) or 'none'}")
        for header, value in got.items():
            target = (_ref(value) or "").removeprefix(HEADER_PREFIX)
            if target not in defined or defined[target].get("x-header") != header:
                _fail(f"components/responses/{name}",
                      f"{header} is a $ref to {HEADER_PREFIX}<name> with x-header: {header}")


def check(api, doc, answers_header=ANSWERS_HEADER):
    own, headers = emit_portal.answers(answers_header)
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
    tables = {k.table: k.group for k in kinds.values()}
    unknown = sorted(set(own) - set(tables))
    if unknown:
        _fail(answers_header, f"no kind keeps its records in {', '.join(unknown)}")
    embeds = {}  # group -> the values its get's include takes
    for op in api.operations:
        if op.command == "get" and any(m.key == "include" for m in op.query or []):
            param = next(p for p in doc["paths"][op.path]["get"]["parameters"]
                         if p.get("name") == "include")
            embeds[op.group] = param["schema"]["items"].get("enum", [])
    for group, (name, schema) in api.shapes.items():
        check_shape(kinds[group], name, schema, own.get(kinds[group].table, []), tables,
                    embeds.get(group))
        check_kind_responses(group, responses)
    check_headers(api, doc, headers)
