#!/bin/bash
# Renders a boxshape-animate clip on a Slurm cluster: a job array whose tasks each render one range of
# frames as PNG into a shared folder, then one video of them all.
#   animate-slurm.sh [-n TASKS] [-f FPS] FOLDER OUTPUT.mp4 KEY1 KEY2 [KEY ...] [boxshape-animate options]
# FOLDER must be seen by every node under the same path. BOXSHAPE_ANIMATE names the program (default:
# boxshape-animate on the PATH); SBATCH_OPTIONS adds options of sbatch (partition, time, ...).
set -eu
tasks=4
fps=30
while getopts "n:f:" option; do
  case $option in
    n) tasks=$OPTARG ;;
    f) fps=$OPTARG ;;
    *) echo "usage: $0 [-n TASKS] [-f FPS] FOLDER OUTPUT KEY1 KEY2 [...] [options]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 4 ] || { echo "usage: $0 [-n TASKS] [-f FPS] FOLDER OUTPUT KEY1 KEY2 [...] [options]" >&2; exit 2; }
folder=$(realpath -m "$1"); output=$2; shift 2
animate=${BOXSHAPE_ANIMATE:-boxshape-animate}
frames=$("$animate" "$@" --fps "$fps" --count)
[ "$tasks" -le "$frames" ] || tasks=$frames
mkdir -p "$folder"
# Each task's range: frames split as evenly as whole frames allow.
job="$folder/.animate-job.sh"
{
  echo '#!/bin/bash'
  echo 'set -eu'
  echo "first=\$(( SLURM_ARRAY_TASK_ID * $frames / $tasks ))"
  echo "last=\$(( (SLURM_ARRAY_TASK_ID + 1) * $frames / $tasks - 1 ))"
  printf 'exec %q' "$animate"
  printf ' %q' "$@"
  printf ' --fps %q --frames "$first-$last" -o %q\n' "$fps" "$folder/f%06d.png"
} > "$job"
# --wait returns once every task has ended, failing when one failed.
# shellcheck disable=SC2086
sbatch --wait --quiet --array=0-$((tasks - 1)) --output="$folder/.task-%a.log" ${SBATCH_OPTIONS:-} "$job"
rm -f "$job"
"$animate" --assemble "$folder" --fps "$fps" -o "$output"
