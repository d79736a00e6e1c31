# Sourced by build.sh and test: the number of parallel jobs.
# job_count VAR...  prints the value of the first VAR that is set and not
# empty, else the number of cores; fails on a value that is not 1 or more.
job_count() {
  local var value
  for var in "$@"; do
    value=${!var:-}
    [ -n "$value" ] || continue
    case "$value" in
      *[!0-9]*) ;;
      *) if [ $((10#$value)) -ge 1 ]; then echo $((10#$value)); return 0; fi ;;
    esac
    echo "$var=$value: expected a number of jobs, 1 or more" >&2
    return 1
  done
  nproc
}
