"""Reads the API description into operations and checks the rules every resource follows.

A broken description fails here with a message naming the operation, so a transcription slip
(a filter missing from the aggregate record, a forgotten x-sortable) never reaches the code.
"""

import re
from dataclasses import dataclass, field
from typing import Optional

import naming

COMMANDS = ("aggregate", "list", "create", "get", "update", "delete", "action")
METHODS = ("get", "post", "put", "delete")
LIST_PREFIX = ["page", "per_page", "offset"]
AGGREGATE_PREFIX = ["group_by", "aggregate", "range_from", "range_to"]
SITE_PREFIX = "/rest/v1/sites/{site_id}/"


class DescriptionError(Exception):
    pass


@dataclass
class Member:
    key: str  # wire key: q[id_eq], page, name
    name: str  # record member: QIdEq, Page, Name
    kind: str  # text, enum, int32, bool, time, texts, float, jsonmap
    required: bool = False
    help: Optional[str] = None  # the flag's help text
    help_from: Optional[str] = None  # the shared parameter whose help text this is
    nullable: bool = False  # a body member that may be null (type [<type>, "null"])
    explode: bool = True
    enum_type: Optional[str] = None  # the member's own text kind when kind == "enum"


@dataclass
class Operation:
    method: str  # GET, POST, PUT, DELETE
    path: str
    name: str
    group: str
    site_scoped: bool
    command: str
    action: Optional[str]  # snake_case name of a named action
    path_params: list  # wire names in path order
    query: Optional[list] = None  # members of the parameter record
    body: Optional[list] = None  # members of the body record
    sortable: list = field(default_factory=list)
    passthrough: Optional[str] = None  # the shared x-passthrough parameter it takes

    @property
    def params_record(self):
        return self.name + "Params"

    @property
    def has_id(self):
        return "id" in self.path_params


@dataclass
class Record:
    name: str
    members: list


@dataclass
class Api:
    operations: list  # in document order
    schemas: list  # standalone records from components/schemas
    shapes: dict  # group -> the record shape of that kind (a schema with x-kind)


def _fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def value_kind(schema, where):
    t = schema.get("type")
    fmt = schema.get("format")
    if t == "string":
        if fmt == "date-time":
            # The server's format for a text the command line sends as typed.
            return "text" if schema.get("x-sent-as-typed") is True else "time"
        if fmt is not None:
            _fail(where, f"unknown string format {fmt!r}")
        return "enum" if schema.get("x-enum-text") else "text"
    if t == "integer" and fmt == "int32":
        return "int32"
    if t == "boolean":
        return "bool"
    if t == "number" and fmt == "float":
        return "float"
    if t == "array" and schema.get("items", {}).get("type") == "string":
        return "texts"
    if t == "object" and schema.get("additionalProperties") is True:
        return "jsonmap"
    _fail(where, f"unsupported schema {schema!r}")


