# The machine tier's cases, run by the emulated PC's runner as root. Each line "@@<case> <text>" on the
# console is what the host's machine_check.py judges; times are the emulated PC's monotonic clock in
# ms. The order matters: open_close needs the first open of ttyS1 since boot.
export QT_QPA_PLATFORM=offscreen HOME=/home/bench XDG_RUNTIME_DIR=/run/user/1000
export DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus
bench="machine_probe as 1000 1000 20,1000"
outsider="machine_probe as 1001 1001 -"
case=setup

say() { echo "@@$case $*"; }
now() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }
mark() { say "mark $(now) $*"; }
# up <service>: waits until the name is owned on the bus, 90 s at most.
up() {
    n=0
    until $bench dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:org.benchinstruments.$1" 2>/dev/null | grep -q 'boolean true'; do
        n=$((n + 1))
        [ $n -lt 900 ] || { say "never up: $1"; return 1; }
        sleep 0.1
    done
}
# call <Instrument.COMn> <method> [<argument>]
call() {
    $bench dbus-send --session --print-reply --dest="org.benchinstruments.$1" /Instrument \
        "org.benchinstruments.${1%%.*}.$2" $3 >/dev/null || say "call failed: $*"
}
# said <name> <file>: what a program said on standard error
said() { while IFS= read -r line; do say "said $1: $line"; done <"$2"; }
# waitsaid <file>: until a program has said something, 60 s at most
waitsaid() {
    n=0
    until [ -s "$1" ] || [ $n -ge 600 ]; do n=$((n + 1)); sleep 0.1; done
}
ends() { kill -"$1" "$2"; wait "$2" 2>/dev/null; }
mcr() { machine_probe reg 0x2F8 4; }
# start <program file> <name> <service>: starts a program as bench, its PID in $pid and its standard
# error in /tmp/<name>.err, and waits until it owns its bus name.
start() {
    $bench "$1" 2>"/tmp/$2.err" &
    pid=$!
    up "$3"
}
# on_off <name> <service> <seconds>: ON for that long, then OFF, then the program is ended; each step
# marked "<name> on", "<name> off", "<name> close".
on_off() {
    mark "$1 on"
    call "$2" On
    sleep "$3"
    mark "$1 off"
    call "$2" Off
    sleep 0.5
    mark "$1 close"
    ends TERM $pid
    sleep 0.5
}
# holds_tty <pid>: how many descriptors of ttyS1 the process holds.
holds_tty() { ls -l "/proc/$1/fd" | grep -c -- '-> /dev/ttyS1$'; }
# count_wave <probe's wave command…>: the meter on Brenlo.COM2 counts, from Start to Stop, the wave the
# probe makes, its readings seen on the bus.
count_wave() {
    $bench dbus-monitor --session "type='signal',member='Reading'" >/tmp/monitor &
    monitor=$!
    sleep 0.5
    call Brenlo.COM2 Start
    sleep 1.2
    machine_probe "$@" >/tmp/wave
    sleep 1.5
    call Brenlo.COM2 Stop
}
# readings: the wave made and the readings seen by count_wave.
readings() {
    sleep 0.5
    ends TERM $monitor
    while read -r line; do say "wave $line"; done </tmp/wave
    grep -A1 'member=Reading' /tmp/monitor | awk '/time=/ { split($2, t, "="); time = t[2] } /uint32/ { print "reading", time, $2 }' |
        while read -r line; do say "$line"; done
}

$bench dbus-daemon --config-file=/opt/machine/bus.conf --fork --nopidfile
sleep 1

# 1. The console (ttyS0) is never touched by the builds for COM1.
case=console
say "mcr_before $(machine_probe reg 0x3F8 4)"
for entry in machine_vorlen_ttyS0:Vorlen machine_pulmark_ttyS0:Pulmark machine_lunnick_ttyS0:Lunnick brenlo-com1:Brenlo; do
    program=${entry%%:*}
    strace -f -u bench -o /tmp/$program.strace -e trace=openat,open,ioctl,ioperm,iopl \
        /opt/machine/$program 2>/tmp/$program.err &
    tracer=$!
    up "${entry#*:}.COM1" && say "up $program"
    kill -TERM "$(pidof $program)"
    wait $tracer
    said $program /tmp/$program.err
    say "opens_console $program $(grep -c '"/dev/ttyS0"' /tmp/$program.strace)"
    say "grants $program $(grep -cE '^[0-9]+ +(ioperm|iopl)\(' /tmp/$program.strace)"
done
say "mcr_after $(machine_probe reg 0x3F8 4)"
say "console_works"

