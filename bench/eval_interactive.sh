#!/usr/bin/env bash
# What the interactive session costs vazuvevo2-eval at start: the time from
# the start of the process to the answer of its first line ("1+2", typed
# ahead), for
#  - the plain mode: standard input and output pipes (the road of scripts);
#  - the interactive mode under a pseudo-terminal, with an empty history
#    and with a full one (1,000 lines to load);
#  - bc -q under a pseudo-terminal, the peer a terminal user compares with.
# Each is the median of RUNS interleaved rounds (the order rotates from one
# round to the next), printed with its ratio to the plain mode and to bc.
# HOME and XDG_STATE_HOME are a temporary folder; ~/.editrc is absent.
#
#   bench/eval_interactive.sh [BUILD] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-41}
eval_cli=$build/tools/vazuvevo2-eval
command -v bc >/dev/null || { echo "bench/eval_interactive.sh: bc is not installed (apt-get install bc)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$work/full/state/vazuvevo2"
seq 1 1000 | sed 's/^/1+/' >"$work/full/state/vazuvevo2/eval_history"
full_history=$(cat "$work/full/state/vazuvevo2/eval_history")

# The pty driver: Debian's python3 and its pty module, so that every case is
# started, fed and read the same way.
EVAL_CLI=$eval_cli WORK=$work RUNS=$runs FULL_HISTORY=$full_history /usr/bin/python3 - <<'EOF'
import os, pty, statistics, subprocess, time

eval_cli, work, runs = os.environ["EVAL_CLI"], os.environ["WORK"], int(os.environ["RUNS"])
full_history = os.environ["FULL_HISTORY"] + "\n"

def environment(home):
    env = {k: v for k, v in os.environ.items() if k not in ("EDITRC", "VAZUVEVO2_REGISTRY")}
    env.update(HOME=home, XDG_STATE_HOME=home + "/state", TERM="xterm", LC_ALL="C.UTF-8")
    return env

def read_until(fd, marker):
    seen = b""
    while marker not in seen:
        chunk = os.read(fd, 4096)
        if not chunk:
            raise RuntimeError("the program ended before its answer: %r" % seen)
        seen += chunk

def under_pty(argv, env, quit_line):
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(argv[0], argv, env)
    os.write(fd, b"1+2\n")
    read_until(fd, b"3\r\n")   # the echo of 1+2 ends in "2"
    took = time.perf_counter() - start
    os.write(fd, quit_line)
    try:
        while os.read(fd, 4096):
            pass
    except OSError:
        pass   # EIO once the child has closed the terminal
    os.waitpid(pid, 0)
    os.close(fd)
    return took

def plain():
    start = time.perf_counter()
    child = subprocess.Popen([eval_cli], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment(work + "/empty"))
    child.stdin.write(b"1+2\n")
    child.stdin.flush()
    line = child.stdout.readline()
    took = time.perf_counter() - start
    assert line == b"3\n", line
    child.stdin.close()
    child.wait()
    return took

def interactive(home):
    def run():
        if home == "full":   # the session rewrites its file: the same 1,000 lines each time
            with open(work + "/full/state/vazuvevo2/eval_history", "w") as f:
                f.write(full_history)
        return under_pty([eval_cli], environment(work + "/" + home), b":quit\n")
    return run

def bc():
    return under_pty(["/usr/bin/bc", "-q"], environment(work + "/empty"), b"quit\n")

cases = [("plain mode (pipes)", plain), ("interactive, empty history", interactive("empty")),
         ("interactive, 1,000-line history", interactive("full")), ("bc -q", bc)]
times = {name: [] for name, _ in cases}
for name, run in cases:   # one warm-up round: the page cache, the dynamic loader's
    run()
for round in range(runs):
    for i in range(len(cases)):
        name, run = cases[(round + i) % len(cases)]
        times[name].append(run())

median = {name: statistics.median(values) for name, values in times.items()}
print("start to the first answer, median of %d interleaved runs" % runs)
for name, _ in cases:
    print("  %-33s %8.3f ms   %5.2f x plain   %5.2f x bc -q" %
          (name, median[name] * 1e3, median[name] / median["plain mode (pipes)"], median[name] / median["bc -q"]))
EOF
