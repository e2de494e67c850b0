#!/usr/bin/env python3
"""The companion's Terraform output, read back by HashiCorp's own HCL parser
and compared with the plan: the subnets a provider accepts, their names, and
names that try to break out of their strings.

usage: terraform_out.py MASKCRAFT_REPORT NODE_MODULES_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

REPORT, MODULES = sys.argv[1], sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
if not os.path.isfile(os.path.join(MODULES, "@cdktf", "hcl2json", "package.json")):
    print(f"skipped: no @cdktf/hcl2json under {MODULES}; scripts/test installs it")
    sys.exit(77)

# GCP's rule for names, which every resource name here follows.
NAME = re.compile(r"^[a-z]([-a-z0-9]*[a-z0-9])?$")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def report(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True)


def planned(*args):
    run = report(*args)
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(args)}: status {run.returncode}: {run.stderr}")
    return run.stdout


def read_hcl(text):
    run = subprocess.run(["node", os.path.join(HERE, "hcl_to_json.js"), MODULES], input=text,
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"the HCL parser refused the output: {run.stderr}\n{text}")
    return json.loads(run.stdout)


def literal(text):
    # The parser leaves Terraform's template escapes as Terraform's JSON keeps them.
    return text.replace("$${", "${").replace("%%{", "%{")


# Per provider: the resource type, its block and name as written, and the
# prefix and usable hosts each request size gets.
PROVIDERS = {
    "aws": ("aws_subnet", lambda r: r["cidr_block"], lambda r: r["tags"]["Name"],
            {500: (23, 507), 250: (24, 251), 60: (25, 123)}),
    "azure": ("azurerm_subnet", lambda r: r["address_prefixes"][0], lambda r: r["name"],
              {500: (23, 507), 250: (24, 251), 60: (25, 123)}),
    "gcp": ("google_compute_subnetwork", lambda r: r["ip_cidr_range"], lambda r: r["name"],
            {500: (23, 508), 250: (24, 252), 60: (26, 60)}),
    "oci": ("oci_core_subnet", lambda r: r["cidr_block"], lambda r: r["display_name"],
            {500: (23, 509), 250: (24, 253), 60: (26, 61)}),
}
VARIABLES = {"aws": {"vpc_id"}, "azure": {"resource_group_name", "virtual_network_name"},
             "gcp": {"network", "region"}, "oci": {"compartment_id", "vcn_id"}}

# A VPC of three tiers in three zones.
TIERS = [(f"{tier}-{zone}", hosts) for zone in "abc" for tier, hosts in (("web", 500), ("app", 250), ("db", 60))]
requests = [f"{name}={hosts}" for name, hosts in TIERS]
for provider, (kind, block_of, name_of, sizes) in PROVIDERS.items():
    plan = json.loads(planned("vlsm", "10.0.0.0/16", *requests, "--provider", provider, "--json"))
    check(plan.get("provider") == provider, f"{provider}: JSON names the provider")
    wanted = {}
    for subnet in plan["subnets"]:
        hosts = dict(TIERS)[subnet["name"]]
        prefix, usable = sizes[hosts]
        check(subnet["prefix_length"] == prefix, f"{provider} {subnet['name']}: /{subnet['prefix_length']}, expected /{prefix}")
        check(subnet["usable_hosts"] == usable, f"{provider} {subnet['name']}: {subnet['usable_hosts']} usable, expected {usable}")
        wanted[f"{subnet['network']}/{subnet['prefix_length']}"] = subnet["name"]
    check(len(wanted) == 9, f"{provider}: nine subnets")
    tf = planned("vlsm", "10.0.0.0/16", *requests, "--provider", provider, "--terraform")
    check(tf == planned("vlsm", "10.0.0.0/16", *requests, "--provider", provider, "--terraform"),
          f"{provider}: the same plan gives the same bytes")
    read = read_hcl(tf)
    resources = read["resource"][kind]
    got = {block_of(r[0]): name_of(r[0]) for r in resources.values()}
    check(got == wanted, f"{provider}: read back {got}, expected {wanted}")
    check(set(resources) == set(wanted.values()), f"{provider}: resource names {sorted(resources)}")
    check(set(read["variable"]) == VARIABLES[provider], f"{provider}: variables {sorted(read['variable'])}")

# Names that would end their strings early or be read as templates, names in
# other scripts, a name given twice and one too long for a resource name.
hostile = ['say "hi"', "back\\slash", '${file("/etc/passwd")}', "%{ if true }x%{ endif }",
           "\u0645\u0631\u0643\u0632", "\u0926\u092b\u093c\u094d\u0924\u0930", "web", "web", "W" * 70,
           "subnet-10-0-0-0-28"]
tf = planned("vlsm", "10.0.0.0/16", *[f"{name}=10" for name in hostile], "--provider", "aws", "--terraform")
resources = read_hcl(tf)["resource"]["aws_subnet"]
check(len(resources) == len(hostile), f"hostile names: {len(resources)} resources, expected {len(hostile)}")
check(sorted(literal(r[0]["tags"]["Name"]) for r in resources.values()) == sorted(hostile),
      f"hostile names read back as {[r[0]['tags']['Name'] for r in resources.values()]}")
for label in resources:
    check(NAME.match(label) and len(label) <= 63, f"resource name {label!r} breaks GCP's rule")

# A tree: only the subnets without plans are resources; taken space is none;
# a plan inside follows its own provider; notes and VLANs become tags.
tree = {
    "maskcraft_plan": 2, "block": "10.0.0.0/16", "plan_by": "count", "count": 4, "provider": "aws",
    "taken": ["10.0.192.0/18"],
    "subnets": {
        "10.0.0.0/18": {"name": "eu", "plan": {"plan_by": "hosts", "requests": [{"name": "web", "hosts": 60}]}},
        "10.0.64.0/18": {"plan": {"plan_by": "prefix", "prefix": 20, "provider": "gcp"}},
        "10.0.128.0/18": {"name": "backup", "note": 'old "tapes"', "vlan": 30},
    },
}
with tempfile.TemporaryDirectory() as work:
    path = os.path.join(work, "tree.mcplan")
    with open(path, "w") as file:
        json.dump(tree, file)
    tf = planned("plan", path, "--terraform")
    read = read_hcl(tf)
    aws = {r[0]["cidr_block"]: r[0] for r in read["resource"]["aws_subnet"].values()}
    gcp = {r[0]["ip_cidr_range"] for r in read["resource"]["google_compute_subnetwork"].values()}
    check(set(aws) == {"10.0.0.0/25", "10.0.128.0/18"}, f"tree: AWS subnets {sorted(aws)}")
    check(gcp == {f"10.0.{64 + 16 * i}.0/20" for i in range(4)}, f"tree: GCP subnets {sorted(gcp)}")
    check(aws.get("10.0.128.0/18", {}).get("tags") == {"Name": "backup", "Note": 'old "tapes"', "VLAN": "30"},
          f"tree: tags {aws.get('10.0.128.0/18')}")
    check(set(read["variable"]) == VARIABLES["aws"] | VARIABLES["gcp"], "tree: variables of both providers")
    check('# 10.0.0.0/18 ("eu") holds a plan of its own' in tf, "tree: the subnet holding a plan is named")
    # --node starts at a plan inside.
    inner = read_hcl(planned("plan", path, "--node", "10.0.64.0/18", "--terraform"))
    check(set(inner["resource"]) == {"google_compute_subnetwork"} and set(inner["variable"]) == VARIABLES["gcp"],
          "--node: the plan inside alone")
    # --depth 0: the top plan's own subnets, those holding plans as subnets too,
    # for what is inside them is not written.
    text = planned("plan", path, "--depth", "0", "--terraform")
    top = read_hcl(text)
    check({r[0]["cidr_block"] for r in top["resource"]["aws_subnet"].values()}
          == {"10.0.0.0/18", "10.0.64.0/18", "10.0.128.0/18"}
          and "google_compute_subnetwork" not in top["resource"] and set(top["variable"]) == VARIABLES["aws"]
          and "holds a plan" not in text, "--depth 0: the top plan alone")

# Refusals name what to choose.
for args, message in [
    (("split", "10.0.0.0/24", "4", "--terraform"), "choose AWS, Azure, GCP or OCI (--provider)"),
    (("split", "10.0.0.0/24", "/30", "--provider", "azure"), 'PREFIX "/30": Azure subnets are /2 to /29; 10.0.0.0/30 is smaller'),
    (("vlsm", "2001:db8::/56", "/64", "--provider", "gcp", "--terraform"), "GCP gives each subnet its IPv6 range itself"),
    (("split", "10.0.0.0/24", "4", "--provider", "ibm"), '--provider "ibm": expected standard, aws, azure, gcp or oci'),
]:
    run = report(*args)
    check(run.returncode == 2 and message in run.stderr and run.stdout == "",
          f"{' '.join(args)}: status {run.returncode}, {run.stderr!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
