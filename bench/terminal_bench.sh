#!/bin/sh
# Terminal figures of the built program, measured in tmux at 80 x 25:
#   bytes sent for one Down within the page, for one Down that scrolls the list,
#   for the repaint after a dialog closes; time to the first full frame; CPU and
#   resident memory while idle for 10 s.
# Usage: bench/terminal_bench.sh [path/to/kyp2]   (default: build/kyp2)
set -eu
BIN=$(realpath "${1:-build/kyp2}")
DIR=$(mktemp -d)
trap 'tmux -S "$DIR/tmux.sock" kill-server 2>/dev/null || true; rm -rf "$DIR"' EXIT
mkdir "$DIR/files"
i=0
while [ $i -lt 500 ]; do
    printf 'data %d\n' $i > "$DIR/files/FILE$(printf %04d $i).TXT"
    i=$((i + 1))
done

OUT="$DIR/out.bin"
: > "$OUT"
start_ns=$(date +%s%N)
env -i PATH=/usr/bin:/bin HOME="$DIR" TERM=xterm-256color LANG=C.UTF-8 \
    KYP_DRIVES="C=$DIR/files" \
    tmux -S "$DIR/tmux.sock" -f /dev/null \
    set -g status off \; set -g default-terminal xterm-256color \; \
    set -g remain-on-exit on \; set -g default-shell /bin/sh \; \
    new-session -d -s t -x 80 -y 25 -c "$DIR/files" "$BIN" \; \
    pipe-pane -t t -o "cat >> $OUT"

# The first frame is complete when the status panel shows the file count.
while ! tmux -S "$DIR/tmux.sock" capture-pane -p -t t | grep -q "FILE0000"; do
    sleep 0.001
done
end_ns=$(date +%s%N)
echo "first frame: $(( (end_ns - start_ns) / 1000000 )) ms (includes starting tmux)"

settle() { sleep 0.4; }
measure() {  # $1 label, rest: keys
    label=$1; shift
    settle
    before=$(stat -c %s "$OUT")
    tmux -S "$DIR/tmux.sock" send-keys -t t "$@"
    settle
    after=$(stat -c %s "$OUT")
    echo "$label: $((after - before)) bytes"
}
measure "Down within the page" Down
i=0; while [ $i -lt 16 ]; do tmux -S "$DIR/tmux.sock" send-keys -t t Down; i=$((i + 1)); done
measure "Down that scrolls the list" Down
measure "open a dialog (Alt+F1: drive box)" M-F1
measure "close it (Esc)" Escape

PID=$(tmux -S "$DIR/tmux.sock" display -p -t t '#{pane_pid}')
t0=$(awk '{print $14 + $15}' "/proc/$PID/stat")
sleep 10
t1=$(awk '{print $14 + $15}' "/proc/$PID/stat")
hz=$(getconf CLK_TCK)
echo "idle CPU over 10 s: $(echo "$t0 $t1 $hz" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / 10}') % of one core"
echo "resident memory idle: $(awk '/VmRSS/ {print $2, $3}' "/proc/$PID/status")"
tmux -S "$DIR/tmux.sock" send-keys -t t M-x
