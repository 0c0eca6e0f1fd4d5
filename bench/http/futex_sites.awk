# Reads `perf script -F tid,time,event,ip,sym,dso` of a recording of syscalls:sys_enter_futex and
# syscalls:sys_exit_futex with call stacks, and prints one line per call site: the share of the
# futex calls, the time the threads spent in them (enter to exit of the same thread), the kind
# (wait: the thread slept on a lock or condition; wake: it woke a waiter), the lock's call site (the
# first frame outside the C library's lock code; inside a library without symbols, the library and
# the first named frame above it) and the first frame of our own code above it.
# Given on-CPU samples (cpu-clock) instead, it counts the samples taken in lock code (the lock
# function, its call site, our frame), as shares of all samples.
#   awk -v lines=N -f futex_sites.awk
function base(path) { sub(/.*\//, "", path); return path }
function flush(   i, s, what, site, owner, key) {
  if (n == 0) return
  what = ""; site = ""; owner = ""
  for (i = 1; i <= n; i++) {
    s = sym[i]
    if (what == "" && s ~ /lll_lock_wait|futex_abstimed_wait|futex_wait/) what = "wait"
    if (what == "" && s ~ /lll_lock_wake|futex_wake|cond_signal|cond_broadcast/) what = "wake"
    if (site == "" && dso[i] !~ /libc\.so/ && s !~ /^(__GI_|lll_|__futex|futex|___?pthread|__pthread|__condvar)/) {
      site = s
      if (s ~ /^\[unknown\]$/ || s ~ /^0x/) {
        site = base(dso[i])
        for (j = i + 1; j <= n; j++) if (sym[j] !~ /^\[unknown\]$/ && sym[j] !~ /^0x/) { site = site " in " sym[j]; break }
      }
    }
    if (owner == "" && s ~ /^qv::/) owner = s
  }
  if (what == "") what = "futex"
  for (i = 1; i <= n; i++) if (sym[i] ~ /pthread_cond_(timed)?wait|condvar::wait/) { what = what ", condition"; break }
  key = sprintf("%-15s | %-60.60s | %.70s", what, site, owner)
  if (event !~ /futex/) {  # an on-CPU sample: counted when it is in lock code
    cpu = 1; total++
    if (sym[1] ~ /mutex|rwlock|lll_lock|futex|cond_(wait|signal|broadcast)|condvar/) {
      key = sprintf("%-15s | %-60.60s | %.70s", sym[1], site, owner)
      calls[key]++
    }
  } else if (event ~ /sys_enter_futex/) {
    calls[key]++; total++
    pending[tid] = key; since[tid] = when
  } else if (tid in pending) {
    spent[pending[tid]] += when - since[tid]; spent_total += when - since[tid]
    delete pending[tid]
  }
  n = 0
}
/^ *[0-9]+ +[0-9]+\.[0-9]+: / {  # an event: thread id (padded), time, event name
  flush()
  tid = $1; when = $2 + 0; sub(/:$/, "", when); event = $3
  next
}
/^[ \t]*$/ { flush(); next }
{
  line = $0
  sub(/^[ \t]+[0-9a-f]+ /, "", line)
  d = ""
  if (match(line, / \([^()]*\)$/)) { d = substr(line, RSTART + 2, RLENGTH - 3); line = substr(line, 1, RSTART - 1) }
  n++; sym[n] = line; dso[n] = d
}
END {
  flush()
  out = "sort -k3,3nr -k1,1nr | awk \"NR <= " lines "\""
  if (cpu) {
    printf "%7s %7s  %-15s | %-60s | %s\n", "samples", "share", "lock function", "call site", "first frame of ours"
    out = "sort -k1,1nr | awk \"NR <= " lines "\""
    for (k in calls) { printf "%7d %6.2f%%  %s\n", calls[k], 100 * calls[k] / total, k | out; in_locks += calls[k] }
    close(out)
    printf "%7d %6.2f%%  (all samples in lock code, of %d)\n", in_locks, 100 * in_locks / total, total
    exit
  }
  printf "%7s %7s %9s  %-15s | %-60s | %s\n", "calls", "share", "thread-s", "kind", "call site", "first frame of ours"
  for (k in calls) printf "%7d %6.2f%% %9.2f  %s\n", calls[k], 100 * calls[k] / total, spent[k], k | out
  close(out)
  printf "%7d %6.2f%% %9.2f  (all futex calls)\n", total, 100, spent_total
}
