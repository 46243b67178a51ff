#!/usr/bin/env python3
"""Starts and stops the database servers the load tests use, all on 127.0.0.1 with their own
folders and ports under one work folder: PostgreSQL, one ZooKeeper, and two ClickHouse
servers that make the two shards of a cluster named "two_shards".

  servers.py start DIR   writes DIR/servers.json with the URLs, or exits 77 naming the
                         server binary that is missing
  servers.py stop DIR    stops whatever DIR/servers.json says was started

Run as root (as CI does), PostgreSQL runs as the postgres system user, which it insists on.
"""
import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

PG_BIN = "/usr/lib/postgresql/15/bin"
ZK_SERVER = "/usr/share/zookeeper/bin/zkServer.sh"
CH_SERVER = "/usr/sbin/clickhouse-server"
CLUSTER = "two_shards"
MISSING = 77


def free_ports(n):
    socks, ports = [], []
    for _ in range(n):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        socks.append(s)
        ports.append(s.getsockname()[1])
    for s in socks:
        s.close()
    return ports


def wait_for(what, check, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        try:
            if check():
                return
        except OSError:
            pass
        time.sleep(0.2)
    raise SystemExit(f"servers.py: {what} did not come up within {seconds} s")


def port_open(port):
    with socket.create_connection(("127.0.0.1", port), timeout=1):
        return True


def as_postgres():
    """The argument list prefix that runs a command as the postgres user when we are root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"]


def start_postgres(work, port, state):
    folder = os.path.join(work, "pg")
    os.makedirs(folder)
    if os.geteuid() == 0:
        pw = pwd.getpwnam("postgres")
        os.chown(folder, pw.pw_uid, pw.pw_gid)
    data = os.path.join(folder, "data")
    subprocess.run(as_postgres() + [f"{PG_BIN}/initdb", "-D", data, "-U", "kez", "--auth=trust", "-E", "UTF8",
                                    "--no-sync"], check=True, stdout=subprocess.DEVNULL)
    opts = f"-p {port} -k {folder} -c listen_addresses=127.0.0.1 -c fsync=off -c max_wal_size=4GB"
    subprocess.run(as_postgres() + [f"{PG_BIN}/pg_ctl", "-D", data, "-o", opts, "-l",
                                    os.path.join(folder, "log"), "-w", "start"], check=True,
                   stdout=subprocess.DEVNULL)
    state["postgres_data"] = data
    state["postgresql"] = f"postgresql://kez@127.0.0.1:{port}/postgres"


def start_zookeeper(work, port, state):
    folder = os.path.join(work, "zk")
    os.makedirs(os.path.join(folder, "data"))
    with open(os.path.join(folder, "zoo.cfg"), "w") as f:
        f.write(f"tickTime=2000\ninitLimit=10\nsyncLimit=5\ndataDir={folder}/data\n"
                f"clientPort={port}\nclientPortAddress=127.0.0.1\nadmin.enableServer=false\n"
                "4lw.commands.whitelist=ruok\n")
    shutil.copy("/etc/zookeeper/conf/log4j.properties", folder)
    env = dict(os.environ, ZOOCFGDIR=folder, ZOO_LOG_DIR=folder, ZOOPIDFILE=os.path.join(folder, "pid"))
    log = open(os.path.join(folder, "out.log"), "w")
    p = subprocess.Popen([ZK_SERVER, "start-foreground", os.path.join(folder, "zoo.cfg")], env=env,
                         stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    state["pids"].append(p.pid)

    def ruok():
        with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
            s.sendall(b"ruok")
            return s.recv(4) == b"imok"
    wait_for("ZooKeeper", ruok)


CH_USERS = """<yandex>
  <profiles><default><max_memory_usage>4000000000</max_memory_usage></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>
    <profile>default</profile><quota>default</quota></default></users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time>
  </interval></default></quotas>
</yandex>
"""


def start_clickhouse(work, n, ports, tcp_ports, zk_port, state):
    folder = os.path.join(work, f"ch{n}")
    os.makedirs(os.path.join(folder, "data"))
    http, tcp, inter = ports
    shards = "".join(f"<shard><replica><host>127.0.0.1</host><port>{p}</port></replica></shard>"
                     for p in tcp_ports)
    with open(os.path.join(folder, "users.xml"), "w") as f:
        f.write(CH_USERS)
    with open(os.path.join(folder, "config.xml"), "w") as f:
        f.write(f"""<yandex>
  <logger><level>warning</level><log>{folder}/server.log</log><errorlog>{folder}/error.log</errorlog>
    <console>0</console></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>{http}</http_port><tcp_port>{tcp}</tcp_port><interserver_http_port>{inter}</interserver_http_port>
  <interserver_http_host>127.0.0.1</interserver_http_host>
  <path>{folder}/data/</path><tmp_path>{folder}/tmp/</tmp_path>
  <user_files_path>{folder}/user_files/</user_files_path><format_schema_path>{folder}/format_schemas/</format_schema_path>
  <users_config>{folder}/users.xml</users_config>
  <default_profile>default</default_profile><default_database>default</default_database>
  <mark_cache_size>268435456</mark_cache_size>
  <max_concurrent_queries>50</max_concurrent_queries>
  <remote_servers><{CLUSTER}>{shards}</{CLUSTER}></remote_servers>
  <zookeeper><node><host>127.0.0.1</host><port>{zk_port}</port></node></zookeeper>
  <distributed_ddl><path>/clickhouse/task_queue/ddl</path></distributed_ddl>
  <macros><shard>{n}</shard><replica>ch{n}</replica></macros>
</yandex>
""")
    log = open(os.path.join(folder, "out.log"), "w")
    p = subprocess.Popen([CH_SERVER, f"--config-file={folder}/config.xml"], cwd=folder, stdout=log,
                         stderr=subprocess.STDOUT, start_new_session=True)
    state["pids"].append(p.pid)

    def ping():
        with urllib.request.urlopen(f"http://127.0.0.1:{http}/ping", timeout=1) as r:
            return r.read().startswith(b"Ok")
    wait_for(f"ClickHouse server {n}", ping)
    state.setdefault("clickhouse", []).append(f"clickhouse://127.0.0.1:{http}/default")


def start(work):
    for binary in (f"{PG_BIN}/initdb", f"{PG_BIN}/pg_ctl", ZK_SERVER, CH_SERVER, shutil.which("java") or "java"):
        if not os.path.exists(binary):
            print(f"servers.py: {binary} is missing (scripts/deps.sh test installs it)", file=sys.stderr)
            sys.exit(MISSING)
    if os.path.exists(work):
        stop(work)
        shutil.rmtree(work)
    os.makedirs(work)
    os.chmod(work, 0o755)  # the postgres user reaches its folder inside
    pg, zk, h1, t1, i1, h2, t2, i2 = free_ports(8)
    state = {"pids": [], "cluster": CLUSTER}
    path = os.path.join(work, "servers.json")

    def save():
        with open(path, "w") as f:
            json.dump(state, f, indent=1)
    try:
        start_postgres(work, pg, state)
        save()
        start_zookeeper(work, zk, state)
        save()
        start_clickhouse(work, 1, (h1, t1, i1), (t1, t2), zk, state)
        save()
        start_clickhouse(work, 2, (h2, t2, i2), (t1, t2), zk, state)
        save()
    except BaseException:
        save()
        stop(work)
        raise
    print(json.dumps(state))


def stop(work):
    path = os.path.join(work, "servers.json")
    if not os.path.exists(path):
        return
    with open(path) as f:
        state = json.load(f)
    for pid in reversed(state.get("pids", [])):
        try:
            os.killpg(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    if "postgres_data" in state:
        subprocess.run(as_postgres() + [f"{PG_BIN}/pg_ctl", "-D", state["postgres_data"], "-m", "fast", "-w",
                                        "stop"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 30
    for pid in state.get("pids", []):
        while time.time() < end:
            try:
                os.killpg(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.1)
        else:
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    os.remove(path)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    (start if sys.argv[1] == "start" else stop)(os.path.abspath(sys.argv[2]))
