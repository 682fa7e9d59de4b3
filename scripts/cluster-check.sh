#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's Slurm job array and GNU parallel examples as written, on a one-node Slurm
# cluster started here (munged, slurmctld and slurmd with a generated configuration in a
# temporary folder, all stopped at the end, even on failure), and checks that every card exists
# once and equals the single-process run's byte for byte, and that a second submission with
# --skip-existing writes nothing. Needs root (slurmd runs as root) and the program built in
# build/release; scripts/test.sh calls it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program_dir="$root/build/release"
[[ -x "$program_dir/newyear-card" ]] || { echo "build $program_dir/newyear-card first" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "cluster-check.sh needs root, for slurmd" >&2; exit 1; }

work=$(mktemp -d /tmp/newyear-cluster.XXXXXX)
chmod 755 "$work"
pids=()
mounted_cgroups=()
stop_all() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    for ((i = ${#mounted_cgroups[@]} - 1; i >= 0; i--)); do umount "${mounted_cgroups[i]}" || true; done
    if [[ $status -ne 0 ]]; then
        for log in "$work"/*.log; do [[ -f "$log" ]] && { echo "-- $log"; tail -n 30 "$log"; }; done
    fi
    rm -rf "$work"
    exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A free TCP port on this machine, so that another cluster here does not matter.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The README's code block whose first line is $1, as written.
readme_block() {
    awk -v first="$1" '
        /^```/ { if (inside) exit; fence = 1; next }
        fence && $0 == first { inside = 1 }
        { fence = 0 }
        inside { print }' "$root/README.md"
}

echo "== Slurm and GNU parallel"
# munged, with a key and a socket of its own.
mungekey --create --keyfile="$work/munge.key" --force 2>/dev/null ||
    dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
mkdir -p "$work/munge"
chmod 700 "$work/munge"
munged --force --key-file="$work/munge.key" --socket="$work/munge/munge.socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munged.log" \
    --seed-file="$work/munge/munged.seed"
pids+=("$(cat "$work/munge/munged.pid")")

node=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/MemTotal/ { print int($2 / 1024 / 2) }' /proc/meminfo)
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=newyear
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/munge.socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
# slurmd will not start without a cgroup hierarchy, which a container or a chroot may not have
# mounted; the first version's layout, with the named systemd hierarchy it stats, is enough for
# the plugins used here.
if ! mountpoint -q /sys/fs/cgroup; then
    mount -t tmpfs -o mode=755 cgroup_root /sys/fs/cgroup
    mounted_cgroups+=(/sys/fs/cgroup)
    for controller in cpu cpuacct cpuset memory devices freezer blkio pids name=systemd; do
        folder=/sys/fs/cgroup/${controller#name=}
        mkdir -p "$folder"
        options=$controller
        [[ $controller != name=* ]] || options=none,$controller
        mount -t cgroup -o "$options" cgroup "$folder" && mounted_cgroups+=("$folder")
    done
fi
slurmctld -i -f "$SLURM_CONF"
for _ in $(seq 100); do [[ -s "$work/slurmctld.pid" ]] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmctld.pid")")
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do [[ -s "$work/slurmd.pid" ]] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmd.pid")")
# The node must be idle before anything is submitted; a minute is plenty.
for second in $(seq 60); do
    state=$(sinfo -h -n "$node" -o '%T' 2>/dev/null || true)
    [[ "$state" == idle ]] && break
    [[ $second -lt 60 ]] || { echo "the node stayed '$state'" >&2; exit 1; }
    sleep 1
done

# The example's inputs, named as the README names them.
job="$work/job"
mkdir -p "$job"
cp "$root/data/bgimages/1.png" "$job/bg.png"
cp "$root/data/fonts/font.TTF" "$job/font.ttf"
printf '亲爱的{name}：\n新年快乐！\n万事如意\n朋友敬上\n' >"$job/greeting.card"
{
    for index in $(seq 1 30); do echo "Recipient $index"; done
    printf '王小明\nRenée\n李四\n'
} >"$job/names.txt"
names=$(wc -l <"$job/names.txt")
export PATH="$program_dir:$PATH"

(cd "$job" && newyear-card render --content greeting.card --background bg.png --font font.ttf \
    --recipients names.txt --output 'single/{n}-{name}.jpg' 2>/dev/null)

# Every card once, each the single run's to the byte, and nothing else left in the folder.
check_cards() {
    local made
    made=$(find "$job/cards" -type f | wc -l)
    [[ "$made" -eq "$names" ]] || { echo "$1: $made files for $names names" >&2; exit 1; }
    (cd "$job/single" && for card in *; do
        cmp -s "$card" "$job/cards/$card" || { echo "$1: $card differs" >&2; exit 1; }
    done)
    echo "$1: $names cards, each equal to the single run's"
}

readme_block '#!/bin/sh' >"$job/cards.sbatch"
grep -q 'SBATCH --array=0-3' "$job/cards.sbatch" || { echo "no job array in the README" >&2; exit 1; }
(cd "$job" && sbatch --wait --quiet -o "$work/slurm-%A_%a.log" cards.sbatch)
check_cards "Slurm job array"
# A second submission finds every card there and makes none.
stamp=$(stat -c '%Y.%i' "$job"/cards/* | sha256sum)
sed "s/--shard /--skip-existing --shard /" "$job/cards.sbatch" >"$job/again.sbatch"
(cd "$job" && sbatch --wait --quiet -o "$work/again-%A_%a.log" again.sbatch)
[[ $(stat -c '%Y.%i' "$job"/cards/* | sha256sum) == "$stamp" ]] ||
    { echo "the second submission wrote cards" >&2; exit 1; }
echo "Slurm job array again with --skip-existing: nothing written"

rm -rf "$job/cards"
readme_block '# GNU parallel, four shards on one machine' | tail -n +2 >"$job/parallel.sh"
(cd "$job" && sh parallel.sh 2>"$work/parallel.log")
check_cards "GNU parallel"
