"""The compiled zone database against Python's zoneinfo over the same tzdata release.

Both read the build machine's compiled zone files (the module at build time, zoneinfo now), so
for every zone and local time they must agree on whether the time exists, occurs twice, and
under which offset.
"""
import datetime
import random
import re
import zoneinfo

import tarn

UTC = datetime.timezone.utc
OFFSET = re.compile(r"(Z|[+-]\d\d:\d\d(?::\d\d)?)\[([^\]]+)\]$")


def offset_seconds(text):
    if text == "Z":
        return 0
    sign = -1 if text[0] == "-" else 1
    parts = [int(p) for p in text[1:].split(":")] + [0]
    return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2])


def zone_names():
    with open("/usr/share/zoneinfo/tzdata.zi") as listing:
        names = set()
        for line in listing:
            fields = line.split()
            if fields and fields[0] == "Z":
                names.add(fields[1])
            elif fields and fields[0] == "L":
                names.add(fields[2])
    return sorted(names)


def local_offsets(zone, local):
    """The offsets zoneinfo gives a naive local time: none in a gap, two in an overlap."""
    offsets = []
    for fold in (0, 1):
        offset = local.replace(tzinfo=zone, fold=fold).utcoffset()
        # An offset counts only when the instant it gives maps back to the same local time.
        back = (local - offset).replace(tzinfo=UTC).astimezone(zone).replace(tzinfo=None)
        if back == local and offset not in offsets:
            offsets.append(offset)
    # fold=0 is the earlier instant of an overlap: the larger offset.
    return sorted((int(o.total_seconds()) for o in offsets), reverse=True)


def offset_at(zone, timestamp):
    return datetime.datetime.fromtimestamp(timestamp, UTC).astimezone(zone).utcoffset()


def transitions_in_year(zone, year):
    """The changes of offset within the year (at most one a month), found to the second."""
    stamps = [datetime.datetime(year, month, 1, tzinfo=UTC).timestamp() for month in range(1, 13)]
    stamps.append(datetime.datetime(year + 1, 1, 1, tzinfo=UTC).timestamp())
    changes = []
    for low, high in zip(stamps, stamps[1:]):
        if offset_at(zone, low) != offset_at(zone, high):
            low, high = int(low), int(high)
            while high - low > 1:
                middle = (low + high) // 2
                if offset_at(zone, middle) == offset_at(zone, low):
                    low = middle
                else:
                    high = middle
            changes.append(high)
    return changes


def cases(count, seed):
    rng = random.Random(seed)
    names = zone_names()
    start = datetime.datetime(1850, 1, 1, tzinfo=UTC).timestamp()
    end = datetime.datetime(2100, 1, 1, tzinfo=UTC).timestamp()
    for index in range(count):
        name = rng.choice(names)
        zone = zoneinfo.ZoneInfo(name)
        instant = rng.uniform(start, end)
        # Every other case lies around a change of offset, where gaps and overlaps are.
        if index % 2:
            changes = transitions_in_year(zone, rng.randint(1880, 2060))
            if changes:
                change = rng.choice(changes)
                before = int(offset_at(zone, change - 1).total_seconds())
                after = int(offset_at(zone, change).total_seconds())
                local = datetime.datetime.fromtimestamp(change, UTC).replace(tzinfo=None)
                low, high = min(before, after) - 600, max(before, after) + 600
                yield name, zone, local + datetime.timedelta(seconds=rng.randint(low, high))
                continue
        local = datetime.datetime.fromtimestamp(instant, UTC).astimezone(zone)
        yield name, zone, local.replace(tzinfo=None, microsecond=0)


def test_offsets_of_local_times_agree_with_zoneinfo():
    unique, overlaps, gaps = [], [], []
    for name, zone, local in cases(4000, 20240331):
        offsets = local_offsets(zone, local)
        case = {"timezone": name, "year": local.year, "month": local.month, "day": local.day,
                "hour": local.hour, "minute": local.minute, "second": local.second}
        (gaps if not offsets else unique if len(offsets) == 1 else overlaps).append(
            (case, offsets))
    assert len(unique) > 2000 and len(overlaps) > 100 and len(gaps) > 100

    # The map form resolves in the zone, taking the first offset of an overlap.
    graph = tarn.Graph()
    mismatches = []
    for case, offsets in unique + overlaps:
        got = graph.execute("RETURN datetime($m) AS v", {"m": case}).to_list()[0]["v"]
        match = OFFSET.search(got)
        if match is None or match.group(2) != case["timezone"] or \
                offset_seconds(match.group(1)) != offsets[0]:
            mismatches.append((case, offsets, got))
    assert mismatches == []

    # A local time in a gap has no offset at all.
    for case, _ in gaps:
        try:
            got = graph.execute("RETURN datetime($m) AS v", {"m": case}).to_list()[0]["v"]
        except RuntimeError as error:
            assert str(error).endswith("Invalid datetime for timezone (DST gap)")
        else:
            mismatches.append((case, [], got))
    assert mismatches == []

    # The bracketed form refuses gaps and overlaps alike and resolves every other time.
    bracket = "RETURN datetime('%04d-%02d-%02dT%02d:%02d:%02d[%s]') AS v"
    for case, offsets in gaps + overlaps + unique[:300]:
        text = bracket % (case["year"], case["month"], case["day"], case["hour"],
                          case["minute"], case["second"], case["timezone"])
        try:
            got = graph.execute(text).to_list()[0]["v"]
        except RuntimeError as error:
            assert "Ambiguous or invalid datetime for timezone" in str(error)
            assert len(offsets) != 1, (case, offsets)
        else:
            assert len(offsets) == 1, (case, offsets, got)
            assert offset_seconds(OFFSET.search(got).group(1)) == offsets[0]
