#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Larger BMC trees for the round-trip rows, made at run time from the bundled
contoso tree (generic layout, every query option served):

  make_tree.py dpus COUNT OUT      COUNT DPU systems, each with its chassis and PCI devices
  make_tree.py systems COUNT OUT   a systems collection of COUNT members whose URIs do not
                                   end with their Id; prints the Id of a member near the end
"""
import json
import pathlib
import shutil
import sys

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "bmc-simulator" / "trees" / "contoso"
SYSTEMS = "/redfish/v1/Systems"
CHASSIS = "/redfish/v1/Chassis"


def read(tree, uri):
    return json.loads((tree / uri.removeprefix("/redfish/v1/") / "index.json").read_text())


def write(tree, uri, resource):
    folder = tree / uri.removeprefix("/redfish/v1/")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "index.json").write_text(json.dumps(resource, indent=1))


def moved(value, old, new):
    """The value with every link at or below old pointing at or below new."""
    if isinstance(value, dict):
        return {key: moved(item, old, new) for key, item in value.items()}
    if isinstance(value, list):
        return [moved(item, old, new) for item in value]
    if isinstance(value, str) and (value == old or value.startswith(old + "/")):
        return new + value[len(old):]
    return value


def set_members(tree, uri, members):
    collection = read(tree, uri)
    collection["Members"] = [{"@odata.id": member} for member in members]
    collection["Members@odata.count"] = len(members)
    write(tree, uri, collection)


def copy_subtree(tree, old, new, rename):
    """Copies the source tree's resources at and below old to new, links and names rewritten."""
    folder = SOURCE / old.removeprefix("/redfish/v1/")
    for index in sorted(folder.rglob("index.json")):
        below = index.parent.relative_to(folder).as_posix()
        uri = old if below == "." else f"{old}/{below}"
        resource = rename(moved(read(SOURCE, uri), old, new))
        write(tree, new + uri[len(old):], resource)


def many_dpus(tree, count):
    for name in ("dpu0", "dpu1"):
        shutil.rmtree(tree / "Systems" / name)
        shutil.rmtree(tree / "Chassis" / name)
    names = [f"dpu{n}" for n in range(count)]
    for n, name in enumerate(names):
        def rename(resource, name=name, n=n):
            resource = moved(moved(resource, f"{SYSTEMS}/dpu0", f"{SYSTEMS}/{name}"), f"{CHASSIS}/dpu0",
                             f"{CHASSIS}/{name}")
            if resource.get("Id") == "dpu0":
                resource["Id"] = name
            if "SerialNumber" in resource:
                resource["SerialNumber"] = f"{resource['SerialNumber']}-{n}"
            return resource
        copy_subtree(tree, f"{SYSTEMS}/dpu0", f"{SYSTEMS}/{name}", rename)
        copy_subtree(tree, f"{CHASSIS}/dpu0", f"{CHASSIS}/{name}", rename)
    set_members(tree, SYSTEMS, [f"{SYSTEMS}/1"] + [f"{SYSTEMS}/{name}" for name in names])
    set_members(tree, CHASSIS, [f"{CHASSIS}/1"] + [f"{CHASSIS}/{name}" for name in names])
    manager = read(tree, "/redfish/v1/Managers/BMC")
    manager["Links"]["ManagerForServers"] = [{"@odata.id": f"{SYSTEMS}/{n}"} for n in ["1"] + names]
    write(tree, "/redfish/v1/Managers/BMC", manager)


def many_systems(tree, count):
    template = read(tree, f"{SYSTEMS}/1")
    template.pop("SecureBoot", None)
    members = [member["@odata.id"] for member in read(tree, SYSTEMS)["Members"]]
    generated = []
    while len(members) < count:
        number = len(generated)
        uri = f"{SYSTEMS}/n{number:04d}"
        system = moved(template, f"{SYSTEMS}/1", uri)
        system["Id"] = f"Node-{number:04d}"
        system["Name"] = f"Node {number}"
        system["SerialNumber"] = f"CNTNODE{number:04d}"
        write(tree, uri, system)
        generated.append(system["Id"])
        members.append(uri)
    set_members(tree, SYSTEMS, members)
    print(generated[-min(10, len(generated))])


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("dpus", "systems"):
        sys.exit(__doc__)
    kind, count, out = sys.argv[1], int(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.copytree(SOURCE, out)
    (many_dpus if kind == "dpus" else many_systems)(out, count)


if __name__ == "__main__":
    main()
