#!/usr/bin/env python3
"""Turns the raw figures of bench/run (scenario, tool, round, key, value; tab-separated) into the
table of medians, kel's ratio to each peer and each target of the benchmark, met or missed."""
import argparse
import statistics
import sys
from collections import defaultdict

MIB = 1048576.0
GIB = 1073741824.0


def load(path):
    figures = defaultdict(lambda: defaultdict(dict))  # scenario -> tool -> round -> {key: value}
    with open(path) as rows:
        for row in rows:
            parts = row.rstrip("\n").split("\t")
            if len(parts) != 5:
                continue
            scenario, tool, round_, key, value = parts
            try:
                figures[scenario][tool].setdefault(round_, {})[key] = float(value)
            except ValueError:
                pass
    return figures


def median_of(rounds, compute):
    values = []
    for values_of_round in rounds.values():
        try:
            values.append(compute(values_of_round))
        except (KeyError, ZeroDivisionError):
            pass
    return statistics.median(values) if values else None


def text(value, digits=2):
    if value is None:
        return "n/a"
    return f"{value:.{digits}f}"


def ratio(a, b):
    if a is None or b is None or b == 0:
        return None
    return a / b


def verdict(value, target, higher_is_better):
    if value is None:
        return "not measured"
    met = value >= target if higher_is_better else value <= target
    return "met" if met else "MISSED"


def table(headers, rows):
    widths = [max(len(str(h)), *(len(str(r[i])) for r in rows)) for i, h in enumerate(headers)]
    line = "  ".join(h.ljust(widths[i]) if i == 0 else h.rjust(widths[i]) for i, h in enumerate(headers))
    print("  " + line)
    print("  " + "-" * len(line))
    for r in rows:
        print("  " + "  ".join(str(c).ljust(widths[i]) if i == 0 else str(c).rjust(widths[i])
                               for i, c in enumerate(r)))


def ratio_lines(lines):
    for label, value, target, higher in lines:
        goal = (">= " if higher else "<= ") + f"{target:.2f}"
        print(f"  {label:<58} {text(value):>7}   target {goal:<8} {verdict(value, target, higher)}")


def single_file(number, title, tools, figures, size_bytes, targets):
    rounds_of = figures.get(number, {})
    if not rounds_of:
        return
    print(f"Scenario {number}: {title}")
    throughput, durable, transfer, cpu = {}, {}, {}, {}
    rows = []
    for tool in tools:
        rounds = rounds_of.get(tool, {})
        throughput[tool] = median_of(rounds, lambda r: size_bytes / MIB / r["wall_seconds"])
        # Written plus the sync of the output that the driver takes right after the program ends.
        durable_wall = median_of(rounds, lambda r: r["wall_seconds"] + r["datasync_seconds"])
        durable[tool] = median_of(rounds, lambda r: size_bytes / MIB / (r["wall_seconds"] + r["datasync_seconds"]))
        # kel only: first body byte to completion, without the tick and the probe.
        transfer[tool] = median_of({k: v for k, v in rounds.items() if v.get("transfer_seconds", -1) > 0},
                                   lambda r: size_bytes / MIB / r["transfer_seconds"])
        cpu[tool] = median_of(rounds, lambda r: r["cpu_seconds"] / (size_bytes / GIB))
        wall = median_of(rounds, lambda r: r["wall_seconds"])
        rss = median_of(rounds, lambda r: r["peak_rss_kib"] / 1024.0)
        # -1: no 250 ms poll saw the download running (a run shorter than a poll).
        start = median_of({k: v for k, v in rounds.items() if v.get("first_running_seconds", -1) >= 0},
                          lambda r: r["first_running_seconds"])
        rows.append([tool, text(wall), text(throughput[tool], 1), text(durable_wall), text(durable[tool], 1),
                     text(transfer[tool], 1) if transfer[tool] is not None else "-",
                     text(cpu[tool], 3), text(rss, 1), text(start) if start is not None else "-"])
    table(["tool", "written s", "MiB/s", "durable s", "MiB/s", "transfer MiB/s", "CPU s/GiB", "peak RSS MiB",
           "kel start s"], rows)
    lines = []
    for kel_tool, peer, kind, target in targets:
        if kind == "throughput":
            lines.append((f"{kel_tool} / {peer} written throughput", ratio(throughput.get(kel_tool), throughput.get(peer)), target, True))
        elif kind == "durable":
            lines.append((f"{kel_tool} / {peer} durable throughput", ratio(durable.get(kel_tool), durable.get(peer)), target, True))
        elif kind == "transfer":
            lines.append((f"{kel_tool} transfer / {peer} written throughput", ratio(transfer.get(kel_tool), throughput.get(peer)), target, True))
        else:
            lines.append((f"{kel_tool} / {peer} CPU per GiB", ratio(cpu.get(kel_tool), cpu.get(peer)), target, False))
    ratio_lines(lines)
    print()


