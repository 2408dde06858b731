"""Names and help texts derived from the API description by the project's naming rules."""

from collections import namedtuple

# The filter predicates of q[<field>_<predicate>]: the words of their help texts, the column
# kinds they take and how they match. The portal has the same table in
# src/portal/predicates.h; emit_portal.check_predicates fails when the two disagree.
Predicate = namedtuple("Predicate", "words kinds match")
PREDICATES = {
    "eq": Predicate("equals", {"text", "int", "real", "bool", "time"}, "any_of"),
    "cont": Predicate("contains", {"text"}, "contains"),
    "search": Predicate("matches, through the search index", {"text"}, "search"),
    "gteq": Predicate("on or after", {"int", "real", "time"}, "at_least"),
    "lteq": Predicate("on or before", {"int", "real", "time"}, "at_most"),
}


def pascal(snake):
    """rotate_secret -> RotateSecret, v1 -> V1, site_id -> SiteId."""
    return "".join(w[:1].upper() + w[1:] for w in snake.split("_") if w)


def is_filter_key(key):
    return key.startswith("q[") and key.endswith("]")


def member_name(key):
    """q[site_id_eq] -> QSiteIdEq, q[s] -> QS, per_page -> PerPage."""
    if is_filter_key(key):
        return "Q" + pascal(key[2:-1])
    return pascal(key)


def operation_name(method, path):
    """GET /rest/v1/sites/{site_id}/areas/{id} -> GetRestV1SitesSiteIdAreasId."""
    segments = [s.strip("{}") for s in path.split("/") if s]
    return method.capitalize() + "".join(pascal(s) for s in segments)


def flag_name(key):
    """q[mac_address_ble_eq] -> mac-address-ble-eq, per_page -> per-page, tenant_id -> tenant-id."""
    if is_filter_key(key):
        key = key[2:-1]
    return key.replace("_", "-")


def split_filter(key):
    """q[name_or_email_search] -> ("name_or_email", "search"); None when not a predicate key."""
    if not is_filter_key(key):
        return None
    field, _, predicate = key[2:-1].rpartition("_")
    if not field or predicate not in PREDICATES:
        return None
    return field, predicate


def label(field):
    """site_id -> "Site ID", mac_address_ble -> "Mac address ble"."""
    words = ["ID" if w == "id" else w for w in field.split("_")]
    words[0] = words[0][:1].upper() + words[0][1:]
    return " ".join(words)


def filter_help(key):
    field, predicate = split_filter(key)
    return label(field) + " " + PREDICATES[predicate].words


def body_help(key):
    return key.replace("_", " ")


def plural_words(group, site_scoped):
    """Leaves of a top-level group read "ble connectors"; under `sites` the dashes stay."""
    return group if site_scoped else group.replace("-", " ")


def singular_words(group, site_scoped):
    words = plural_words(group, site_scoped)
    if not words.endswith("s"):
        raise ValueError(f"group {group!r} is not a regular plural")
    return words[:-1]


def action_short(action):
    """rotate_secret -> "Rotate secret"."""
    words = action.replace("_", " ")
    return words[:1].upper() + words[1:]


def command_short(command, group, site_scoped, action):
    """A leaf's Short text: "List areas", "Get a ble connector", "Rotate secret"."""
    if command == "action":
        return action_short(action)
    if command in ("aggregate", "list"):
        return f"{command.capitalize()} {plural_words(group, site_scoped)}"
    return f"{command.capitalize()} a {singular_words(group, site_scoped)}"


def group_short(group):
    """A group's Short text: "Manage ble connectors"."""
    return "Manage " + group.replace("-", " ")


def record_schema(group):
    """The name of a kind's record shape: ble-connectors -> BleConnector."""
    return pascal(singular_words(group, True).replace("-", "_"))
