#!/usr/bin/env bash
# Walks the README as a new user of the .deb packages would, in a clean Debian 12:
#  1. makes the packages (scripts/package.sh);
#  2. makes a fresh bookworm root with debootstrap (--variant=minbase), /proc mounted in it
#     only while apt and the walk run;
#  3. installs the packages there with the installed README's own apt-get lines (as root),
#     then, as a user made for it, builds the README's first host with CMake and with
#     pkg-config and runs it without and with its KezTraceCfg.ini, builds and runs the
#     installed examples, the demo with and without a trace, runs the README's tool
#     commands (kez-demo, kez-report, kez-cfg), `man kez-report`, the bash completion, loads
#     the calls into SQLite and queries them with sqlite3 and the query pack.
# Not part of scripts/test.sh: it needs root, the network to Debian's mirror (MIRROR=URL
# picks another) and several minutes. Every step says what it does; the first that fails
# stops the script with its output and exit code 1.
# Usage: check_clean_debian.sh [--no-build] [--keep] [ROOT]
#   --no-build  take the packages already in build/packages/
#   --keep      leave the Debian root in place (it is removed at the end otherwise)
#   ROOT        where the Debian root goes (default /var/tmp/keztrace2-clean-debian); it
#               is made anew
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=1 keep=0 root=/var/tmp/keztrace2-clean-debian
for a in "$@"; do
    case "${a}" in
    --no-build) build=0 ;;
    --keep) keep=1 ;;
    -*) echo "check_clean_debian.sh: unknown option ${a}" >&2; exit 2 ;;
    *) root=${a} ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "check_clean_debian.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
started=$(date +%s)
user=walker
log=$(mktemp)
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }

cleanup() {
    if [ -d "${root}/proc" ] && mountpoint -q "${root}/proc"; then umount "${root}/proc"; fi
    if [ "${keep}" = 0 ] && [ -d "${root}" ] && ! mountpoint -q "${root}/proc"; then rm -rf "${root}"; fi
    rm -f "${log}"
}
trap cleanup EXIT

# run LABEL COMMAND...: runs it, shows its output only when it fails.
run() {
    local label=$1; shift
    "$@" > "${log}" 2>&1 || { cat "${log}" >&2; fail "${label}"; }
}
# as_root / as_user SCRIPT: a bash script inside the Debian root, stopping at its first error.
as_root() { chroot "${root}" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c "$1"; }
as_user() { chroot "${root}" /usr/sbin/runuser -l "${user}" -c "set -euo pipefail; $1"; }

if [ "${build}" = 1 ]; then
    step "making the packages"
    run "scripts/package.sh" bash scripts/package.sh
fi
debs=$(ls build/packages/libkeztrace2-[0-9]*_*.deb build/packages/libkeztrace2-dev_*.deb \
    build/packages/keztrace2-tools_*.deb 2>/dev/null) || fail "no packages in build/packages (run without --no-build)"

step "a fresh Debian 12 root in ${root}"
bash scripts/deps.sh clean-debian
if [ -d "${root}/proc" ] && mountpoint -q "${root}/proc"; then umount "${root}/proc"; fi
rm -rf "${root}"
run debootstrap debootstrap --variant=minbase bookworm "${root}" ${MIRROR:+"${MIRROR}"}
cp /etc/resolv.conf "${root}/etc/resolv.conf"
mkdir -p "${root}/root/debs"
# shellcheck disable=SC2086
cp ${debs} "${root}/root/debs/"
mount -t proc proc "${root}/proc"
run "a user of its own" as_root "useradd -m -s /bin/bash ${user}"

# The README's blocks, taken from the README the packages install.
readme=${root}/usr/share/doc/KezTrace2/README.md
blocks=${root}/root/readme
mkdir -p "${blocks}"
step "installing the packages as the README's apt-get lines say"
python3 - "${src}/README.md" "${blocks}" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
section = text.split("## From the Debian packages\n", 1)[1].split("\n## ", 1)[0]
lines = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
open(sys.argv[2] + "/install.sh", "w").write(lines)
PY
run "apt-get update" as_root "apt-get update"
run "the README's apt-get lines" as_root "cd /root/debs && $(sed 's/$/ -y/' "${blocks}/install.sh")"
[ -f "${readme}" ] || fail "the packages installed no README at /usr/share/doc/KezTrace2/README.md"
cmp -s "${readme}" "${src}/README.md" || fail "the installed README is not the tree's"

python3 - "${readme}" "${blocks}" <<'PY'
import re, sys
text, out = open(sys.argv[1]).read(), sys.argv[2]
def block(after, lang):
    m = re.search(re.escape(after) + r".*?```" + lang + r"\n(.*?)```", text, re.S)
    if not m:
        sys.exit("the README has no %s block after %r" % (lang, after))
    return m.group(1)
open(out + "/CMakeLists.txt", "w").write(block("A host's `CMakeLists.txt`, complete:", "cmake"))
open(out + "/host.cpp", "w").write(block("A first host, complete:", "cpp"))
open(out + "/build.sh", "w").write(block("Saved as `host.cpp` beside that `CMakeLists.txt`", "sh"))
open(out + "/demo.sh", "w").write(block("From the packages the same file is", "sh"))
open(out + "/examples.sh", "w").write(block("An install has the\nsame folder as", "sh"))
open(out + "/KezTraceCfg.ini", "w").write(block("`KezTraceCfg.ini`:", "ini"))
m = re.search(r"so this prints `([^`]*)` alone\. With the file below.*?the level-1\s+line `([^`]*)` too", text, re.S)
if not m:
    sys.exit("the README no longer says what the first host prints")