def many_files(figures, count, kib):
    rounds_of = figures.get("3", {})
    if not rounds_of:
        return
    print(f"Scenario 3: {count} files of {kib} KiB")
    wall = {}
    rows = []
    for tool in ["kel-j3", "aria2c-j3", "kel-j10", "aria2c-j10"]:
        rounds = rounds_of.get(tool, {})
        wall[tool] = median_of(rounds, lambda r: r["wall_seconds"])
        cpu = median_of(rounds, lambda r: r["cpu_seconds"])
        rss = median_of(rounds, lambda r: r["peak_rss_kib"] / 1024.0)
        rows.append([tool, text(wall[tool]), text(cpu, 3), text(rss, 1)])
    table(["tool", "total s", "CPU s", "peak RSS MiB"], rows)
    # The Manager starts at most one download per one-second tick by design: what counts is the
    # time beyond that pacing.
    beyond = {tool: (wall[tool] - count * 1.0 if wall.get(tool) is not None else None) for tool in ["kel-j3", "kel-j10"]}
    print(f"  kel seconds beyond the pacing of one start per tick: j3 {text(beyond['kel-j3'])}, j10 {text(beyond['kel-j10'])}")
    ratio_lines([
        ("kel-j3 beyond pacing / aria2c-j3 total time", ratio(beyond.get("kel-j3"), wall.get("aria2c-j3")), 1.0, False),
        ("kel-j10 beyond pacing / aria2c-j10 total time", ratio(beyond.get("kel-j10"), wall.get("aria2c-j10")), 1.0, False),
    ])
    print()


def rate_limit(figures, limit, window):
    rounds_of = figures.get("4", {})
    if not rounds_of:
        return
    print(f"Scenario 4: {limit / MIB:g} MiB/s limit, {window:g} s window")
    error, burst, cpu_per_second = {}, {}, {}
    rows = []
    for tool in ["kel", "curl", "aria2c"]:
        rounds = rounds_of.get(tool, {})
        average = median_of(rounds, lambda r: r["rate_average_bps"] / MIB)
        error[tool] = median_of(rounds, lambda r: abs(r["rate_average_bps"] - limit) / limit * 100.0)
        burst[tool] = median_of(rounds, lambda r: r["rate_largest_1s_bps"] / MIB)
        cpu = median_of(rounds, lambda r: r["cpu_seconds"])
        cpu_per_second[tool] = median_of(rounds, lambda r: r["cpu_seconds"] / r["rate_window_seconds"] * 1000.0)
        rows.append([tool, text(average, 3), text(error[tool]), text(burst[tool], 2), text(cpu, 3),
                     text(cpu_per_second[tool], 2)])
    table(["tool", "average MiB/s", "error %", "largest 1 s MiB/s", "CPU s", "CPU ms per s"], rows)
    ratio_lines([
        ("kel average rate error in % (target 2)", error.get("kel"), 2.0, False),
        ("kel largest 1 s / limit", ratio(burst.get("kel"), limit / MIB), 1.05, False),
        ("kel / curl CPU per second throttled", ratio(cpu_per_second.get("kel"), cpu_per_second.get("curl")), 1.0, False),
        ("kel / curl largest 1 s burst", ratio(burst.get("kel"), burst.get("curl")), 1.0, False),
        ("kel / aria2c largest 1 s burst", ratio(burst.get("kel"), burst.get("aria2c")), 1.0, False),
    ])
    print()


