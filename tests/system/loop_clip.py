#!/usr/bin/python3
"""Writes a longer clip from a short one: played forwards, then backwards, and
again, until it lasts the given seconds. A head turning from side to side
stays a head turning from side to side, with no jump where the clip repeats.

With --hold, the clip is a rendered live head (render_clips.py) and the
result holds it still, facing the camera, for 3 s before every 8 s of
turning, as a person does when an enrollment asks to hold still first.

  loop_clip.py <in.avi> <out.avi> <seconds> [--hold]
"""

import math
import os
import sys
import zlib

import cv2
import numpy as np


def frontal_frame(clip_path, fps):
    """The first frame of a rendered live clip where its head faces the camera."""
    name = os.path.basename(clip_path)[: -len("-live.avi")]
    # The clip's own random numbers, seeded and drawn as render_clips.py
    # (tests/liveness/rendered) draws them for its turn.
    rng = np.random.default_rng(zlib.crc32(f"{name}/live".encode()))
    period = rng.uniform(2.4, 3.2)
    phase = rng.uniform(0, 6.28)
    # sin(2 pi t / period + phase) = 0 at the first t >= 0.
    k = math.ceil(phase / math.pi)
    t = (k * math.pi - phase) * period / (2 * math.pi)
    return int(round(t * fps))


def main():
    source, target, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    capture = cv2.VideoCapture(source)
    fps = capture.get(cv2.CAP_PROP_FPS) or 15.0
    frames = []
    while True:
        ok, frame = capture.read()
        if not ok:
            break
        frames.append(frame)
    if not frames:
        raise SystemExit(f"loop_clip: no frames in {source}")
    height, width = frames[0].shape[:2]
    writer = cv2.VideoWriter(target, cv2.VideoWriter_fourcc(*"MJPG"), fps, (width, height))
    if not writer.isOpened():
        raise SystemExit(f"loop_clip: cannot write {target}")
    wanted = int(seconds * fps)
    order = list(range(len(frames))) + list(range(len(frames) - 2, 0, -1))
    if "--hold" in sys.argv[4:]:
        front = frontal_frame(source, fps)
        start = order.index(front)
        turning = order[start:] + order[:start]
        cycle = [front] * int(3 * fps) + [turning[n % len(turning)] for n in range(int(8 * fps))]
        order = cycle
    for n in range(wanted):
        writer.write(frames[order[n % len(order)]])
    writer.release()


if __name__ == "__main__":
    main()