class Reader:
    def __init__(self, doc):
        self.doc = doc
        self.components = doc.get("components", {})

    def parameter(self, p, where):
        """The parameter and, for a shared one, its name under components/parameters."""
        if "$ref" in p:
            ref = p["$ref"]
            prefix = "#/components/parameters/"
            if not ref.startswith(prefix) or ref[len(prefix):] not in self.components.get(
                    "parameters", {}):
                _fail(where, f"unknown parameter reference {ref}")
            name = ref[len(prefix):]
            return self.components["parameters"][name], name
        return p, None

    def query_member(self, p, shared, op_name, sortable, where):
        key = p["name"]
        kind = value_kind(p.get("schema", {}), f"{where} {key}")
        if kind in ("float", "jsonmap"):
            _fail(where, f"{key}: kind {kind} occurs only in bodies")
        m = Member(key=key, name=naming.member_name(key), kind=kind)
        style = p.get("style", "form")
        if style != "form":
            _fail(where, f"{key}: only form style is supported")
        m.explode = p.get("explode", True)
        if kind == "texts" and m.explode:
            _fail(where, f"{key}: a list of text goes out as one key (explode: false)")
        if kind == "enum":
            m.enum_type = op_name + "Params" + m.name
        if "x-help" in p:
            m.help = p["x-help"]
            m.help_from = shared
            if "{sortable}" in m.help:
                m.help_from = None
                if not sortable:
                    _fail(where, f"{key} needs the operation's x-sortable")
                m.help = m.help.replace("{sortable}", ", ".join(sortable))
        elif naming.split_filter(key):
            m.help = naming.filter_help(key)
        else:
            _fail(where, f"{key}: neither a q[<field>_<predicate>] filter nor an x-help text")
        return m

    def body_members(self, schema, record_name, where):
        if schema.get("type") != "object" or "properties" not in schema:
            _fail(where, "a body is an object schema with properties")
        required = schema.get("required", [])
        unknown = set(required) - set(schema["properties"])
        if unknown:
            _fail(where, f"required names no property: {sorted(unknown)}")
        members = []
        for key, prop in schema["properties"].items():
            types = prop.get("type")
            nullable = isinstance(types, list) and len(types) == 2 and "null" in types
            if nullable:
                prop = dict(prop, type=next(t for t in types if t != "null"))
            kind = value_kind(prop, f"{where} {key}")
            m = Member(key=key, name=naming.member_name(key), kind=kind,
                       required=key in required, help=naming.body_help(key), nullable=nullable)
            if m.required and kind not in ("text", "int32", "time"):
                _fail(where, f"{key}: a required member is text, int32 or time")
            if nullable and kind != "jsonmap":
                _fail(where, f"{key}: only a map member may be null, as the command line "
                             "sends it")
            if kind == "enum":
                m.enum_type = record_name + m.name
            members.append(m)
        return members

    def operation(self, path, method, op_doc):
        where = f"{method.upper()} {path}"
        name = naming.operation_name(method, path)
        command = op_doc.get("x-command")
        group = op_doc.get("x-group")
        if command not in COMMANDS:
            _fail(where, f"x-command must be one of {', '.join(COMMANDS)}")
        if not group or not re.fullmatch(r"[a-z]+(-[a-z]+)*", group):
            _fail(where, "x-group must name the group in kebab case")
        site_scoped = path.startswith(SITE_PREFIX)
        sortable = op_doc.get("x-sortable", [])
        op = Operation(method=method.upper(), path=path, name=name, group=group,
                       site_scoped=site_scoped, command=command, action=None, path_params=[],
                       sortable=sortable)

        query = []
        for raw in op_doc.get("parameters", []):
            p, shared = self.parameter(raw, where)
            if p.get("x-passthrough") is True:
                op.passthrough = shared  # --filter's road: no member of the record
                continue
            if p.get("in") == "path":
                op.path_params.append(p["name"])
            elif p.get("in") == "query":
                query.append(self.query_member(p, shared, name, sortable, where))
            else:
                _fail(where, f"parameter {p.get('name')} is neither in path nor in query")
        if query:
            op.query = query

        body = op_doc.get("requestBody")
        if body is not None:
            content = body.get("content", {})
            if list(content) != ["application/json"]:
                _fail(where, "a body is application/json only")
            op.body = self.body_members(content["application/json"].get("schema", {}), name,
                                        where)
        if op.query is not None and op.body is not None:
            _fail(where, "an operation has query parameters or a body, not both")

        self.check_path(op, op_doc, where)
        self.check_shape(op, op_doc, where)
        return op

    def check_path(self, op, op_doc, where):
        in_path = re.findall(r"\{([a-z_]+)\}", op.path)
        if in_path != op.path_params:
            _fail(where, f"path parameters {in_path} do not match the parameters {op.path_params}")
        if [p for p in in_path if p not in ("site_id", "id")]:
            _fail(where, "only {site_id} and {id} occur in paths")
        if op.site_scoped != ("site_id" in in_path):
            _fail(where, "{site_id} belongs only at the start of site-scoped paths")
        base = SITE_PREFIX if op.site_scoped else "/rest/v1/"
        kind = op.group.replace("-", "_")
        rest = op.path[len(base):] if op.path.startswith(base) else None
        expected = {
            "list": kind, "create": kind, "aggregate": kind + "/aggregate",
            "get": kind + "/{id}", "update": kind + "/{id}", "delete": kind + "/{id}",
        }
        if op.command == "action":
            m = re.fullmatch(re.escape(kind) + r"/\{id\}/([a-z0-9_]+)", rest or "")
            if not m:
                _fail(where, f"an action path is {base}{kind}/{{id}}/<action>")
            op.action = m.group(1)
        elif rest != expected[op.command]:
            _fail(where, f"a {op.command} of {op.group} has the path {base}{expected[op.command]}")
        methods = {"list": "GET", "aggregate": "GET", "get": "GET", "create": "POST",
                   "update": "PUT", "delete": "DELETE"}
        if op.command in methods and op.method != methods[op.command]:
            _fail(where, f"a {op.command} is a {methods[op.command]}")
        if op.command in ("create", "update") and op.body is None:
            _fail(where, f"a {op.command} has a body")

    def check_shape(self, op, op_doc, where):
        keys = [m.key for m in op.query or []]
        if op.command in ("list", "aggregate"):
            prefix = LIST_PREFIX if op.command == "list" else AGGREGATE_PREFIX
            if keys[:len(prefix)] != prefix:
                _fail(where, f"a {op.command} record starts with {', '.join(prefix)}")
            if op_doc.get("x-filters") == "none":
                if op.command != "list" or keys != prefix:
                    _fail(where, "x-filters: none marks a list record of paging members only")
            elif "q[s]" not in keys:
                _fail(where, f"a {op.command} record ends with q[s] (or says x-filters: none)")
        if ("q[s]" in keys) != bool(op.sortable):
            _fail(where, "x-sortable belongs to exactly the operations with q[s]")
        if op.command in ("list", "aggregate") and op_doc.get("x-filters") != "none":
            after = keys[keys.index("q[s]") + 1:]
            if [k for k in after if naming.is_filter_key(k)]:
                _fail(where, "filters stand before q[s]")