def scale(figures, count):
    rounds = figures.get("5", {}).get("kel", {})
    if not rounds:
        return
    print(f"Scenario 5: {count} paused downloads in the database (kel only)")
    init = median_of(rounds, lambda r: r["init_seconds"])
    first = median_of(rounds, lambda r: r["status_first_ms"])
    poll = median_of(rounds, lambda r: r["status_median_ms"])
    summary = median_of(rounds, lambda r: r["summary_median_ms"])
    idle = median_of(rounds, lambda r: r["idle_cpu_percent"])
    shutdown = median_of(rounds, lambda r: r["shutdown_seconds"])
    save = median_of(rounds, lambda r: r["shutdown_save_seconds"])
    destroy = median_of(rounds, lambda r: r["shutdown_destroy_seconds"])
    changed_save = median_of({k: v for k, v in rounds.items() if v.get("changed_save_seconds", -1) >= 0},
                             lambda r: r["changed_save_seconds"])
    rss_init = median_of(rounds, lambda r: r["rss_after_init_kib"] / 1024.0)
    rss = median_of(rounds, lambda r: r["peak_rss_kib"] / 1024.0)
    table(["figure", "median"], [
        ["Manager::init load, s", text(init, 3)],
        ["first getDownloadsWithStatus, ms", text(first, 2)],
        ["later getDownloadsWithStatus, ms", text(poll, 2)],
        ["getDownloadSummaries, ms", text(summary, 2)],
        ["idle Manager thread, % of a core", text(idle, 1)],
        ["shut-down, nothing changed (all of Manager::deleteInstance), s", text(shutdown, 3)],
        ["  of which the Manager thread's stop and save, s", text(save, 3)],
        ["  of which freeing the objects, s", text(destroy, 3)],
        ["save of every row changed, s", text(changed_save, 3)],
        ["RSS after init, MiB", text(rss_init, 1)],
        ["peak RSS, MiB", text(rss, 1)],
    ])
    ratio_lines([
        ("load time in s (target 0.3)", init, 0.3, False),
        ("full status read in ms (target 5)", poll, 5.0, False),
        ("light status read in ms (target 2)", summary, 2.0, False),
        ("shut-down save, nothing changed, in s (target 0.1)", save, 0.1, False),
        ("save of every row changed in s (target 1)", changed_save, 1.0, False),
    ])
    print()


