#!/bin/sh
# Terminal figures of the built program, measured in tmux at 80 x 25 over a directory
# of 500 files: bytes sent for one Down within the page, for one Down that scrolls the
# list, for opening and closing a dialog (the Quit box of Esc); time to the first full
# frame; CPU and resident memory while idle for 10 s; time until 300 Downs sent at once
# are handled and until a pasted text of 40 and of 200 characters is taken in (medians
# of 3); resident memory after starting in a directory of 100,000 files.
# Usage: bench/terminal_bench.sh [path/to/kyp2]   (default: build/kyp2)
# Needs tmux and perl (its Time::HiRes time-stamps what the program writes).
set -eu
BIN=$(realpath "${1:-build/kyp2}")
DIR=$(mktemp -d)
SOCK="$DIR/tmux.sock"
trap 'tmux -S "$SOCK" kill-server 2>/dev/null || true; rm -rf "$DIR"' EXIT
mkdir "$DIR/files"
i=0
while [ $i -lt 500 ]; do
    printf 'data %d\n' $i > "$DIR/files/FILE$(printf %04d $i).TXT"
    i=$((i + 1))
done

OUT="$DIR/out.bin"      # every byte the program wrote
TIMES="$DIR/times.log"  # "seconds total-bytes" after each piece tmux passed on
: > "$OUT"
: > "$TIMES"
cat > "$DIR/log.pl" <<'EOF'
use Time::HiRes qw(time);
open(my $o, '>>', $ARGV[0]) or die; open(my $t, '>>', $ARGV[1]) or die;
binmode STDIN; binmode $o;
my $total = 0;
while (my $n = sysread(STDIN, my $buf, 65536)) {
    syswrite($o, $buf); $total += $n;
    syswrite($t, sprintf("%.6f %d\n", time, $total));
}
EOF
tm() { tmux -S "$SOCK" "$@"; }
size() { stat -c %s "$OUT"; }

# The pane notes the time, then becomes the program (so pane_pid is the program).
env -i PATH=/usr/bin:/bin HOME="$DIR" TERM=xterm-256color LANG=C.UTF-8 \
    KYP_DRIVES="C=$DIR/files" \
    tmux -S "$SOCK" -f /dev/null \
    set -g status off \; set -g default-terminal xterm-256color \; \
    set -g remain-on-exit on \; set -g default-shell /bin/sh \; \
    new-session -d -s t -x 80 -y 25 -c "$DIR/files" \
        "perl -MTime::HiRes=time -e 'printf \"%.6f\n\", time' > '$DIR/t0'; exec '$BIN'" \; \
    pipe-pane -t t -o "perl '$DIR/log.pl' '$OUT' '$TIMES'"

# The first complete frame: the list shows its first file and the status panel its
# file count; its time is that of the piece of output that completed it. Between
# "Matching:" and the count the renderer may send attributes or cursor moves.
n=0
until tm capture-pane -p -t t | grep -q "Matching:  500"; do
    n=$((n + 1)); [ $n -lt 5000 ] || { echo "no frame"; exit 1; }
    sleep 0.002
