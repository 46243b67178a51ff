"""Starting the test servers (servers.py) from a test program: their URLs, or the program ends
as skipped (77, which ctest reports as a skip) when a server binary is missing, or as failed
with servers.py's output when a server would not start."""
import json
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


def stop(servers_script, folder):
    subprocess.run([sys.executable, servers_script, "stop", folder], capture_output=True, check=False)