open(out + "/without.txt", "w").write(m.group(1) + "\n")
open(out + "/with.txt", "w").write(m.group(1) + "\n" + m.group(2) + "\n")
# The tools' blocks with prompts: the commands after "$ ".
tools = text.split("\n## Tools\n", 1)[1].split("\n### Calls in a database", 1)[0]
with open(out + "/tools.txt", "w") as f:
    for b in re.findall(r"```sh\n(.*?)```", tools, re.S):
        f.writelines(l[2:] + "\n" for l in b.splitlines() if l.startswith("$ "))
pack = re.search(r"^sqlite3 -header calls\.db < (\S+)", text, re.M)
queries = re.search(r"\(`(/usr/share/KezTrace2/queries/)` from the packages\)", text)
if not pack or not queries:
    sys.exit("the README shows no SQLite query of the installed query pack")
open(out + "/query.sh", "w").write(
    "sqlite3 -header calls.db < " + pack.group(1).replace("share/KezTrace2/queries/", queries.group(1), 1) + "\n")
PY
home=${root}/home/${user}
mkdir -p "${home}/first"
cp "${blocks}/CMakeLists.txt" "${blocks}/host.cpp" "${home}/first/"
cp "${blocks}/KezTraceCfg.ini" "${home}/"
cat > "${home}/complete.sh" <<'SH'
_completion_loader "$1"
COMP_WORDS=("$1" --) COMP_CWORD=1
$(complete -p "$1" | sed 's/.*-F \([^ ]*\).*/\1/') "$1" -- "$1"
printf '%s\n' "${COMPREPLY[@]}"
SH
chroot "${root}" chown -R "${user}:${user}" "/home/${user}"

step "the first host, built with CMake and with pkg-config, without a KezTraceCfg.ini"
run "the README's build lines" as_user "cd first && $(cat "${blocks}/build.sh")"
for exe in build/my_host host; do
    got=$(as_user "cd first && ./${exe}") || fail "first/${exe} exits with $?"
    [ "${got}" = "$(cat "${blocks}/without.txt")" ] || fail "first/${exe} without a KezTraceCfg.ini prints: ${got}"
done
step "the first host with the README's KezTraceCfg.ini beside each executable"
for exe in build/my_host host; do
    as_user "cp KezTraceCfg.ini first/$(dirname "${exe}")/"
    got=$(as_user "cd first && ./${exe}") || fail "first/${exe} exits with $?"
    [ "${got}" = "$(cat "${blocks}/with.txt")" ] || fail "first/${exe} with the README's KezTraceCfg.ini prints: ${got}"
    as_user "rm first/$(dirname "${exe}")/KezTraceCfg.ini"
done

step "the installed examples, built and run as the README says"
run "the README's example lines" as_user "$(cat "${blocks}/examples.sh")"
as_user "rm -r build-examples call-report.bin"

step "the packaged demo without a trace, its copy beside the README's file with one"
[ -z "$(as_user "kez-demo --seed 7 --seconds 20 2>&1 > /dev/null")" ] ||
    fail "the installed kez-demo traces without a KezTraceCfg.ini beside it"
trace=$(as_user "$(sed 's/ > \/dev\/null$/ 2>\&1 >\/dev\/null/' "${blocks}/demo.sh")") || fail "the README's demo copy: ${trace}"
grep -qF "[Demo]" <<< "${trace}" || fail "the demo copied beside its KezTraceCfg.ini traces nothing: ${trace}"
as_user "rm -r demo"

step "the README's tool commands, as ${user}"
# What they name: the demo's call (--seed 7), a host with no KezTraceCfg.ini beside it.
run "kez-demo" as_user "kez-demo --seed 7 --quiet > /dev/null && mkdir -p app && cp /bin/true app/videoclient"
while read -r -u 3 command; do
    echo "   \$ ${command}"
    code=0
    as_user "${command}" > "${log}" 2>&1 || code=$?
    # kez-cfg's 1 says that it found something to warn of; the file without one is the README's point.
    [ "${code}" = 0 ] || { [ "${code}" = 1 ] && [[ ${command} == kez-cfg* ]]; } ||
        { cat "${log}" >&2; fail "\"${command}\" exits with ${code}"; }
done 3< "${blocks}/tools.txt"
records=$(( $(stat -c %s "${home}/calls.bin") / 384 ))
[ "$(as_user "sqlite3 calls.db 'SELECT count(*) FROM calls'")" = "${records}" ] ||
    fail "calls.db does not hold the ${records} calls of calls.bin"
echo "   \$ $(cat "${blocks}/query.sh")"
run "the query pack in SQLite" as_user "$(cat "${blocks}/query.sh")"
grep -q '^client_version|' "${log}" || { cat "${log}" >&2; fail "the query pack gave no header"; }

step "man pages and bash completion"
for tool in kez-report kez-cfg kez-demo; do
    page=$(as_user "MANWIDTH=80 man ${tool} 2>&1") || fail "man ${tool}: ${page}"
    grep -q "^NAME" <<< "${page}" || fail "man ${tool} shows no page: ${page}"
    # An interactive shell of the user loads Debian's completion from ~/.bashrc, as a new
    # terminal does; the tool's function then answers "TOOL --<TAB>".
    offered=$(as_user "bash -i complete.sh ${tool} 2>/dev/null") || fail "bash completion of ${tool} does not load"
    for option in $(as_user "${tool} --help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
        grep -qxF -- "${option}" <<< "${offered}" || fail "bash completion of ${tool} does not offer ${option}"
    done
done

umount "${root}/proc"
echo "the README walked in a clean Debian 12 with only the packages, in $(( $(date +%s) - started )) s"
