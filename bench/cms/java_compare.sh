#!/usr/bin/env bash
# Runs bench_cms and the broker's own Java client the same way on one private broker, interleaved
# and repeated, and prints the median rates side by side with their ratios:
#   bench/cms/java_compare.sh BUILD_DIR [ROUNDS]
# Workloads: queue throughput of non-persistent bytes messages of 100 B, 1 KiB and 16 KiB with
# the consumer in AUTO and DUPS_OK acknowledge mode (producer and consumer in one process, on
# connections of their own: BM_Throughput beside Throughput.java), and request/reply round
# trips with asynchronous and with synchronous sends (BM_RequestReply beside RequestReply.java).
# Each round runs every workload once with each client, the clients' order turning from round
# to round, so that load from elsewhere on the machine falls on all of them alike.
# Environment:
#   TT_COMPARE_BASELINE=PATH   a second bench_cms (an earlier build) measured in the same rounds
#   TT_COMPARE_SECONDS=S       measuring time per run (3)
#   TT_COMPARE_WARMUP=S        the Java throughput runs' warm-up, for the JIT (5); bench_cms warms
#                              up with a few batches, RequestReply.java with a fifth of its count
set -euo pipefail
build=${1:?usage: java_compare.sh BUILD_DIR [ROUNDS]}
rounds=${2:-5}
seconds=${TT_COMPARE_SECONDS:-3}
warmup=${TT_COMPARE_WARMUP:-5}
baseline=${TT_COMPARE_BASELINE:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/cms
bench=$build/bench/bench_cms
export LC_ALL=C.UTF-8
dir=$build/bench-broker
"$root/scripts/broker" start "$dir" 61700 > /dev/null
trap '"$root/scripts/broker" stop "$dir"' EXIT
url=$(cat "$dir/url")

jars=/usr/share/java
cp="$jars/activemq-client.jar:$jars/geronimo-jms_1.1_spec.jar:$jars/geronimo-j2ee-management-1.1-spec.jar"
cp="$cp:$jars/hawtbuf.jar:$jars/slf4j-api.jar:$jars/slf4j-nop.jar:$dir/classes"
mkdir -p "$dir/classes"
javac -nowarn -cp "$cp" -d "$dir/classes" "$here/Throughput.java" "$here/RequestReply.java"

workloads=(tp:100:AUTO tp:100:DUPS_OK tp:1024:AUTO tp:1024:DUPS_OK tp:16384:AUTO tp:16384:DUPS_OK
           rr:async rr:sync)
clients=(java cms)
[ -n "$baseline" ] && clients+=(before)
results=$dir/results
: > "$results"

# The rate (messages or round trips per second) of one client on one workload.
run_java() {
    local kind size mode
    IFS=: read -r kind size mode <<< "$1"
    if [ "$kind" = tp ]; then
        java -cp "$cp" Throughput "$url" "$size" "$mode" "$warmup" "$seconds"
    else
        local u=$url
        [ "$size" = sync ] && u="$url?jms.alwaysSyncSend=true"
        java -cp "$cp" RequestReply "$u" 20000 "$size"
    fi | grep -o 'rate=[0-9.]*' | cut -d= -f2
}
run_cms() {
    local exe=$1 kind size mode filter
    IFS=: read -r kind size mode <<< "$2"
    if [ "$kind" = tp ]; then
        filter="^BM_Throughput/size:$size/ack:$([ "$mode" = AUTO ] && echo 0 || echo 1)/"
    else
        filter="^BM_RequestReply/$([ "$size" = async ] && echo 1 || echo 0)/"
    fi
    TT_BENCH_BROKER_URL=$url "$exe" --benchmark_filter="$filter" \
        --benchmark_min_time="$seconds" --benchmark_format=csv 2> /dev/null |
        awk -F, '/^name,/ { for (i = 1; i <= NF; i++) if ($i == "items_per_second") c = i; next }
                 c && $c != "" { printf "%.0f\n", $c }'
}
run_client() {
    case $1 in
        java) run_java "$2" ;;
        cms) run_cms "$bench" "$2" ;;
        before) run_cms "$baseline" "$2" ;;
    esac
}

echo "broker $url; $rounds rounds of ${seconds} s runs; load: $(uptime | sed 's/.*load/load/')"
# One discarded pass warms up the broker.
run_java tp:1024:AUTO > /dev/null
run_cms "$bench" tp:1024:AUTO > /dev/null

for round in $(seq 1 "$rounds"); do
    for w in "${workloads[@]}"; do
        n=${#clients[@]}
        for k in $(seq 0 $((n - 1))); do
            c=${clients[$(((k + round) % n))]}
            rate=$(run_client "$c" "$w" || true)
            if [ -z "$rate" ]; then
                echo "round $round: $c failed on $w" >&2
                continue
            fi
            echo "$w $c $rate" >> "$results"
        done
    done
    echo "round $round of $rounds done; load: $(uptime | sed 's/.*load average: //')"
done

median() {
    awk -v w="$1" -v c="$2" '$1 == w && $2 == c { print $3 }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2];
                                  else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'; }

echo
echo "Median rates over $rounds rounds (messages or round trips per second; ratio > 1: faster"
echo "than the second named)"
if [ -n "$baseline" ]; then
    printf "%-18s %10s %10s %10s %9s %9s %9s\n" workload java cms before cms/java before/java cms/before
else
    printf "%-18s %10s %10s %9s\n" workload java cms cms/java
fi
for w in "${workloads[@]}"; do
    j=$(median "$w" java)
    c=$(median "$w" cms)
    if [ -n "$baseline" ]; then
        b=$(median "$w" before)
        printf "%-18s %10s %10s %10s %9s %9s %9s\n" "$w" "$j" "$c" "$b" "$(ratio "$c" "$j")" \
            "$(ratio "$b" "$j")" "$(ratio "$c" "$b")"
    else
        printf "%-18s %10s %10s %9s\n" "$w" "$j" "$c" "$(ratio "$c" "$j")"
    fi
done
echo "load at the end: $(uptime | sed 's/.*load average: //')"
