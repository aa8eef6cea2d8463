"""A run's frame costs ("--frame-costs" files): its length on the program
clock, the work of each frame period, and the dearest frame on the way to
each screen the replay photographs."""

FRAME_PERIOD_MS = 16


def virtual_length(costs_path):
    """The run's last instant on the program clock: its last frame-costs line."""
    last = 0
    with open(costs_path, encoding="ascii") as source:
        for line in source:
            last = int(line.split()[0])
    return last


def period_costs(path):
    """{period number: work in ms of real time} of one frame-costs file: the
    dearest instant of virtual time in each 16 ms, since a frame's work all
    happens at one."""
    periods = {}
    with open(path, encoding="ascii") as source:
        for line in source:
            virtual_ms, real_us = (int(word) for word in line.split())
            period = virtual_ms // FRAME_PERIOD_MS
            periods[period] = max(periods.get(period, 0), real_us / 1000)
    return periods


def frame_costs(paths):
    """The work of every frame period of every file, in ms, cheapest first."""
    return sorted(cost for path in paths for cost in period_costs(path).values())


def least_of_repeats(repeats):
    """Frame costs of one run played several times: each period's cheapest
    repeat. The virtual clock gives every repeat the same frames, so what the
    other programs of a busy machine add to a frame shows in some repeats
    only, while the frame's own work shows in all."""
    periods = set().union(*repeats)
    return {period: min(repeat.get(period, 0) for repeat in repeats) for period in periods}


def screen_rows(run, periods):
    """(screen, from ms, to ms, worst frame ms, at ms) for each stretch of the
    run that ends in one of its screenshots, then the stretch after the last;
    the frame at 0 (start-up) is a row of its own."""
    rows = [("start-up", 0, 0, periods.get(0, 0.0), 0)]
    bounds = [(time, name) for time, name, _ in run.shots]
    last = max(periods, default=0) * FRAME_PERIOD_MS + FRAME_PERIOD_MS
    bounds.append((last, "(to the end)"))
    start = FRAME_PERIOD_MS
    for end, name in bounds:
        inside = [(cost, period) for period, cost in periods.items()
                  if start <= period * FRAME_PERIOD_MS < end]
        worst, period = max(inside, default=(0.0, start // FRAME_PERIOD_MS))
        rows.append((name, start, end, worst, period * FRAME_PERIOD_MS))
        start = end
    return rows


def print_screen_table(runs, periods_by_run, heading):
    print(heading)
    for run, periods in zip(runs, periods_by_run):
        for name, start, end, worst, at in screen_rows(run, periods):
            print("  run %d %-24s %7d-%-7d ms  worst frame %7.2f ms at %d ms" % (run.number, name, start, end, worst,
                                                                                 at))
