#!/usr/bin/env bash
# Runs bench_cms and the broker's own Java client on the same private broker, side by side:
#   bench/cms/java_compare.sh BUILD_DIR [MESSAGES]
# Throughput: 1 KiB non-persistent bytes messages through a queue (the Java side uses the
# console's consumer and producer commands). Round trip: RequestReply.java beside
# BM_RequestReply.
set -euo pipefail
build=${1:?usage: java_compare.sh BUILD_DIR [MESSAGES]}
count=${2:-20000}
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/bench/cms
dir=$build/bench-broker
"$root/scripts/broker" start "$dir" 61700 > /dev/null
trap '"$root/scripts/broker" stop "$dir"' EXIT
url=$(cat "$dir/url")
mkdir -p "$dir/java"
cat > "$dir/java/log4j.properties" <<'PROPS'
log4j.rootLogger=INFO, stdout
log4j.appender.stdout=org.apache.log4j.ConsoleAppender
log4j.appender.stdout.layout=org.apache.log4j.PatternLayout
log4j.appender.stdout.layout.ConversionPattern=%m%n
PROPS
java_opts=(-Dlog4j.configuration="file:$dir/java/log4j.properties" -Dactivemq.home=/usr/share/activemq
           -Dactivemq.base="$dir/java" -Dactivemq.conf="$dir/java" -Dactivemq.data="$dir/java")
console=(java "${java_opts[@]}" -jar /usr/share/activemq/bin/activemq.jar)

echo "== bench_cms against $url"
TT_BENCH_BROKER_URL=$url "$build/bench/bench_cms" --benchmark_min_time=2

echo "== Java console client, $count messages of 1 KiB, non-persistent"
queue="queue://bench.java.$$"
"${console[@]}" consumer --brokerUrl "$url" --destination "$queue" --messageCount "$count" \
    > "$dir/java/consumer.out" 2>&1 &
consumer=$!
until grep -q "Consuming" "$dir/java/consumer.out" 2>/dev/null; do sleep 0.1; done
start=$(date +%s%N)
"${console[@]}" producer --brokerUrl "$url" --destination "$queue" --messageCount "$count" \
    --messageSize 1024 --persistent false > "$dir/java/producer.out" 2>&1
wait "$consumer"
end=$(date +%s%N)
produced_ms=$(grep -o "Elapsed time in milli second : [0-9]*" "$dir/java/producer.out" | grep -o "[0-9]*$")
total_ms=$(( (end - start) / 1000000 ))
echo "java producer: $count messages in $produced_ms ms ($(( count * 1000 / produced_ms )) msg/s, sending only)"
echo "java end to end (producer start to last message consumed, JVM start-up included):" \
     "$total_ms ms ($(( count * 1000 / total_ms )) msg/s)"

echo "== Java client request/reply"
cp=$(ls /usr/share/activemq/lib/*.jar | tr '\n' ':')
java -Dlog4j.configuration="file:$dir/java/log4j.properties" -cp "$cp" "$here/RequestReply.java" \
    "$url" 5000 2>&1 | grep "request/reply"
