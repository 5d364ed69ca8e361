#!/usr/bin/env python3
"""Plays a match in the window with xdotool for both players, steering by the
window's live frame trace: car 1 heads for the bonus item, car 2 for car 1
until they meet and then for the item, so that the match has turns, contact
and pickups; a car low on energy stands. A car that has not moved
for a while, or lost energy, backs off and turns, then heads for a point
picked at random for a while. Ends once `seconds` of play have passed and
both a contact and a pickup were seen (or after `limit` seconds, or when the
match ended), keys up.

Usage: drive_match.py TRACE SECONDS LIMIT
Prints what the match had; exit status 1 when contact or a pickup is missing.
"""
import json
import math
import random
import subprocess
import sys
import time

trace_path, seconds, limit = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])

# Keys of each player: clockwise, anticlockwise, forward, backward.
PLAYERS = [("Right", "Left", "Up", "Down"), ("s", "a", "h", "j")]
LOW_ENERGY = 40
held = set()


def set_keys(wanted):
    for key in sorted(held - wanted):
        subprocess.run(["xdotool", "keyup", key], check=True)
    for key in sorted(wanted - held):
        subprocess.run(["xdotool", "keydown", key], check=True)
    held.clear()
    held.update(wanted)


def last_frame():
    with open(trace_path, "rb") as f:
        f.seek(0, 2)
        f.seek(max(0, f.tell() - 4096))
        lines = [l for l in f.read().split(b"\n") if l.startswith(b'{"ms"')]
    return json.loads(lines[-1]) if lines else None


def steer(car, target, keys, backing):
    clockwise, anticlockwise, forward, backward = keys
    # A car about to run out of energy stands, so the match goes on.
    if car["energy"] < LOW_ENERGY:
        return set()
    if backing:
        return {backward, clockwise}
    want = round(math.atan2(target[0] - car["x"], -(target[1] - car["y"])) / (2 * math.pi / 24)) % 24
    turn = (want - car["heading"]) % 24
    wanted = {forward}
    if 1 <= turn <= 11:
        wanted.add(clockwise)
    elif turn >= 13:
        wanted.add(anticlockwise)
    return wanted


start = time.monotonic()
contacts = pickups = turns = 0
last = None
still = [0, 0]
backing = [0, 0]
detour = [None, None]
detour_left = [0, 0]
random.seed(18)
try:
    while True:
        elapsed = time.monotonic() - start
        if elapsed > limit or (elapsed > seconds and contacts and pickups):
            break
        frame = last_frame()
        if frame is not None and frame["screen"] == "result":
            break
        if frame is None or frame["screen"] != "play":
            time.sleep(0.05)
            continue
        cars = frame["cars"]
        if last is not None:
            contacts += frame["contact"] != 0 and last["contact"] == 0
            for i in range(2):
                pickups += cars[i]["score"] > last["cars"][i]["score"]
                turns += cars[i]["heading"] != last["cars"][i]["heading"]
                moved = (cars[i]["x"], cars[i]["y"]) != (last["cars"][i]["x"], last["cars"][i]["y"])
                still[i] = 0 if moved else still[i] + 1
                hit = cars[i]["energy"] < last["cars"][i]["energy"]
                if backing[i]:
                    backing[i] -= 1
                elif still[i] > 12 or hit:
                    backing[i] = 8
                    still[i] = 0
                    # Then round the barrier by a point picked at random.
                    detour[i] = (random.randint(20, 300), random.randint(10, 160))
                    detour_left[i] = 40
                elif detour_left[i]:
                    detour_left[i] -= 1
        last = frame
        bonus = (frame["bonus"]["x"], frame["bonus"]["y"])
        # Car 2 loses energy at contact: it chases car 1 only until they meet.
        targets = [bonus, (cars[0]["x"], cars[0]["y"]) if contacts == 0 else bonus]
        wanted = set()
        for i in range(2):
            wanted |= steer(cars[i], detour[i] if detour_left[i] else targets[i], PLAYERS[i], backing[i])
        set_keys(wanted)
        time.sleep(0.04)
finally:
    set_keys(set())
print(f"drove {time.monotonic() - start:.1f} s: {turns} turns, {contacts} contacts, {pickups} pickups")
sys.exit(0 if contacts and pickups else 1)