# 3. Open and close on the real driver: the first open since boot, then the next ones.
case=open_close
say "lock_before $(ls /run/lock)"
for run in first second; do
    machine_probe regwatch 0x2F8 600000 >/tmp/regwatch.$run &
    watcher=$!
    sleep 0.5
    program=machine_lunnick_ttyS1
    [ $run = first ] || program=machine_vorlen_ttyS1
    # Every ioctl of the program is held 30 ms, so that the watcher sees what the driver does at the
    # open, before the program's first ioctl on the port.
    strace -f -u bench -o /dev/null -e trace=ioctl -e inject=ioctl:delay_enter=30000 \
        /opt/machine/$program 2>/tmp/$run.err &
    pid=$!
    up "$([ $run = first ] && echo Lunnick.COM1 || echo Vorlen.COM2)"
    sleep 0.5
    mark "closed window $run"
    kill -TERM "$(pidof $program)"
    wait $pid
    sleep 0.3
    ends TERM $watcher
    say "program $run $program"
    while read -r line; do say "mcr $run $line"; done </tmp/regwatch.$run
    said $program /tmp/$run.err
    say "after $run $(mcr)"
done
# SIGTERM in the middle of a wave, with RTS high part of the time.
start /opt/machine/machine_pulmark_ttyS1 term Pulmark.COM2
call Pulmark.COM2 SetPeriodMs uint32:100
call Pulmark.COM2 On
sleep 1
say "running term $(mcr)"
ends TERM $pid
say "after term $(mcr)"
# SIGKILL with both lines high: the driver drops them at the last close; the lock file stays.
start /opt/machine/machine_vorlen_ttyS1 kill Vorlen.COM2
call Vorlen.COM2 High
say "running kill $(mcr)"
ends KILL $pid
say "after kill $(mcr)"
say "stale_lock $(cat /run/lock/LCK..ttyS1 2>/dev/null | tr -d ' ') killed $pid"
start /opt/machine/machine_pulmark_ttyS1 next Pulmark.COM2
say "next_lock $(cat /run/lock/LCK..ttyS1 2>/dev/null | tr -d ' ') next $pid"
call Pulmark.COM2 High
say "next_high $(mcr)"
ends TERM $pid
said next /tmp/next.err
say "after next $(mcr)"

# 2. The generators' lines, seen through the UART's loopback by an observer that holds the port (root
# may open a port held with TIOCEXCL). The observer changes no setting. While it holds the port a
# program's close is not the last one, so the driver drops no line then: what the lines do at the end
# is the program's own doing.
case=lines
machine_probe watch /dev/ttyS1 600000 >/tmp/watch &
watcher=$!
sleep 0.5
start /opt/machine/machine_vorlen_ttyS1 vorlen Vorlen.COM2
call Vorlen.COM2 SetSequence string:0110
call Vorlen.COM2 SetStepMs uint32:100
call Vorlen.COM2 SetRunMode string:single
call Vorlen.COM2 SetSource string:stored
mark "vorlen on"
call Vorlen.COM2 On
sleep 2
mark "vorlen close"
ends TERM $pid
sleep 0.5
start /opt/machine/machine_pulmark_ttyS1 pulmark Pulmark.COM2
call Pulmark.COM2 SetPeriodMs uint32:100
call Pulmark.COM2 SetDutyPercent uint32:30
on_off pulmark Pulmark.COM2 3
start /opt/machine/machine_lunnick_ttyS1 lunnick Lunnick.COM1
call Lunnick.COM1 SetPeriod uint32:1
call Lunnick.COM1 SetUnit string:s
on_off lunnick Lunnick.COM1 3.2
mark "end"
ends TERM $watcher
while read -r line; do say "cts_dsr $line"; done </tmp/watch
for program in vorlen pulmark lunnick; do said $program /tmp/$program.err; done

# 4. Exclusive use.
case=exclusive
start /opt/machine/machine_vorlen_ttyS1 first Vorlen.COM2
first=$pid
say "first $first"
$bench /opt/machine/machine_vorlen_ttyS1 2>/tmp/second.err &
second=$!
waitsaid /tmp/second.err
said second /tmp/second.err
say "second_running $(kill -0 $second 2>/dev/null && echo yes || echo no)"
say "user_open $($bench machine_probe busy /dev/ttyS1)"
ends TERM $second
ends TERM $first
said first /tmp/first.err

# 4b. A serial terminal that locks the port with flock and writes no lock file (picocom): it and ours
# refuse each other, in both orders, and neither touches the other's port.
case=peer
# Its input a FIFO held open and empty: no end of input, and nothing left behind once it has gone.
mkfifo /tmp/peer.in
$bench picocom -q /dev/ttyS1 </tmp/peer.in >/dev/null 2>/tmp/picocom.err &
exec 9>/tmp/peer.in
n=0
until peer=$(pidof picocom) && grep -q "FLOCK .* $peer " /proc/locks; do
    n=$((n + 1))
    [ $n -lt 300 ] || { say "picocom never locked ttyS1"; break; }
    sleep 0.1
