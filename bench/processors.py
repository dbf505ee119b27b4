"""The processors a benchmark script runs its programs on, for taskset."""

import os
import time


def idlest_processors(count, allowed=None, seconds=0.5):
    """The `count` processors of `allowed` (by default those this process may run on) that were
    idlest over `seconds`, as a taskset list: on a shared machine the others' jobs on a processor
    show in every figure measured there."""
    def sample():
        times = {}
        for line in open("/proc/stat"):
            fields = line.split()
            if fields[0].startswith("cpu") and fields[0] != "cpu":
                values = [int(v) for v in fields[1:]]
                times[int(fields[0][3:])] = (values[3] + values[4], sum(values))
        return times

    if allowed is None:
        allowed = os.sched_getaffinity(0)
    before = sample()
    time.sleep(seconds)
    after = sample()
    idle = {cpu: (after[cpu][0] - before[cpu][0]) / (after[cpu][1] - before[cpu][1] + 1e-9)
            for cpu in allowed if cpu in before and cpu in after}
    chosen = sorted(sorted(idle, key=lambda cpu: -idle[cpu])[:count])
    return ",".join(str(cpu) for cpu in chosen)
