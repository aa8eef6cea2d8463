#!/usr/bin/python3
"""The frame-cost table of several plays of the demo replay: for each screen
the replay photographs, the dearest frame on the way to it, each frame
counted at its cheapest play.

    frame_cost_table.py [--replay REPLAY] DIR [DIR ...]

Each DIR is one play's output folder for one picture set (the runN.costs
files that demo_replay.py leaves, e.g. OUT/640x480). On a machine that other
programs keep busy, a frame's real time grows by whatever they take from it;
the cheapest of a few plays shows the frame's own work.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
from frame_cost_figures import least_of_repeats, period_costs, print_screen_table  # noqa: E402
from replay_script import read_replay  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--replay", default=os.path.join(HERE, "replay.txt"))
    parser.add_argument("plays", nargs="+", metavar="DIR")
    args = parser.parse_args()
    runs = read_replay(args.replay)
    periods_by_run = []
    for run in runs:
        paths = [os.path.join(play, "run%d.costs" % run.number) for play in args.plays]
        missing = [path for path in paths if not os.path.exists(path)]
        if missing:
            sys.exit("no frame costs " + " ".join(missing))
        periods_by_run.append(least_of_repeats([period_costs(path) for path in paths]))
    print_screen_table(runs, periods_by_run, "frame cost per screen, cheapest of %d plays:" % len(args.plays))
    after_start = [cost for periods in periods_by_run for period, cost in periods.items() if period != 0]
    print("worst frame after start-up: %.2f ms; frames over 16 ms: %d" % (max(after_start, default=0.0),
                                                                        sum(1 for cost in after_start if cost > 16)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
