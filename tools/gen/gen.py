"""Generates the API client, the resource command tree and the local portal's schema from the
API description.

    gen.py <description.yaml> <output root>

Writes the generated files below <output root> at their repository paths and prints them.
The output depends on the description alone, so two runs give identical bytes.
"""

import os
import sys

import yaml

import check_description
import emit_client
import emit_commands
import emit_completion
import emit_portal
import model

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

OUTPUTS = {
    "src/api/client.gen.h": lambda api, doc: emit_client.header(api),
    "src/api/client.gen.cpp": lambda api, doc: emit_client.source(api),
    "src/shell/commands/commands.gen.cpp": lambda api, doc: emit_commands.source(
        api, doc["components"]["parameters"]),
    emit_completion.HEADER: emit_completion.source,
    "src/portal/schema.gen.cpp": lambda api, doc: emit_portal.source(api),
}


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        doc = yaml.safe_load(f)
    try:
        api = model.load(doc)
        check_description.check(api, doc)
        emit_portal.check_predicates(os.path.join(REPOSITORY, "src/portal/predicates.h"))
    except model.DescriptionError as e:
        sys.stderr.write(f"{argv[1]}: {e}\n")
        return 1
    for rel, emit in OUTPUTS.items():
        path = os.path.join(argv[2], rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(emit(api, doc))
        print(rel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
