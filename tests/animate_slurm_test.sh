#!/bin/bash
# A clip rendered as a four-task Slurm job array on a one-machine cluster gives the frames of a single
# run, byte for byte, and a video of all of them. Needs root; skips (77) where Slurm cannot start here.
# Writes /etc/slurm/slurm.conf for the test and puts back what was there.
#   animate_slurm_test.sh BOXSHAPE_ANIMATE ANIMATE_SLURM_SCRIPT EXAMPLES_FOLDER
set -u
animate=$1 script=$2 examples=$3
skip() { echo "animate_slurm_test: skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "starting Slurm needs root"
for program in slurmctld slurmd sbatch munged ffprobe; do
  command -v $program >/dev/null || skip "$program is not installed (slurm-wlm, munge, ffmpeg)"
done
timeout 5 scontrol ping 2>/dev/null | grep -q UP && skip "a Slurm cluster already runs on this machine"
pgrep -x slurmctld >/dev/null && skip "a slurmctld already runs on this machine"

scratch=$(mktemp -d)
conf=/etc/slurm/slurm.conf
started_munge=""
cleanup() {
  for pid_file in "$scratch/slurmd.pid" "$scratch/slurmctld.pid" $started_munge; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
  done
  sleep 1
  if [ -f "$scratch/slurm.conf.before" ]; then cp "$scratch/slurm.conf.before" "$conf"; else rm -f "$conf"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if ! munge -n 2>/dev/null | unmunge >/dev/null 2>&1; then
  mkdir -p /etc/munge /run/munge /var/log/munge /var/lib/munge
  [ -f /etc/munge/munge.key ] || mungekey --create
  chown -R munge:munge /etc/munge /run/munge /var/log/munge /var/lib/munge
  chmod 400 /etc/munge/munge.key
  munged --force || skip "munged does not start"
  started_munge=/run/munge/munged.pid
fi
[ -f "$conf" ] && cp "$conf" "$scratch/slurm.conf.before"
mkdir -p /etc/slurm "$scratch/state" "$scratch/spool"
host=$(hostname -s)
cat > "$conf" <<CONF
ClusterName=animatetest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/ctld.log
SlurmdLogFile=$scratch/d.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=$host CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld && slurmd || skip "slurmctld or slurmd does not start"
for _ in $(seq 30); do sinfo -h -o %t 2>/dev/null | grep -q idle && break; sleep 1; done
sinfo -h -o %t | grep -q idle || skip "the node does not become idle"

fail() { echo "animate_slurm_test: FAIL: $*"; exit 1; }
clip=("$examples/sierpinski.box" "$examples/fern.box" "$examples/tree.box" --loop --seconds 0.5 --size 48x32 --density 10 --threads 1)
mkdir "$scratch/single"
"$animate" "${clip[@]}" --fps 10 -o "$scratch/single/f%06d.png" || fail "the single run failed"
BOXSHAPE_ANIMATE=$animate timeout 240 "$script" -n 4 -f 10 "$scratch/cluster" "$scratch/clip.mp4" "${clip[@]}" || fail "the job array failed"
count=$(ls "$scratch/single" | wc -l)
[ "$count" = 15 ] || fail "the single run made $count frames, not 15"
for frame in "$scratch"/single/*.png; do
  cmp -s "$frame" "$scratch/cluster/$(basename "$frame")" || fail "$(basename "$frame") differs between the array and the single run"
done
[ "$(ls "$scratch/cluster" | wc -l)" = 15 ] || fail "the array made other files than the 15 frames"
decoded=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$scratch/clip.mp4")
[ "$decoded" = 15 ] || fail "the assembled video has $decoded frames, not 15"
echo "animate_slurm_test: 15 frames of a 4-task array equal the single run's; the video decodes with 15"
