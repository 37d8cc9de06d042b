#!/usr/bin/env bash
# Runs bench_cms and the broker's own Java client the same way on one private broker, in
# rounds, and prints the median rates side by side with their ratios:
#   bench/cms/java_compare.sh BUILD_DIR [ROUNDS]
# Workloads: queue throughput of non-persistent bytes messages of 100 B, 1, 16 and 64 KiB with
# the consumer in AUTO and DUPS_OK acknowledge mode (producer and consumer in one process, on
# connections of their own: BM_Throughput beside Throughput.java), and request/reply round
# trips with asynchronous and with synchronous sends (BM_RequestReply beside RequestReply.java).
# In each round every client runs the throughput workloads, then every client the round trips;
# the clients' order turns from round to round, so that load from elsewhere on the machine
# falls on all of them alike.
# Environment:
#   TT_COMPARE_BASELINE=PATH   a second bench_cms (an earlier build) measured in the same rounds
#   TT_COMPARE_SECONDS=S       measuring time per workload (3)
#   TT_COMPARE_WARMUP=S        the Java runs' warm-up for the JIT (15); bench_cms warms up with a
#                              few batches or round trips per workload
#   TT_COMPARE_SIZES="S..."    the message sizes of the throughput workloads (100 1024 16384 65536)
#   TT_COMPARE_ROUNDTRIPS=0    leaves the round trips out
#   TT_COMPARE_CPUS=LIST       the CPUs the clients run on (taskset -c LIST), for instance 6,7
#   TT_COMPARE_BROKER_CPUS=LIST the CPUs the broker runs on
set -euo pipefail
build=${1:?usage: java_compare.sh BUILD_DIR [ROUNDS]}
rounds=${2:-5}
seconds=${TT_COMPARE_SECONDS:-3}
warmup=${TT_COMPARE_WARMUP:-15}
baseline=${TT_COMPARE_BASELINE:-}
pin=()
[ -n "${TT_COMPARE_CPUS:-}" ] && pin=(taskset -c "$TT_COMPARE_CPUS")
brokerpin=()
[ -n "${TT_COMPARE_BROKER_CPUS:-}" ] && brokerpin=(taskset -c "$TT_COMPARE_BROKER_CPUS")
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/cms
bench=$build/bench/bench_cms
export LC_ALL=C.UTF-8
dir=$build/bench-broker
${brokerpin[@]+"${brokerpin[@]}"} "$root/scripts/broker" start "$dir" 61700 > /dev/null
trap '"$root/scripts/broker" stop "$dir"' EXIT
url=$(cat "$dir/url")
# The Java client watches the temporary-destination advisories unless told not to; the
# broker's rules grant clients no read on those topics, as a deployment's do not.
jurl="$url?jms.watchTopicAdvisories=false"
# The rules dispatch at most 64 messages at a time to a topic consumer; a DUPS_OK consumer of
# the Java client that counts on its own default (32766) acknowledges only after half of that
# and so waits for replies the broker holds back: the round trips tell it the real prefetch.
rrurl="$jurl&jms.prefetchPolicy.topicPrefetch=64"

jars=/usr/share/java
cp="$jars/activemq-client.jar:$jars/geronimo-jms_1.1_spec.jar:$jars/geronimo-j2ee-management-1.1-spec.jar"
cp="$cp:$jars/hawtbuf.jar:$jars/slf4j-api.jar:$jars/slf4j-nop.jar:$dir/classes"
mkdir -p "$dir/classes"
javac -nowarn -cp "$cp" -d "$dir/classes" "$here/Throughput.java" "$here/RequestReply.java"

sizes=${TT_COMPARE_SIZES:-100 1024 16384 65536}
throughput=()
for size in $sizes; do throughput+=("tp:$size:AUTO" "tp:$size:DUPS_OK"); done
roundtrips=(rr:async rr:sync)
kinds=(tp rr)
[ "${TT_COMPARE_ROUNDTRIPS:-1}" = 0 ] && kinds=(tp)
clients=(java cms)
[ -n "$baseline" ] && clients+=(before)
# The Java client speaks the tight encoding unless told otherwise; bench_cms speaks the loose
# one, whose frames the broker builds in a buffer of its own before writing them. With
# TT_COMPARE_LOOSE=1 the Java client's throughput is measured a second time with the loose
# encoding too ("java-loose"), the same wire format as bench_cms.
[ "${TT_COMPARE_LOOSE:-0}" = 1 ] && clients+=(java-loose)
results=$dir/results
: > "$results"