done
sleep 0.2
t0=$(cat "$DIR/t0")
perl -e '
    my ($t0, $out, $times) = @ARGV;
    open(my $f, "<", $out) or die; binmode $f; my $all = do { local $/; <$f> };
    my $at = 0;
    while ($all =~ /Matching:(?:\s|\e\[[0-9;:?<>=]*[ -\/]*[\@-~])*500/g) { $at = pos($all); last; }
    $at or die "no complete frame in the output\n";
    open(my $t, "<", $times) or die;
    while (<$t>) { my ($s, $total) = split; if ($total >= $at) { printf "first frame: %.1f ms\n", ($s - $t0) * 1000; last; } }
' "$t0" "$OUT" "$TIMES"

# The clock writes when its seconds change; a key goes right after a tick, so that
# the next tick falls outside the measuring window.
after_tick() {
    s=$(size)
    while [ "$(size)" = "$s" ]; do sleep 0.002; done
    sleep 0.03
}
measure() {  # $1 label, rest: keys
    label=$1; shift
    after_tick
    before=$(size)
    tm send-keys -t t "$@"
    sleep 0.4
    after=$(size)
    echo "$label: $((after - before)) bytes"
}
# The cells the bytes from $before to $after drew: how many, and their bounding box.
drawn() {
    perl -e '
        my ($out, $from, $to) = @ARGV;
        open(my $f, "<", $out) or die; binmode $f; seek($f, $from, 0);
        read($f, my $b, $to - $from);
        my ($r, $c) = (0, 0); my %cells;
        while (length $b) {
            if ($b =~ s/^\e\[(\d*)(?:;(\d*))?H//) { $r = ($1 || 1) - 1; $c = ($2 || 1) - 1; }
            elsif ($b =~ s/^\e\[(\d*)C//) { $c += $1 || 1; }
            elsif ($b =~ s/^\e\[(\d*)X//) { $cells{"$r,$_"} = 1 for $c .. $c + ($1 || 1) - 1; }
            elsif ($b =~ s/^\e\[K//) { $cells{"$r,$_"} = 1 for $c .. 79; }
            elsif ($b =~ s/^\e\[[0-9;?<>= ]*[\x40-\x7e]//) { }
            elsif ($b =~ s/^\r//) { $c = 0; }
            elsif ($b =~ s/^([\x20-\x7e]|[\xc0-\xf7][\x80-\xbf]*)//) { $cells{"$r,$c"} = 1; $c++; }
            else { substr($b, 0, 1) = ""; }
        }
        # Rows 0 and 24 (menu bar, key line) apart: the program itself redraws them
        # when a box takes or gives back the keyboard.
        my @rc = grep { $_->[0] > 0 && $_->[0] < 24 } map { [split /,/] } keys %cells;
        my $edge = keys(%cells) - @rc;
        my ($r0, $r1, $c0, $c1) = (99, -1, 99, -1);
        for (@rc) { $r0 = $_->[0] if $_->[0] < $r0; $r1 = $_->[0] if $_->[0] > $r1;
                    $c0 = $_->[1] if $_->[1] < $c0; $c1 = $_->[1] if $_->[1] > $c1; }
        printf "%d cells in rows %d-%d, columns %d-%d; %d cells of rows 0 and 24",
            scalar(@rc), $r0, $r1, $c0, $c1, $edge;
    ' "$OUT" "$before" "$after"
}
row() { tm capture-pane -p -t t | sed -n "$(($1 + 1))p"; }

after_tick
s0=$(size); after_tick; s1=$(size)
echo "clock tick (for reference): $((s1 - s0)) bytes"

measure "Down within the page" Down
echo "  drew $(drawn)"
# Down to the last row of the page; the next Down scrolls the list by one line.
while ! row 20 | grep -q "$(row 2 | grep -o '[0-9]*/500' | cut -d/ -f1 | awk '{printf "FILE%04d", $1 - 1}')"; do
    tm send-keys -t t Down
    sleep 0.05
done
top=$(row 3 | grep -o 'FILE[0-9]*')
measure "Down that scrolls the list" Down
echo "  drew $(drawn)"
[ "$(row 3 | grep -o 'FILE[0-9]*')" != "$top" ] || echo "  (warning: the list did not scroll)"

plain="$DIR/plain.txt"; boxed="$DIR/boxed.txt"
tm capture-pane -p -t t > "$plain"
tail -n +2 "$plain" > "$DIR/plain.rest"  # row 0 holds the clock
measure "open a dialog (Esc: the Quit box)" Escape
echo "  drew $(drawn)"
tm capture-pane -p -t t > "$boxed"
grep -q "Quit KYP/2" "$boxed" || echo "  (warning: the Quit box did not open)"
measure "close it (Esc)" Escape
echo "  drew $(drawn)"
echo "  cells the dialog changed (text, shadow attributes not counted): $(
    perl -CSD -e 'open(my $a, "<", $ARGV[0]); open(my $b, "<", $ARGV[1]); my $n = 0;
        for my $r (0..24) { my $x = <$a> // ""; my $y = <$b> // ""; chomp $x; chomp $y;
            $x .= " " x (80 - length $x); $y .= " " x (80 - length $y);
            for my $c (0..79) { $n++ if substr($x, $c, 1) ne substr($y, $c, 1) } }
        print $n' "$plain" "$boxed")"
tm capture-pane -p -t t | tail -n +2 | cmp -s - "$DIR/plain.rest" ||
    echo "  (warning: the screen after closing differs)"

PID=$(tm display -p -t t '#{pane_pid}')
c0=$(awk '{print $14 + $15}' "/proc/$PID/stat")
sleep 10
c1=$(awk '{print $14 + $15}' "/proc/$PID/stat")
hz=$(getconf CLK_TCK)
echo "idle CPU over 10 s: $(echo "$c0 $c1 $hz" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / 10}') % of one core"
echo "resident memory idle: $(awk '/VmRSS/ {print $2, $3}' "/proc/$PID/status")"

now() { perl -MTime::HiRes=time -e 'printf "%.6f", time'; }
# Polls the screen until the extended regular expression $1 is on it ($2 = 1) or
# gone from it ($2 = 0).
wait_screen() {
    n=0
    while :; do
        if tm capture-pane -p -t t | grep -qE -- "$1"; then [ "$2" = 1 ] && return 0
        else [ "$2" = 0 ] && return 0; fi
        n=$((n + 1)); [ $n -lt 5000 ] || { echo "  (warning: timed out waiting for $1)" >&2; tm capture-pane -p -t t | head -4 >&2; return 1; }
        sleep 0.002
    done
}
ms_since() { echo "$1 $(now)" | awk '{printf "%.0f\n", ($2 - $1) * 1000}'; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# 300 Downs in one send-keys call: from the first file (Ctrl+Home) until the cursor bar is on
# entry 301 (the header's "301/500").
for rep in 1 2 3; do
    tm send-keys -t t C-Home
    wait_screen '(^|[^0-9])1/500' 1
    sleep 0.1
    t1=$(now)
    tm send-keys -t t -N 300 Down
    wait_screen '(^|[^0-9])301/500' 1
    ms_since "$t1"
done > "$DIR/downs.txt"
echo "300 Downs at once, until all are handled: $(median < "$DIR/downs.txt") ms (runs: $(tr '\n' ' ' < "$DIR/downs.txt"))"

# A text pasted into the mark mask box (+) with tmux's bracketed paste, then Esc: the
# time until the box closes, so until every pasted character has been taken in.
paste_run() {  # $1 characters
    text=$(perl -e 'print join "", map { ("a".."z")[$_ % 26] } 0 .. $ARGV[0] - 1' "$1")
    tm set-buffer -b bench "$text"
    for rep in 1 2 3; do
        tm send-keys -t t +
        wait_screen 'Mask:' 1
        sleep 0.1
        t1=$(now)
        tm paste-buffer -p -b bench -t t
        tm send-keys -t t Escape
        wait_screen 'Mask:' 0
        ms_since "$t1"
        sleep 0.1
    done > "$DIR/paste$1.txt"
    echo "paste of $1 characters, until taken in: $(median < "$DIR/paste$1.txt") ms (runs: $(tr '\n' ' ' < "$DIR/paste$1.txt"))"
}
paste_run 40
paste_run 200
tm send-keys -t t M-x

# Start-up in a directory of 100,000 files: resident memory once the first frame is up.
mkdir "$DIR/many"
perl -e 'for (0 .. 99999) { open(my $f, ">", sprintf("%s/f%06d.dat", $ARGV[0], $_)) or die; }' "$DIR/many"
tm kill-server 2>/dev/null || true
env -i PATH=/usr/bin:/bin HOME="$DIR" TERM=xterm-256color LANG=C.UTF-8 \
    KYP_DRIVES="C=$DIR/many" \
    tmux -S "$SOCK" -f /dev/null \
    set -g status off \; set -g default-terminal xterm-256color \; \
    set -g remain-on-exit on \; set -g default-shell /bin/sh \; \
    new-session -d -s t -x 80 -y 25 -c "$DIR/many" "exec '$BIN'"
n=0
until tm capture-pane -p -t t | grep -qE "Matching:|KYP[0-9]+:"; do
    n=$((n + 1)); [ $n -lt 5000 ] || { echo "no frame in the large directory"; exit 1; }
    sleep 0.002
done
sleep 1
PID=$(tm display -p -t t '#{pane_pid}')
echo "resident memory after start in 100,000 files: $(awk '/VmRSS/ {print $2, $3}' "/proc/$PID/status") (peak $(awk '/VmHWM/ {print $2, $3}' "/proc/$PID/status"))"
tm send-keys -t t M-x
