#!/usr/bin/python3
"""Renders the liveness test clips: spoofs and turning heads made from face photos.

For every photo of the landmark file (written by photo_landmarks) it writes,
at 640 x 360 and 15 frames a second, as MJPG clips in the output folder:

  <name>-print-yaw     a flat print waved about its vertical axis (+-20 to 35 deg)
  <name>-print-pitch   the print waved about its horizontal axis (+-20 to 35 deg)
  <name>-print-still   the print held almost still (a hand's tremor)
  <name>-screen        a phone with a bright bezel, fully in frame, the face on
                       its screen, glare on its glass, moved a little by hand
  <name>-live          the face given depth (a generic head's depth at its 68
                       landmarks, interpolated over the face) and turned from
                       side to side by 25 deg or more

the kinds of screen_scenes.py (prints whose fit jitters, screens whose
picture or reflections move, heads that blink), and manifest.json listing
every clip with its photo, kind and whether it is a live face (and, for the
blinking heads, the frames of their blinks);
device_scenes.py adds the outline clips and outlines.json. Everything is
drawn with fixed random seeds, so a run makes the same clips byte for byte on
the same OpenCV.

  render_clips.py --landmarks landmarks.json --out clips/ [--seconds 6]
"""

import argparse
import json
import math
import multiprocessing
import os
import zlib

import cv2
import numpy as np

import screen_scenes

WIDTH, HEIGHT, FPS = 640, 360, 15
FOCAL = float(WIDTH)  # pinhole camera, focal length of the long edge

# A generic adult head at the 68 points of the iBUG layout, in millimetres:
# x to the image's right, y down, z towards the camera. Eye centres lie about
# 64 mm apart; the nose base stands some 15 mm in front of the eyes.
def _generic_head():
    p = [None] * 68
    for i in range(17):  # jaw, from the image-left ear round the chin
        a = math.pi * i / 16.0
        p[i] = (-70 * math.cos(a), -10 + 85 * math.sin(a), -55 + 50 * math.sin(a))
    brow_x, brow_y, brow_z = (-55, -45, -35, -25, -15), (-42, -48, -50, -49, -45), (-8, 0, 4, 7, 8)
    for i in range(5):
        p[17 + i] = (brow_x[i], brow_y[i], brow_z[i])
        p[26 - i] = (-brow_x[i], brow_y[i], brow_z[i])
    p[27:31] = [(0, -35, 8), (0, -24, 16), (0, -13, 24), (0, -2, 33)]
    p[31:36] = [(-15, 5, 12), (-8, 8, 17), (0, 9, 21), (8, 8, 17), (15, 5, 12)]
    p[36:42] = [(-46, -30, -4), (-38, -34, 0), (-27, -34, 1), (-18, -30, 0), (-27, -26, 1), (-38, -26, 0)]
    p[42:48] = [(18, -30, 0), (27, -34, 1), (38, -34, 0), (46, -30, -4), (38, -26, 0), (27, -26, 1)]
    p[48:60] = [(-25, 32, 2), (-15, 26, 9), (-6, 24, 12), (0, 25, 13), (6, 24, 12), (15, 26, 9),
                (25, 32, 2), (15, 38, 8), (7, 41, 10), (0, 42, 11), (-7, 41, 10), (-15, 38, 8)]
    p[60:68] = [(-20, 32, 5), (-7, 30, 10), (0, 30, 11), (7, 30, 10),
                (20, 32, 5), (7, 34, 10), (0, 34, 11), (-7, 34, 10)]
    return np.array(p, dtype=np.float64)


HEAD = _generic_head()
HEAD_EYE_DISTANCE = np.linalg.norm(HEAD[42:48, :2].mean(0) - HEAD[36:42, :2].mean(0))
# Depth of the back of the head's outline and of the neck the head turns on.
BACK_DEPTH_MM = -60.0
NECK_DEPTH_MM = -90.0


def seeded(name, kind):
    return np.random.default_rng(zlib.crc32(f"{name}/{kind}".encode()))


# ---------------------------------------------------------------- the scene