# Each prints "WORKLOAD RATE" lines (messages or round trips per second).
java_throughput() {  # [URL]
    local shapes=()
    for w in "${throughput[@]}"; do shapes+=("${w#tp:}"); done
    ${pin[@]+"${pin[@]}"} java -cp "$cp" Throughput "${1:-$jurl}" "$warmup" "$seconds" "${shapes[@]}" |
        sed -n 's/^java throughput size=\([0-9]*\) mode=\([A-Z_]*\) .*rate=\([0-9]*\)$/tp:\1:\2 \3/p'
}
java_roundtrips() {
    ${pin[@]+"${pin[@]}"} java -cp "$cp" RequestReply "$rrurl" 10000 async "$warmup" |
        sed -n 's/^java request\/reply mode=\([a-z]*\) .*rate=\([0-9]*\)$/rr:\1 \2/p'
    ${pin[@]+"${pin[@]}"} java -cp "$cp" RequestReply "$rrurl&jms.alwaysSyncSend=true" 10000 sync "$warmup" |
        sed -n 's/^java request\/reply mode=\([a-z]*\) .*rate=\([0-9]*\)$/rr:\1 \2/p'
}
cms_run() {
    TT_BENCH_BROKER_URL=$url ${pin[@]+"${pin[@]}"} "$1" --benchmark_filter="$2" --benchmark_min_time="$seconds" \
        --benchmark_format=csv 2> /dev/null |
        awk -F, '/^name,/ { for (i = 1; i <= NF; i++) { if ($i == "items_per_second") c = i
                                                          if ($i == "error_message") e = i }
                             next }
                 e && $e != "" { print "bench_cms: " $0 > "/dev/stderr"; next }
                 c && $c != "" {
                     n = $1; gsub(/"/, "", n)
                     if (n ~ /^BM_Throughput/) {
                         split(n, p, "/"); sub("size:", "", p[2]); sub("ack:", "", p[3])
                         w = "tp:" p[2] ":" (p[3] == 0 ? "AUTO" : "DUPS_OK")
                     } else {
                         split(n, p, "/"); w = "rr:" (p[2] == 1 ? "async" : "sync")
                     }
                     printf "%s %.0f\n", w, $c
                 }'
}
run() {  # CLIENT tp|rr
    local exe=$bench
    [ "$1" = before ] && exe=$baseline
    case $1:$2 in
        java:tp) java_throughput ;;
        java-loose:tp) java_throughput "$jurl&wireFormat.tightEncodingEnabled=false" ;;
        java-loose:rr) ;;
        java:rr) java_roundtrips ;;
        *:tp) cms_run "$exe" "^BM_Throughput/size:(${sizes// /|})/" ;;
        *:rr) cms_run "$exe" '^BM_RequestReply/' ;;
    esac
}

echo "broker $url; $rounds rounds, ${seconds} s per workload, Java warm-up ${warmup} s;" \
     "clients on CPUs ${TT_COMPARE_CPUS:-any}, broker on ${TT_COMPARE_BROKER_CPUS:-any};" \
     "load: $(uptime | sed 's/.*load average: //')"
cms_run "$bench" '^BM_Throughput/size:1024/ack:0/' > /dev/null  # warms up the broker
for round in $(seq 1 "$rounds"); do
    n=${#clients[@]}
    for kind in "${kinds[@]}"; do
        for k in $(seq 0 $((n - 1))); do
            c=${clients[$(((k + round) % n))]}
            [ "$c:$kind" = java-loose:rr ] && continue
            got=$(run "$c" "$kind" || true)
            [ -n "$got" ] || echo "round $round: $c failed on the $kind workloads" >&2
            echo "$got" | awk -v c="$c" -v r="$round" 'NF == 2 { print $1, c, $2, r }' >> "$results"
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
# The ratios of A to B round by round (each round's runs are an interleaved pair): their
# median and range, "1.23x (1.01-1.40)".
pair_ratios() {
    awk -v w="$1" -v a="$2" -v b="$3" '$1 == w && $2 == a { x[$4] = $3 } $1 == w && $2 == b { y[$4] = $3 }
        END { for (r in x) if ((r in y) && y[r] > 0) print x[r] / y[r] }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) { print "-"; exit }
                                  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                                  printf "%.2fx (%.2f-%.2f)\n", m, v[1], v[NR] }'
}

echo
echo "Median rates over $rounds rounds (messages or round trips per second; ratio > 1: faster"
echo "than the second named)"
if [ -n "$baseline" ]; then
    printf "%-17s %9s %9s %9s %9s %12s %11s  %s\n" workload java cms before cms/java before/java \
        cms/before "cms/java by round: median (range)"
else
    printf "%-17s %9s %9s %9s  %s\n" workload java cms cms/java "cms/java by round: median (range)"
fi
workloads=("${throughput[@]}")
[ ${#kinds[@]} = 2 ] && workloads+=("${roundtrips[@]}")
for w in "${workloads[@]}"; do
    j=$(median "$w" java)
    c=$(median "$w" cms)
    if [ -n "$baseline" ]; then
        b=$(median "$w" before)
        printf "%-17s %9s %9s %9s %9s %12s %11s  %s\n" "$w" "$j" "$c" "$b" "$(ratio "$c" "$j")" \
            "$(ratio "$b" "$j")" "$(ratio "$c" "$b")" "$(pair_ratios "$w" cms java)"
    else
        printf "%-17s %9s %9s %9s  %s\n" "$w" "$j" "$c" "$(ratio "$c" "$j")" \
            "$(pair_ratios "$w" cms java)"
    fi
done
if [ "${TT_COMPARE_LOOSE:-0}" = 1 ]; then
    echo
    echo "Against the Java client with the loose encoding:"
    printf "%-17s %9s %9s %9s  %s\n" workload java-loose cms cms/java-loose \
        "cms/java-loose by round: median (range)"
    for w in "${throughput[@]}"; do
        j=$(median "$w" java-loose)
        c=$(median "$w" cms)
        printf "%-17s %9s %9s %9s  %s\n" "$w" "$j" "$c" "$(ratio "$c" "$j")" \
            "$(pair_ratios "$w" cms java-loose)"
    done
fi
echo "load at the end: $(uptime | sed 's/.*load average: //')"
echo "all rates: $results"
