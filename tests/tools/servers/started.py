"""Starting the test servers (servers.py) from a test program: their URLs, or the program ends
as skipped (77, which ctest reports as a skip) when a server binary is missing, or as failed
with servers.py's output when a server would not start."""
import glob
import json
import os
import subprocess
import sys

SKIPPED = 77


def start_or_exit(servers_script, folder):
    r = subprocess.run([sys.executable, servers_script, "start", folder], capture_output=True, check=False)
    if r.returncode == SKIPPED:
        print("SKIPPED: " + r.stderr.decode().strip(), file=sys.stderr)
        sys.exit(SKIPPED)
    if r.returncode != 0:
        print(r.stdout.decode() + r.stderr.decode(), file=sys.stderr)
        stop(servers_script, folder)
        sys.exit(1)
    return json.loads(r.stdout.decode())


def stop(servers_script, folder, failed=False):
    """Stops the servers; after a failure, first prints the end of each server's log, so that
    a run on a machine nobody can look at later still says what the servers saw."""
    if failed:
        print_logs(folder)
    subprocess.run([sys.executable, servers_script, "stop", folder], capture_output=True, check=False)


def print_logs(folder, lines=40):
    for path in sorted(glob.glob(os.path.join(folder, "**", "*.log"), recursive=True)):
        try:
            with open(path, errors="replace") as f:
                tail = f.readlines()[-lines:]
        except OSError:
            continue
        if tail:
            print(f"--- the end of {path}:\n" + "".join(tail), file=sys.stderr)