def room_background(rng):
    """A wall lit from one side with soft, blurred blotches: no straight edges."""
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    base = np.array(rng.uniform(90, 150, 3), dtype=np.float32)
    light = 0.75 + 0.35 * (xs / WIDTH) * rng.uniform(0.6, 1.0) + 0.1 * (1 - ys / HEIGHT)
    image = base[None, None, :] * light[..., None]
    blotches = rng.normal(0, 1, (HEIGHT // 20 + 1, WIDTH // 20 + 1, 3)).astype(np.float32)
    blotches = cv2.resize(blotches, (WIDTH, HEIGHT), interpolation=cv2.INTER_CUBIC)
    image += cv2.GaussianBlur(blotches, (0, 0), 12) * 10
    return np.clip(image, 0, 255).astype(np.float32)


def camera_effects(frame, rng, t):
    """Slight defocus, exposure flicker and sensor noise."""
    frame = cv2.GaussianBlur(frame.astype(np.float32), (0, 0), 0.6)
    noise = np.empty(frame.shape, np.float32)
    cv2.setRNGSeed(int(rng.integers(0, 2**31)))
    cv2.randn(noise, 0.0, 2.5)
    frame = frame * np.float32(1.0 + 0.02 * math.sin(2 * math.pi * 0.7 * t)) + noise
    return np.clip(frame, 0, 255).astype(np.uint8)


def composite(canvas, layer, alpha):
    a = cv2.merge([alpha.astype(np.float32)] * 3)
    return canvas.astype(np.float32) + (layer.astype(np.float32) - canvas) * a


def hand_motion(rng):
    """Smooth random drift and tremor of a hand, in pixels, as a function of time."""
    phases = rng.uniform(0, 2 * math.pi, 4)
    amplitude = rng.uniform(4, 10, 2)
    return lambda t: (amplitude[0] * math.sin(0.9 * t + phases[0]) + 1.2 * math.sin(9.1 * t + phases[2]),
                      amplitude[1] * math.sin(0.7 * t + phases[1]) + 1.2 * math.sin(8.3 * t + phases[3]))


def rotation(yaw, pitch, roll):
    """R_y(yaw) R_x(pitch) R_z(roll), angles in degrees, camera axes (x right, y down, z forward)."""
    y, p, r = (math.radians(v) for v in (yaw, pitch, roll))
    ry = np.array([[math.cos(y), 0, -math.sin(y)], [0, 1, 0], [math.sin(y), 0, math.cos(y)]])
    rx = np.array([[1, 0, 0], [0, math.cos(p), -math.sin(p)], [0, math.sin(p), math.cos(p)]])
    rz = np.array([[math.cos(r), -math.sin(r), 0], [math.sin(r), math.cos(r), 0], [0, 0, 1]])
    return ry @ rx @ rz


def draw_plane(canvas, picture, alpha, centre, pose, distance_factor=4.0):
    """Draws `picture` as a flat card: its size in the frame at zero pose is its
    pixel size, it stands `distance_factor` times its width from the camera,
    turned by pose = (yaw, pitch, roll) about its own centre and seen in perspective."""
    h, w = picture.shape[:2]
    distance = distance_factor * w
    scale = distance / FOCAL  # card units per frame pixel at that distance
    corners = np.array([[-w / 2, -h / 2, 0], [w / 2, -h / 2, 0], [w / 2, h / 2, 0], [-w / 2, h / 2, 0]]) * scale
    turned = corners @ rotation(*pose).T
    cx, cy = centre
    projected = np.array([[cx + FOCAL * x / (distance + z), cy + FOCAL * y / (distance + z)] for x, y, z in turned],
                         dtype=np.float32)
    source = np.array([[0, 0], [w, 0], [w, h], [0, h]], dtype=np.float32)
    homography = cv2.getPerspectiveTransform(source, projected)
    layer = cv2.warpPerspective(picture, homography, (WIDTH, HEIGHT), flags=cv2.INTER_LINEAR)
    coverage = cv2.warpPerspective(alpha, homography, (WIDTH, HEIGHT), flags=cv2.INTER_LINEAR)
    return composite(canvas, layer, coverage)


# ------------------------------------------------------------ prints and phones

def print_of(photo, scale):
    """The photo printed on paper with a white margin; pixels and coverage."""
    face = cv2.resize(photo, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC).astype(np.float32)
    margin = int(round(0.06 * face.shape[1]))
    # Matte paper under room light: its white and the photo's highlights stay
    # below the burnt-out, colourless white that glare is.
    paper = np.full((face.shape[0] + 2 * margin, face.shape[1] + 2 * margin, 3), (200, 206, 210), np.float32)
    paper[margin:-margin, margin:-margin] = face * 0.8 + 12  # ink on paper: less contrast than the photo
    return paper, np.ones(paper.shape[:2], np.float32)


def phone_of(photo):
    """A phone in portrait: a bright silver bezel round a screen showing the face,
    with a glare streak and a small highlight on the glass. Pixels and coverage."""
    body_w, body_h, radius = 240, 340, 26
    side, top = 10, 28
    screen_w, screen_h = body_w - 2 * side, body_h - 2 * top
    body = np.zeros((body_h, body_w, 3), np.float32)
    coverage = np.zeros((body_h, body_w), np.float32)
    rounded = np.zeros((body_h, body_w), np.uint8)
    cv2.rectangle(rounded, (radius, 0), (body_w - radius - 1, body_h - 1), 255, cv2.FILLED)
    cv2.rectangle(rounded, (0, radius), (body_w - 1, body_h - radius - 1), 255, cv2.FILLED)
    for x in (radius, body_w - radius - 1):
        for y in (radius, body_h - radius - 1):
            cv2.circle(rounded, (x, y), radius, 255, cv2.FILLED)
    coverage[:] = rounded / 255.0
    body[:] = (222, 224, 226)  # silver bezel
    body[rounded == 0] = 0
    # The screen: the face filling its width, brighter and a little blue, on black.
    crop = photo[:, 8:photo.shape[1] - 8]
    shown_h = int(round(crop.shape[0] * screen_w / crop.shape[1]))
    shown = cv2.resize(crop, (screen_w, shown_h), interpolation=cv2.INTER_CUBIC).astype(np.float32)
    shown = np.clip(shown * 0.85 + 40, 0, 255) * np.array([1.06, 1.0, 0.94], np.float32)
    screen = np.full((screen_h, screen_w, 3), 12, np.float32)
    offset = (screen_h - shown_h) // 2
    screen[max(0, offset):max(0, offset) + min(shown_h, screen_h)] = shown[max(0, -offset):max(0, -offset) + min(shown_h, screen_h)]
    screen[::3, :, :] *= 0.93  # the pixel rows of the display
    # Glare on the glass: a soft diagonal streak and a small, burnt-out highlight.
    ys, xs = np.mgrid[0:screen_h, 0:screen_w].astype(np.float32)
    across = (xs - ys - 0.5 * screen_w) * 0.707  # across the top right corner
    streak = np.exp(-(across / 9.0) ** 2) * 0.95
    spot = np.exp(-(((xs - 0.3 * screen_w) ** 2 + (ys - 0.15 * screen_h) ** 2) / (2 * 7.0 ** 2)))
    shine = np.clip(streak + spot, 0, 1)[..., None]
    screen = screen * (1 - shine) + 255 * shine
    body[top:top + screen_h, side:side + screen_w] = np.clip(screen, 0, 255)
    return body, coverage


def render_card(picture, alpha, rng, seconds, pose_of_time):
    background = room_background(rng)
    drift = hand_motion(rng)
    for frame_index in range(int(round(seconds * FPS))):
        t = frame_index / FPS
        dx, dy = drift(t)
        canvas = draw_plane(background.copy(), picture, alpha, (WIDTH / 2 + dx, HEIGHT / 2 + dy), pose_of_time(t))
        yield camera_effects(canvas, rng, t)


def wave(amplitude, period, phase):
    return lambda t: amplitude * math.sin(2 * math.pi * t / period + phase)


def tremor(rng, amplitude):
    a, b = rng.uniform(0, 2 * math.pi, 2)
    return lambda t: amplitude * (0.6 * math.sin(1.3 * t + a) + 0.4 * math.sin(5.7 * t + b))


# ---------------------------------------------------------------- live heads

def barycentric_fill(depth, filled, triangle, values):
    (x0, y0), (x1, y1), (x2, y2) = triangle
    left, right = int(max(0, math.floor(min(x0, x1, x2)))), int(min(depth.shape[1] - 1, math.ceil(max(x0, x1, x2))))
    top, bottom = int(max(0, math.floor(min(y0, y1, y2)))), int(min(depth.shape[0] - 1, math.ceil(max(y0, y1, y2))))
    if right < left or bottom < top:
        return
    ys, xs = np.mgrid[top:bottom + 1, left:right + 1].astype(np.float64)
    det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2)
    if abs(det) < 1e-9:
        return
    a = ((y1 - y2) * (xs - x2) + (x2 - x1) * (ys - y2)) / det
    b = ((y2 - y0) * (xs - x2) + (x0 - x2) * (ys - y2)) / det
    c = 1 - a - b
    inside = (a >= -1e-6) & (b >= -1e-6) & (c >= -1e-6)
    region = depth[top:bottom + 1, left:right + 1]
    region[inside] = (a * values[0] + b * values[1] + c * values[2])[inside]
    filled[top:bottom + 1, left:right + 1][inside] = True


def depth_map(points, size, mm_to_pixels):
    """The generic head's depth (pixels, towards the camera) at the face's 68
    landmarks, interpolated linearly over their triangulation and out to the
    photo's border, which lies at the back of the head; then smoothed."""
    h, w = size
    border = [(x, y) for x in np.linspace(0, w - 1, 6) for y in (0, h - 1)] + \
             [(x, y) for y in np.linspace(0, h - 1, 6)[1:-1] for x in (0, w - 1)]
    # The forehead above the brows rounds back towards the border.
    brow_mid = points[17:27].mean(0)
    eye_distance = np.linalg.norm(points[42:48].mean(0) - points[36:42].mean(0))
    forehead = [(points[i][0], points[i][1] - 0.45 * eye_distance) for i in (17, 19, 21, 22, 24, 26)]
    forehead_depth = [HEAD[i][2] - 6 for i in (17, 19, 21, 22, 24, 26)]
    all_points = [tuple(p) for p in points] + forehead + border
    values = list(HEAD[:, 2] * mm_to_pixels) + [d * mm_to_pixels for d in forehead_depth] + \
        [BACK_DEPTH_MM * mm_to_pixels] * len(border)
    subdivision = cv2.Subdiv2D((-1, -1, w + 2, h + 2))
    index_of = {}
    for i, (x, y) in enumerate(all_points):
        x, y = float(np.clip(x, 0, w - 1)), float(np.clip(y, 0, h - 1))
        index_of[(round(x, 3), round(y, 3))] = i
        subdivision.insert((x, y))
    depth = np.full((h, w), BACK_DEPTH_MM * mm_to_pixels, np.float64)
    filled = np.zeros((h, w), bool)
    for x0, y0, x1, y1, x2, y2 in subdivision.getTriangleList():
        corners = [(x0, y0), (x1, y1), (x2, y2)]
        keys = [(round(float(x), 3), round(float(y), 3)) for x, y in corners]
        if not all(k in index_of for k in keys):
            continue
        barycentric_fill(depth, filled, corners, [values[index_of[k]] for k in keys])
    del brow_mid
    return cv2.GaussianBlur(depth.astype(np.float32), (0, 0), 0.05 * eye_distance)


def turned_head_maps(depth, pivot_x, pivot_z, left, top, theta):
    """Remap tables that turn a face of the given depth map by theta about a
    vertical axis through (pivot_x, pivot_z), drawn with its picture's top
    left at (left, top) of the canvas: canvas pixels with no face map to -1."""
    h, w = depth.shape[:2]
    u = np.arange(w, dtype=np.float64)
    target = np.arange(WIDTH, dtype=np.float64)
    map_x = np.full((HEIGHT, WIDTH), -1, np.float32)
    map_y = np.full((HEIGHT, WIDTH), -1, np.float32)
    for row in range(h):
        canvas_row = top + row
        if not 0 <= canvas_row < HEIGHT:
            continue
        z = depth[row].astype(np.float64) - pivot_z
        forward = left + pivot_x + (u - pivot_x) * math.cos(theta) + z * math.sin(theta)
        # Where the surface folds behind itself, the part nearer the camera wins:
        # turning towards +x, the nose hides the cheek on its right.
        if theta >= 0:
            visible = np.maximum.accumulate(forward)
        else:
            visible = np.minimum.accumulate(forward[::-1])[::-1]
        inside = (target >= visible[0]) & (target <= visible[-1])
        map_x[canvas_row, inside] = np.interp(target[inside], visible, u)
        map_y[canvas_row, inside] = row
    return map_x, map_y


def render_live(photo, points, rng, seconds, amplitude, period, phase, scale, eyelids=None):
    # Exposed for the face: a bright wall behind it stays short of burnt-out white.
    face = cv2.resize(photo, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC).astype(np.float32) * 0.9
    points = points * scale
    h, w = face.shape[:2]
    eye_distance = np.linalg.norm(points[42:48].mean(0) - points[36:42].mean(0))
    mm_to_pixels = eye_distance / HEAD_EYE_DISTANCE
    depth = depth_map(points, (h, w), mm_to_pixels)
    # The photo's edges fade out: the head, not its picture frame, is what turns.
    alpha = np.zeros((h, w), np.float32)
    cv2.ellipse(alpha, (int(w / 2), int(h * 0.52)), (int(w * 0.52), int(h * 0.56)), 0, 0, 360, 1.0, cv2.FILLED)
    alpha = cv2.GaussianBlur(alpha, (0, 0), 0.04 * w)
    pivot_x = points[36:48, 0].mean()
    pivot_z = NECK_DEPTH_MM * mm_to_pixels
    background = room_background(rng)
    drift = hand_motion(rng)
    turn = wave(amplitude, period, phase)
    for frame_index in range(int(round(seconds * FPS))):
        t = frame_index / FPS
        theta = math.radians(turn(t))
        dx, dy = drift(t)
        dx, dy = 0.5 * dx, 0.5 * dy
        left = WIDTH / 2 - pivot_x + dx
        top = int(round(HEIGHT / 2 - h / 2 + dy))
        map_x, map_y = turned_head_maps(depth, pivot_x, pivot_z, left, top, theta)
        shown = face if eyelids is None else eyelids(face, points, frame_index)
        layer = cv2.remap(shown, map_x, map_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT)
        coverage = cv2.remap(alpha, map_x, map_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT, borderValue=0)
        canvas = composite(background.copy(), layer, coverage)
        yield camera_effects(canvas, rng, t)


# -------------------------------------------------------------------- clips

def write_clip(path, frames):
    writer = cv2.VideoWriter(path, cv2.VideoWriter_fourcc(*"MJPG"), FPS, (WIDTH, HEIGHT))
    if not writer.isOpened():
        raise SystemExit(f"render_clips: cannot write {path}")
    count = 0
    for frame in frames:
        writer.write(frame)
        count += 1
    writer.release()
    return count


def clip_name(photo_path):
    parent = os.path.basename(os.path.dirname(photo_path))
    stem = os.path.splitext(os.path.basename(photo_path))[0]
    return f"{parent}-{stem}".replace(" ", "_")


def render_photo(job):
    """Writes the five clips of one photo; answers their manifest entries."""
    number, entry, out, seconds = job
    photo = cv2.imread(entry["path"], cv2.IMREAD_COLOR)
    if photo is None:
        raise SystemExit(f"render_clips: cannot read {entry['path']}")
    points = np.array(entry["points"], np.float64)
    name = clip_name(entry["path"])
    # The face about 40 % of the frame's width, as a face held at arm's length.
    scale = 0.40 * WIDTH / (points[:17, 0].max() - points[:17, 0].min())
    amplitudes = (22, 27, 32, 35)
    yaw_amplitude = amplitudes[number % 4]
    pitch_amplitude = amplitudes[(number + 2) % 4]
    card, card_alpha = print_of(photo, scale * 0.94)

    def card_clip(yaw, pitch, roll, picture=card, alpha=card_alpha):
        return render_card(picture, alpha, rng, seconds, lambda t: (yaw(t), pitch(t), roll(t)))

    manifest = []

    def emit(kind, frames, live=None, **facts):
        file = f"{name}-{kind}.avi"
        count = write_clip(os.path.join(out, file), frames)
        live = kind == "live" if live is None else live
        manifest.append({"file": file, "photo": entry["path"], "kind": kind, "live": live, "frames": count, **facts})

    rng = seeded(name, "print-yaw")
    emit("print-yaw", card_clip(wave(yaw_amplitude, rng.uniform(1.8, 2.6), rng.uniform(0, 6.28)),
                                tremor(rng, 3), tremor(rng, 2)))
    rng = seeded(name, "print-pitch")
    emit("print-pitch", card_clip(tremor(rng, 3),
                                  wave(pitch_amplitude, rng.uniform(1.8, 2.6), rng.uniform(0, 6.28)), tremor(rng, 2)))
    rng = seeded(name, "print-still")
    emit("print-still", card_clip(tremor(rng, 1.5), tremor(rng, 1.5), tremor(rng, 1)))
    rng = seeded(name, "screen")
    phone, phone_alpha = phone_of(photo)
    emit("screen", card_clip(wave(12, rng.uniform(2.0, 3.0), rng.uniform(0, 6.28)), tremor(rng, 3),
                             tremor(rng, 2), picture=phone, alpha=phone_alpha))
    rng = seeded(name, "live")
    emit("live", render_live(photo, points, rng, seconds, amplitude=25 + 3 * (number % 4),
                             period=rng.uniform(2.4, 3.2), phase=rng.uniform(0, 6.28), scale=scale))
    screen_scenes.emit_clips(emit, photo, points, name, number, seconds, scale)
    return manifest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--landmarks", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    with open(args.landmarks, encoding="utf-8") as f:
        photos = json.load(f)["photos"]
    os.makedirs(args.out, exist_ok=True)
    jobs = [(number, entry, args.out, args.seconds) for number, entry in enumerate(photos)]
    with multiprocessing.Pool(max(1, min(args.jobs, len(jobs)))) as pool:
        manifest = [clip for clips in pool.map(render_photo, jobs) for clip in clips]
        import device_scenes  # here, not above: it imports this module
        device_scenes.render_all(photos, args.out, pool)
    with open(os.path.join(args.out, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump({"fps": FPS, "width": WIDTH, "height": HEIGHT, "clips": manifest}, f, indent=1)


if __name__ == "__main__":
    main()