done
say "peer $peer"
say "mcr_before $(mcr)"
$bench /opt/machine/machine_vorlen_ttyS1 2>/tmp/refused.err &
refused=$!
waitsaid /tmp/refused.err
say "mcr_after_generator $(mcr)"
$bench /opt/machine/brenlo-com2 2>/tmp/meter_refused.err &
meter=$!
waitsaid /tmp/meter_refused.err
say "mcr_after_meter $(mcr)"
ends TERM $refused
ends TERM $meter
said refused /tmp/refused.err
said meter /tmp/meter_refused.err
ends TERM $peer
exec 9>&-
# Ours first, RTS raised; picocom as root, whom exclusive use does not keep out, then tries.
start /opt/machine/machine_vorlen_ttyS1 owner Vorlen.COM2
call Vorlen.COM2 High
say "mcr_owner $(mcr)"
picocom -q -X /dev/ttyS1 </dev/null >/dev/null 2>/tmp/root_peer.err
say "root_peer_status $?"
said root_peer /tmp/root_peer.err
say "mcr_owner_after $(mcr)"
ends TERM $pid

# 5. The meter through the serial driver: a user in dialout, no capability.
case=meter_tty
start /opt/machine/brenlo-com2 meter Brenlo.COM2
say "holds_tty $(holds_tty $pid)"
say "mcr_up $(mcr)"
count_wave wave-tty /dev/ttyS1 5 30
ends TERM $pid
say "mcr_end $(mcr)"
readings
said meter /tmp/meter.err

# 6. The meter's direct way: a copy given CAP_SYS_RAWIO, on a tmpfs of the emulated PC.
case=meter_direct
mkdir -p /mnt/cap
mount -t tmpfs -o mode=755 tmpfs /mnt/cap
cp /opt/machine/brenlo-com2 /opt/machine/brenlo-com1 /mnt/cap/
setcap cap_sys_rawio+ep /mnt/cap/brenlo-com2
setcap cap_sys_rawio+ep /mnt/cap/brenlo-com1
say "mcr_before $(mcr)"
start /mnt/cap/brenlo-com2 direct Brenlo.COM2
say "holds_tty $(holds_tty $pid)"
say "mcr_up $(mcr)"
for task in /proc/$pid/task/*; do
    say "thread $(awk '/^CapEff|^NoNewPrivs/ { printf "%s%s ", $1, $2 }' $task/status)"
done
count_wave wave-io 0x2F8 5 30
say "holds_tty_end $(holds_tty $pid)"
ends TERM $pid
say "lcr_end $(machine_probe reg 0x2F8 3)"
say "mcr_end $(mcr)"
readings
said direct /tmp/direct.err
# A user who may not open ttyS1 gets no way in at all.
mkdir -p /tmp/outsider
chown 1001:1001 /tmp/outsider
chmod 700 /tmp/outsider
XDG_RUNTIME_DIR=/tmp/outsider HOME=/home/outsider strace -f -u outsider -o /tmp/outsider.strace -e trace=openat,ioperm,iopl /mnt/cap/brenlo-com2 2>/tmp/outsider.err &
tracer=$!
waitsaid /tmp/outsider.err
sleep 1
kill -TERM "$(pidof brenlo-com2)"
wait $tracer
said outsider /tmp/outsider.err
say "outsider_grants $(grep -cE '(ioperm|iopl)\(.*= 0' /tmp/outsider.strace)"
say "outsider_opens $(grep -c '"/dev/ttyS1"' /tmp/outsider.strace)"
# The copy for COM1: its UART is the console's.
strace -f -u bench -o /tmp/com1.strace -e trace=openat,ioperm,iopl /mnt/cap/brenlo-com1 2>/tmp/com1.err &
tracer=$!
up Brenlo.COM1
kill -TERM "$(pidof brenlo-com1)"
wait $tracer
said com1 /tmp/com1.err
say "com1_grants $(grep -cE '(ioperm|iopl)\(.*= 0' /tmp/com1.strace)"
say "com1_opens $(grep -c '"/dev/ttyS0"' /tmp/com1.strace)"

# 7. The tests' serial fake against the driver.
case=fakes
machine_fakes /dev/ttyS1 0x2F8 >/tmp/fakes 2>&1
say "status $?"
while read -r line; do say "step $line"; done </tmp/fakes