def window(figures, rows, links, idle_window):
    tools = figures.get("6", {})
    if not tools:
        return
    print(f"Scenario 6: the window on a private X display, beside uGet (idle over {idle_window:g} s)")

    def fig(tool, key, scale=1.0):
        rounds = tools.get(tool, {})
        return median_of(rounds, lambda r: r[key] * scale) if rounds else None

    states = [("", "shown"), ("-minimised", "minimised"), ("-hidden", "hidden to the tray")]
    # Targets by figure, list and state (issue 37): the empty list in every state, 10,000 rows
    # shown and hidden (minimised is held to the hidden one).
    idle_targets = {
        ("idle_cpu_percent", "empty"): {"": 0.5, "-minimised": 0.5, "-hidden": 0.5},
        ("idle_cpu_percent", "full"): {"": 1.0, "-minimised": 0.5, "-hidden": 0.5},
        ("idle_wakeups_per_s", "empty"): {"": 100.0, "-minimised": 100.0, "-hidden": 100.0},
        ("idle_wakeups_per_s", "full"): {},
    }
    idle_rows, idle_checks = [], []
    for label, key, digits in [("idle CPU, % of a core", "idle_cpu_percent", 2),
                               ("idle wake-ups per s", "idle_wakeups_per_s", 0)]:
        for kind, list_label in [("empty", "empty list"), ("full", f"{rows} rows")]:
            for suffix, state in states:
                value = fig(f"kel-{kind}{suffix}", key)
                peer = fig(f"uget-empty{suffix}", key) if kind == "empty" else None
                target = idle_targets[(key, kind)].get(suffix)
                idle_rows.append([f"{label}, {list_label}, {state}", text(value, digits), text(peer, digits),
                                  "" if target is None else f"< {target:g}"])
                if target is not None:
                    idle_checks.append((f"{label}, {list_label}, {state}", value, target, False))
    table(["figure", "kel", "uGet", "target"], idle_rows + [
        ["key into the search box right after the hidden window is shown again: median / max ms",
         text(fig("kel-shown-again", "key_median_ms"), 0) + " / " + text(fig("kel-shown-again", "key_max_ms"), 0),
         "", "< 50"],
        ["key into the search box, idle: median / max ms",
         text(fig("kel-keys", "key_median_ms"), 0) + " / " + text(fig("kel-keys", "key_max_ms"), 0), "", ""],
        ["same, silent clipboard owner: median / max ms",
         text(fig("kel-clipboard-hang", "key_median_ms"), 0) + " / " + text(fig("kel-clipboard-hang", "key_max_ms"), 0),
         "", "as idle"],
        [f"select all {rows} rows, Delete: key shows after, ms", text(fig("kel-delete", "key_first_ms"), 0), "",
         "< 50"],
        [f"  list and database empty after, s", text(fig("kel-delete", "delete_empty_seconds"), 2), "", "< 1"],
        [f"{links} browser links in a row: key shows after, ms", text(fig("kel-burst", "key_first_ms"), 0), "",
         "< 100"],
        ["20 resize steps: database opens", text(fig("kel-resize", "file_opens"), 0), "", "1 write"],
        ["typing a 36-character link in the add dialog: database opens", text(fig("kel-add-typing", "file_opens"), 0),
         "", "1 per host change"],
    ])
    ratio_lines(idle_checks + [
        ("key right after the hidden window is shown again, ms", fig("kel-shown-again", "key_max_ms"), 50.0, False),
        (f"Delete of {rows} rows: key shows after, ms", fig("kel-delete", "key_first_ms"), 50.0, False),
        (f"Delete of {rows} rows: database empty after, s", fig("kel-delete", "delete_empty_seconds"), 1.0, False),
        (f"{links} links in a row: key shows after, ms", fig("kel-burst", "key_first_ms"), 100.0, False),
    ])
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--big-mib", type=float, required=True)
    parser.add_argument("--small-count", type=int, required=True)
    parser.add_argument("--small-kib", type=int, required=True)
    parser.add_argument("--rate-limit", type=float, required=True)
    parser.add_argument("--rate-window", type=float, required=True)
    parser.add_argument("--scale-count", type=int, required=True)
    parser.add_argument("--rounds", type=int, required=True)
    parser.add_argument("--throttle", default="20m")
    parser.add_argument("--window-rows", type=int, default=10000)
    parser.add_argument("--burst-links", type=int, default=200)
    parser.add_argument("--idle-window", type=float, default=30)
    args = parser.parse_args()

    figures = load(args.results)
    size = args.big_mib * MIB
    print(f"kel benchmark: medians of {args.rounds} round(s), loopback nginx, ratios are kel / peer")
    print()
    single_file("1", f"one {args.big_mib:g} MiB file, unthrottled",
                ["kel-1conn", "kel-10conn", "curl", "aria2c-x10"], figures, size,
                [("kel-10conn", "aria2c-x10", "durable", 1.0), ("kel-1conn", "curl", "durable", 1.0),
                 ("kel-10conn", "aria2c-x10", "transfer", 1.1),
                 ("kel-10conn", "aria2c-x10", "throughput", 1.0), ("kel-1conn", "curl", "throughput", 1.0),
                 ("kel-1conn", "curl", "cpu", 1.0), ("kel-10conn", "curl", "cpu", 1.0)])
    single_file("2", f"one {args.big_mib:g} MiB file, nginx limit_rate {args.throttle} per connection",
                ["kel-10conn", "curl", "aria2c-x10"], figures, size,
                [("kel-10conn", "aria2c-x10", "throughput", 1.0), ("kel-10conn", "aria2c-x10", "durable", 1.0),
                 ("kel-10conn", "curl", "cpu", 1.0)])
    many_files(figures, args.small_count, args.small_kib)
    rate_limit(figures, args.rate_limit, args.rate_window)
    scale(figures, args.scale_count)
    window(figures, args.window_rows, args.burst_links, args.idle_window)
    return 0


if __name__ == "__main__":
    sys.exit(main())