def filters_of(op):
    """The members between the common prefix and the end: filters, q[s] and what follows."""
    prefix = LIST_PREFIX if op.command == "list" else AGGREGATE_PREFIX
    return [(m.key, m.kind, m.help) for m in op.query[len(prefix):]]


def check_invariants(ops):
    """List and aggregate records of one kind, global and site-scoped, carry the same filters."""
    by_kind = {}
    for op in ops:
        if op.command in ("list", "aggregate"):
            by_kind.setdefault(op.group, []).append(op)
    for group, group_ops in by_kind.items():
        first = group_ops[0]
        for other in group_ops[1:]:
            if filters_of(other) != filters_of(first):
                raise DescriptionError(
                    f"{other.method} {other.path}: its filters differ from those of "
                    f"{first.method} {first.path}")
            if other.sortable != first.sortable:
                raise DescriptionError(f"{other.method} {other.path}: x-sortable differs from "
                                       f"{first.method} {first.path}")


def load(doc):
    reader = Reader(doc)
    ops = []
    seen = set()
    for path, item in doc.get("paths", {}).items():
        for method, op_doc in item.items():
            if method not in METHODS:
                _fail(path, f"unknown method {method}")
            op = reader.operation(path, method, op_doc)
            if op.name in seen:
                _fail(path, f"operation {op.name} twice")
            seen.add(op.name)
            ops.append(op)
    check_invariants(ops)
    schemas = []
    shapes = {}
    for name, schema in doc.get("components", {}).get("schemas", {}).items():
        # Answer shapes document what the portal sends; the client renders answers unmodelled.
        if "x-kind" in schema:
            if name != naming.record_schema(schema["x-kind"]):
                _fail(f"schema {name}", f"the record shape of {schema['x-kind']} is named "
                      f"{naming.record_schema(schema['x-kind'])}")
            shapes[schema["x-kind"]] = (name, schema)
        elif not schema.get("x-answer"):
            schemas.append(Record(name, reader.body_members(schema, name, f"schema {name}")))
    return Api(operations=ops, schemas=schemas, shapes=shapes)
