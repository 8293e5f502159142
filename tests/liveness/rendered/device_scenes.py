"""Renders the outline clips: phones, tablets and prints wholly in view, and
live heads in front of door frames, windows, shelves and picture frames.

Used by render_clips.py, which hands over the photos of its landmark file.
For every photo it writes short MJPG clips (640 x 360, 15 frames a second)
into the output folder, without glare:

  <name>-outline-phone     a phone, dark or light bezel, the face on its screen
  <name>-outline-tablet    a tablet, the other bezel, moved briskly (motion blur)
  <name>-outline-print     a print with a paper margin of 3 to 7 %
  <name>-outline-device    a phone or tablet at the far end of the size range
  <name>-outline-head-<backdrop>   a live head (with neck and shoulders) turning
                           a little in front of a door frame, window, shelf or
                           picture frame

Devices stand 35 to 90 % of the frame's height, are tilted up to 15 degrees in
the image and turned up to 30 degrees in depth, in front of a plain wall or a
cluttered scene (one of dlib's example photos). Every frame's ground truth
goes into outlines.json: the device's outline and its screen or picture area
(corners in frame pixels), and the face box (the box round the 68 landmark
points, where the frame analysis would put it).
"""

import json
import math
import os

import cv2
import numpy as np

import render_clips as base

WIDTH, HEIGHT, FPS = base.WIDTH, base.HEIGHT, base.FPS
SECONDS = 1.0
CLUTTER_PHOTOS = (
    "/usr/share/doc/libdlib19.1/examples/mmod_cars_test_image.jpg",
    "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg",
    "/usr/share/doc/libdlib19.1/examples/faces/2008_004176.jpg",
    "/usr/share/doc/libdlib19.1/examples/mmod_cars_test_image2.jpg",
    "/usr/share/doc/libdlib19.1/examples/faces/2009_004587.jpg",
)
BACKDROPS = ("door", "window", "shelf", "picture")
DARK_BEZEL = (24, 24, 26)
LIGHT_BEZEL = (226, 228, 230)


# ------------------------------------------------------------- backgrounds

def plain_background(rng):
    """The renderer's wall, lit lighter or darker."""
    return np.clip(base.room_background(rng) * np.float32(rng.uniform(0.7, 1.5)), 0, 255)


def cluttered_background(rng, number):
    """A real scene, full of edges, filling the frame."""
    scene = cv2.imread(CLUTTER_PHOTOS[number % len(CLUTTER_PHOTOS)], cv2.IMREAD_COLOR)
    if scene is None:
        raise SystemExit("device_scenes: missing clutter photo")
    h, w = scene.shape[:2]
    zoom = max(WIDTH / w, HEIGHT / h) * rng.uniform(1.0, 1.4)
    scene = cv2.resize(scene, None, fx=zoom, fy=zoom, interpolation=cv2.INTER_AREA)
    x = int(rng.integers(0, scene.shape[1] - WIDTH + 1))
    y = int(rng.integers(0, scene.shape[0] - HEIGHT + 1))
    return scene[y:y + HEIGHT, x:x + WIDTH].astype(np.float32)


# ------------------------------------------------------------------ devices

def rounded_mask(w, h, radius):
    mask = np.zeros((h, w), np.uint8)
    radius = max(1, int(radius))
    cv2.rectangle(mask, (radius, 0), (w - radius - 1, h - 1), 255, cv2.FILLED)
    cv2.rectangle(mask, (0, radius), (w - 1, h - radius - 1), 255, cv2.FILLED)
    for x in (radius, w - radius - 1):
        for y in (radius, h - radius - 1):
            cv2.circle(mask, (x, y), radius, 255, cv2.FILLED, lineType=cv2.LINE_AA)
    return mask.astype(np.float32) / 255.0


def fill_with_photo(photo, points, w, h):
    """The photo scaled to cover w x h, centred on the face; pixels and the
    landmark points in the new pixels."""
    zoom = max(w / photo.shape[1], h / photo.shape[0])
    scaled = cv2.resize(photo, None, fx=zoom, fy=zoom, interpolation=cv2.INTER_AREA if zoom < 1 else cv2.INTER_CUBIC)
    centre = points.mean(0) * zoom
    x = int(np.clip(centre[0] - w / 2, 0, scaled.shape[1] - w))
    y = int(np.clip(centre[1] - h / 2, 0, scaled.shape[0] - h))
    return scaled[y:y + h, x:x + w].astype(np.float32), points * zoom - (x, y)


def device_picture(kind, photo, points, height, landscape, bezel, margin=0.06):
    """The device face-on at `height` pixels: pixels, coverage, the outline's
    and the screen's corners, and the landmark points, all in its pixels."""
    aspect = {"phone": 0.48, "tablet": 0.72, "print": 0.75}[kind]
    w, h = int(round(height * aspect)), int(round(height))
    if landscape:
        w, h = int(round(height / aspect)), int(round(height))
    short = min(w, h)
    if kind == "print":
        border = int(round(margin * short))
        body = np.zeros((h, w, 3), np.float32)
        body[:] = (200, 206, 210)
        coverage = np.ones((h, w), np.float32)
        side = top = border
    else:
        radius = (0.11 if kind == "phone" else 0.05) * short
        coverage = rounded_mask(w, h, radius)
        body = np.zeros((h, w, 3), np.float32)
        body[:] = bezel
        across, along = (0.045, 0.10) if kind == "phone" else (0.07, 0.07)
        side, top = (int(round(across * short)), int(round(along * short))) if not landscape else \
            (int(round(along * short)), int(round(across * short)))
    inner_w, inner_h = w - 2 * side, h - 2 * top
    shown, shown_points = fill_with_photo(photo, points, inner_w, inner_h)
    if kind == "print":
        shown = shown * 0.8 + 12  # ink on paper
    else:
        shown = np.clip(shown * 0.85 + 40, 0, 255) * np.array([1.06, 1.0, 0.94], np.float32)  # a backlit screen
    body[top:top + inner_h, side:side + inner_w] = shown
    if kind != "print":
        body *= coverage[..., None]
    outline = np.array([[0, 0], [w, 0], [w, h], [0, h]], np.float64)
    screen = np.array([[side, top], [side + inner_w, top], [side + inner_w, top + inner_h], [side, top + inner_h]],
                      np.float64)
    return body, coverage, outline, screen, shown_points + (side, top)


def plane_homography(w, h, centre, pose):
    """Picture pixels to frame pixels for a card of w x h pixels face-on,
    turned by pose = (yaw, pitch, roll) about its centre, seen in perspective
    from three times its longer side."""
    distance = 3.0 * max(w, h)
    scale = distance / base.FOCAL
    corners = np.array([[-w / 2, -h / 2, 0], [w / 2, -h / 2, 0], [w / 2, h / 2, 0], [-w / 2, h / 2, 0]]) * scale
    turned = corners @ base.rotation(*pose).T
    cx, cy = centre
    projected = np.array([[cx + base.FOCAL * x / (distance + z), cy + base.FOCAL * y / (distance + z)]
                          for x, y, z in turned], dtype=np.float32)
    source = np.array([[0, 0], [w, 0], [w, h], [0, h]], dtype=np.float32)
    return cv2.getPerspectiveTransform(source, projected)


def project(homography, points):
    return cv2.perspectiveTransform(np.asarray(points, np.float64).reshape(-1, 1, 2), homography).reshape(-1, 2)


def box_of(points):
    left, top = points.min(0)
    right, bottom = points.max(0)
    return [round(float(left), 2), round(float(top), 2), round(float(right - left), 2), round(float(bottom - top), 2)]


def corners_of(points):
    return [[round(float(x), 2), round(float(y), 2)] for x, y in points]


def device_motion(rng, brisk):
    """Where the device's centre is over time: a hand's drift, or a brisk
    sweep whose speed blurs it over one frame's exposure."""
    drift = base.hand_motion(rng)
    if not brisk:
        return drift
    angle = rng.uniform(0, 2 * math.pi)
    speed = rng.uniform(140, 200)  # pixels a second at its fastest
    period = rng.uniform(1.2, 1.6)
    reach = speed * period / (2 * math.pi)
    def at(t):
        dx, dy = drift(t)
        s = reach * math.sin(2 * math.pi * t / period)
        return dx + s * math.cos(angle), dy + s * math.sin(angle)
    return at


def render_device(photo, points, rng, spec, background):
    """Frames and ground truth of one device clip."""
    frames_total = int(round(SECONDS * FPS))
    motion = device_motion(rng, spec["brisk"])
    phase = rng.uniform(0, 2 * math.pi)
    yaw_max, pitch_max, roll_max = spec["yaw"], spec["pitch"], spec["roll"]

    def pose(t):
        # Sweeps through the whole range once or more in the clip.
        return (yaw_max * math.sin(2 * math.pi * t / 1.5 + phase),
                pitch_max * math.sin(2 * math.pi * t / 1.3 + phase + 1.0),
                roll_max * math.sin(2 * math.pi * t / 1.7 + phase + 2.0))

    height = spec["height"] * HEIGHT
    centre = np.array([WIDTH / 2 + spec["offset"] * WIDTH, HEIGHT / 2])
    # Shrink the device, if need be, until every frame holds it wholly with a margin.
    for _ in range(20):
        picture = device_picture(spec["kind"], photo, points, height, spec["landscape"], spec["bezel"], spec["margin"])
        w, h = picture[0].shape[1], picture[0].shape[0]
        fits = True
        for i in range(frames_total):
            t = i / FPS
            for dt in (-0.5 / FPS, 0.0, 0.5 / FPS):
                at = centre + motion(t + dt)
                quad = project(plane_homography(w, h, at, pose(t + dt)), picture[2])
                if quad[:, 0].min() < 6 or quad[:, 1].min() < 6 or quad[:, 0].max() > WIDTH - 6 or \
                        quad[:, 1].max() > HEIGHT - 6:
                    fits = False
        if fits:
            break
        height *= 0.96
        centre = centre * 0.9 + np.array([WIDTH / 2, HEIGHT / 2]) * 0.1
    body, coverage, outline, screen, face_points = picture
    w, h = body.shape[1], body.shape[0]
    truth = []

    def frames():
        for i in range(frames_total):
            t = i / FPS
            # The exposure: the whole frame time when the device moves briskly.
            steps = np.linspace(-0.5 / FPS, 0.5 / FPS, 7) if spec["brisk"] else [0.0]
            layer = np.zeros((HEIGHT, WIDTH, 3), np.float32)
            alpha = np.zeros((HEIGHT, WIDTH), np.float32)
            for dt in steps:
                homography = plane_homography(w, h, centre + motion(t + dt), pose(t + dt))
                a = cv2.warpPerspective(coverage, homography, (WIDTH, HEIGHT), flags=cv2.INTER_LINEAR)
                layer += cv2.warpPerspective(body, homography, (WIDTH, HEIGHT), flags=cv2.INTER_LINEAR)
                alpha += a
            layer /= len(steps)
            alpha /= len(steps)
            # Premultiplied: the warped body already carries its coverage at the rounded corners.
            canvas = background * (1 - alpha[..., None]) + layer * (alpha[..., None] if spec["kind"] == "print" else 1)
            homography = plane_homography(w, h, centre + motion(t), pose(t))
            truth.append({"outline": corners_of(project(homography, outline)),
                          "inner": corners_of(project(homography, screen)),
                          "face": box_of(project(homography, face_points))})
            yield base.camera_effects(canvas, rng, t)

    return frames, truth


def device_specs(number):
    """The four device clips of photo `number`, spread over kinds, bezels,
    sizes, turns, backgrounds and motion."""
    dark, light = DARK_BEZEL, LIGHT_BEZEL
    first = dark if number % 2 == 0 else light
    second = light if number % 2 == 0 else dark
    heights = (0.35, 0.5, 0.65, 0.8, 0.9)
    # The request's smallest rectangle side (0.15 of the frame's height) keeps
    # portrait phones, whose short side is 0.48 of the long one, at 0.4 or more.
    phone_heights = (0.4, 0.5, 0.65, 0.8, 0.9)
    spec = lambda **kw: dict({"margin": 0.06, "offset": 0.0, "landscape": False, "brisk": False}, **kw)
    last = [dict(kind="phone", landscape=True, height=0.35, bezel=dark, clutter=True, offset=-0.2),
            dict(kind="tablet", height=0.35, bezel=light, clutter=False, offset=0.22),
            dict(kind="phone", height=0.9, bezel=dark, clutter=True),
            dict(kind="tablet", landscape=True, height=0.9, bezel=light, clutter=False),
            dict(kind="phone", height=0.45, bezel=dark, clutter=True, brisk=True)][number % 5]
    return [
        ("outline-phone", spec(kind="phone", bezel=first, height=phone_heights[(number + 2) % 5], yaw=30, pitch=12,
                               roll=15, clutter=number % 2 == 1, offset=0.12 * (number % 3 - 1))),
        ("outline-tablet", spec(kind="tablet", bezel=second, height=heights[(number + 3) % 5], yaw=15, pitch=30,
                                roll=10, clutter=number % 2 == 0, brisk=True, landscape=number == 3)),
        ("outline-print", spec(kind="print", bezel=None, height=heights[(number + 4) % 5], yaw=25, pitch=25, roll=15,
                               clutter=number % 3 == 0, margin=0.03 + 0.01 * number, brisk=number % 2 == 1)),
        ("outline-device", spec(yaw=30, pitch=20, roll=15, **last)),
    ]


# -------------------------------------------------------------- live heads

def wall_with_backdrop(rng, kind, face_centre, face_width):
    """A wall with a door frame, window, shelf or picture frame behind where the head will be."""
    wall = plain_background(rng)
    cx, cy = face_centre
    fw = face_width
    wood = np.array(rng.uniform([40, 70, 110], [90, 120, 170]), np.float32)
    white = np.array([225, 228, 230], np.float32) * np.float32(rng.uniform(0.85, 1.0))

    def fill(x0, y0, x1, y1, colour):
        cv2.rectangle(wall, (int(x0), int(y0)), (int(x1), int(y1)), tuple(float(c) for c in colour), cv2.FILLED)

    if kind == "door":
        casing = wood if rng.uniform() < 0.5 else white
        half = fw * rng.uniform(1.1, 1.5)
        left, right, top = cx - half + rng.uniform(-0.2, 0.2) * fw, cx + half, cy - fw * rng.uniform(1.0, 1.3)
        fill(left - 0.18 * fw, top - 0.18 * fw, right + 0.18 * fw, HEIGHT + 10, casing)
        leaf = casing * np.float32(0.8)
        fill(left, top, right, HEIGHT + 10, leaf)
        for row in range(3):  # the door leaf's panels
            py = top + 0.12 * fw + row * 0.95 * fw
            fill(left + 0.15 * fw, py, right - 0.15 * fw, py + 0.8 * fw, leaf * np.float32(0.9))
    elif kind == "window":
        left, right = cx - fw * rng.uniform(1.1, 1.6), cx + fw * rng.uniform(1.1, 1.6)
        top, bottom = cy - fw * rng.uniform(0.9, 1.2), cy + fw * rng.uniform(0.9, 1.3)
        frame = white if rng.uniform() < 0.6 else wood
        fill(left - 0.15 * fw, top - 0.15 * fw, right + 0.15 * fw, bottom + 0.25 * fw, frame)
        ys = np.linspace(0, 1, int(bottom - top) + 1, dtype=np.float32)[:, None, None]
        sky = np.array([235, 215, 190], np.float32) * (1 - ys) + np.array([250, 245, 240], np.float32) * ys
        x0, y0 = int(left), int(top)
        region = wall[y0:y0 + sky.shape[0], x0:int(right)]
        region[:] = np.clip(sky[:region.shape[0]], 0, 255) * np.ones((1, region.shape[1], 1), np.float32)
        bar = 0.06 * fw
        fill((left + right) / 2 - bar, top, (left + right) / 2 + bar, bottom, frame)
        fill(left, (top + bottom) / 2 - bar, right, (top + bottom) / 2 + bar, frame)
    elif kind == "shelf":
        board = wood
        left, right = cx - fw * 2.2, cx + fw * 2.2
        rows = np.arange(cy - 2.2 * fw, HEIGHT + fw, fw * rng.uniform(1.0, 1.3))
        fill(left, rows[0], right, HEIGHT + 10, board * np.float32(0.55))
        for x in np.arange(left, right + 1, fw * rng.uniform(1.2, 1.6)):
            fill(x - 0.07 * fw, rows[0], x + 0.07 * fw, HEIGHT + 10, board)
        for y in rows:
            fill(left, y - 0.08 * fw, right, y + 0.08 * fw, board)
            x = left + 0.1 * fw
            while x < right - 0.3 * fw:  # books
                width = fw * rng.uniform(0.08, 0.2)
                tall = fw * rng.uniform(0.5, 0.85)
                colour = rng.uniform(30, 220, 3)
                if rng.uniform() < 0.85:
                    fill(x, y - 0.08 * fw - tall, x + width, y - 0.08 * fw, colour)
                x += width + fw * rng.uniform(0.0, 0.06)
    else:  # picture
        large = rng.uniform() < 0.6
        if large:  # a big framed picture round the head
            left, right = cx - fw * rng.uniform(1.0, 1.5), cx + fw * rng.uniform(1.0, 1.5)
            top, bottom = cy - fw * rng.uniform(0.9, 1.2), cy + fw * rng.uniform(0.9, 1.4)
        else:  # a smaller one half behind the head
            side = 1 if rng.uniform() < 0.5 else -1
            left = cx + side * fw * 0.2 - (fw * 1.3 if side < 0 else 0)
            right = left + fw * 1.3
            top, bottom = cy - fw * 0.7, cy + fw * 0.5
        thick = 0.12 * fw
        fill(left - thick, top - thick, right + thick, bottom + thick, wood * np.float32(0.7))
        art = cv2.resize(rng.uniform(40, 230, (4, 5, 3)).astype(np.float32), (max(1, int(right - left)),
                         max(1, int(bottom - top))), interpolation=cv2.INTER_CUBIC)
        x0, y0 = int(left), int(top)
        region = wall[max(0, y0):y0 + art.shape[0], max(0, x0):x0 + art.shape[1]]
        region[:] = np.clip(art[max(0, -y0):max(0, -y0) + region.shape[0], max(0, -x0):max(0, -x0) + region.shape[1]],
                            0, 255)
    return np.clip(cv2.GaussianBlur(wall, (0, 0), 0.7), 0, 255)


def draw_body(canvas, chin, face_width, skin, shirt):
    """Neck and shoulders from under the chin to the bottom of the frame, drawn into `canvas`."""
    cx, cy = chin
    colour = lambda c: tuple(float(v) for v in c)
    centre = (int(cx * 16), int((cy + 1.2 * face_width) * 16))
    axes = (int(1.35 * face_width * 16), int(0.85 * face_width * 16))
    cv2.ellipse(canvas, centre, axes, 0, 180, 360, colour(shirt), cv2.FILLED, cv2.LINE_AA, 4)
    cv2.rectangle(canvas, (int(cx - 1.35 * face_width), centre[1] // 16), (int(cx + 1.35 * face_width), HEIGHT + 5),
                  colour(shirt), cv2.FILLED)
    # The neck runs down into a round neckline: no straight edge across the body.
    neck_half = 0.28 * face_width
    cv2.rectangle(canvas, (int(cx - neck_half), int(cy - 0.3 * face_width)), (int(cx + neck_half), int(cy + 0.5 * face_width)),
                  colour(skin), cv2.FILLED, cv2.LINE_AA)
    cv2.ellipse(canvas, (int(cx * 16), int((cy + 0.5 * face_width) * 16)), (int(neck_half * 1.25 * 16), int(0.3 * face_width * 16)),
                0, 0, 180, colour(skin), cv2.FILLED, cv2.LINE_AA, 4)
    return canvas


def render_head(photo, points, rng, backdrop, number):
    """A live head turning a little in front of the backdrop: frames and ground truth."""
    face_fraction = (0.22, 0.25, 0.28, 0.31, 0.34)[number % 5]
    scale = face_fraction * WIDTH / (points[:17, 0].max() - points[:17, 0].min())
    face = cv2.resize(photo, None, fx=scale, fy=scale, interpolation=cv2.INTER_CUBIC).astype(np.float32) * 0.9
    points = points * scale
    h, w = face.shape[:2]
    face_width = points[:17, 0].max() - points[:17, 0].min()
    eye_distance = np.linalg.norm(points[42:48].mean(0) - points[36:42].mean(0))
    mm_to_pixels = eye_distance / base.HEAD_EYE_DISTANCE
    depth = base.depth_map(points, (h, w), mm_to_pixels)
    alpha = np.zeros((h, w), np.float32)
    cv2.ellipse(alpha, (int(points[:, 0].mean()), int(points[:, 1].mean() - 0.1 * face_width)),
                (int(face_width * 0.62), int(face_width * 0.85)), 0, 0, 360, 1.0, cv2.FILLED)
    alpha = cv2.GaussianBlur(alpha, (0, 0), 0.02 * w)
    pivot_x = points[36:48, 0].mean()
    pivot_z = base.NECK_DEPTH_MM * mm_to_pixels
    # The eyes a little above the middle of the frame, the head off centre by up to a tenth.
    eyes_y = HEIGHT * rng.uniform(0.36, 0.46)
    top_base = eyes_y - points[36:48, 1].mean()
    left_base = WIDTH / 2 + rng.uniform(-0.1, 0.1) * WIDTH - pivot_x
    face_centre = (left_base + pivot_x, top_base + points[:, 1].mean())
    background = wall_with_backdrop(rng, backdrop, face_centre, face_width)
    cheeks = face[int(points[29, 1]):int(points[33, 1]), int(points[3, 0]):int(points[31, 0])]
    skin = np.median(cheeks.reshape(-1, 3), 0) if cheeks.size else np.array([120, 140, 180], np.float32)
    shirt = rng.uniform(20, 200, 3)
    drift = base.hand_motion(rng)
    turn = base.wave(rng.uniform(10, 18), rng.uniform(1.4, 2.0), rng.uniform(0, 2 * math.pi))
    truth = []

    def frames():
        for i in range(int(round(SECONDS * FPS))):
            t = i / FPS
            theta = math.radians(turn(t))
            dx, dy = drift(t)
            left = left_base + 0.5 * dx
            top = int(round(top_base + 0.5 * dy))
            map_x, map_y = base.turned_head_maps(depth, pivot_x, pivot_z, left, top, theta)
            layer = cv2.remap(face, map_x, map_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT)
            coverage = cv2.remap(alpha, map_x, map_y, cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT, borderValue=0)
            moved = np.empty_like(points)
            rows = np.clip(points[:, 1].round().astype(int), 0, h - 1)
            cols = np.clip(points[:, 0].round().astype(int), 0, w - 1)
            z = depth[rows, cols] - pivot_z
            moved[:, 0] = left + pivot_x + (points[:, 0] - pivot_x) * math.cos(theta) + z * math.sin(theta)
            moved[:, 1] = points[:, 1] + top
            canvas = draw_body(background.copy(), moved[8] + (0, 0.05 * face_width), face_width, skin, shirt)
            canvas = base.composite(canvas, layer, coverage)
            truth.append({"face": box_of(moved)})
            yield base.camera_effects(canvas, rng, t)

    return frames, truth


# -------------------------------------------------------------------- clips

def render_photo(job):
    """Writes the outline clips of one photo; answers their entries."""
    number, entry, out = job
    photo = cv2.imread(entry["path"], cv2.IMREAD_COLOR)
    if photo is None:
        raise SystemExit(f"device_scenes: cannot read {entry['path']}")
    points = np.array(entry["points"], np.float64)
    name = base.clip_name(entry["path"])
    clips = []

    def emit(kind, frames, truth, device, details):
        file = f"{name}-{kind}.avi"
        count = base.write_clip(os.path.join(out, file), frames())
        clips.append(dict({"file": file, "photo": entry["path"], "kind": kind, "device": device, "frames": count,
                           "truth": truth}, **details))

    for kind, spec in device_specs(number):
        rng = base.seeded(name, kind)
        background = cluttered_background(rng, number) if spec["clutter"] else plain_background(rng)
        frames, truth = render_device(photo, points, rng, spec, background)
        details = {"device_kind": spec["kind"], "bezel": "paper" if spec["kind"] == "print" else
                   "dark" if spec["bezel"] == DARK_BEZEL else "light", "background":
                   "cluttered" if spec["clutter"] else "plain", "motion_blur": spec["brisk"]}
        emit(kind, frames, truth, True, details)
    for backdrop in (BACKDROPS[(2 * number) % 4], BACKDROPS[(2 * number + 1) % 4]):
        kind = f"outline-head-{backdrop}"
        rng = base.seeded(name, kind)
        frames, truth = render_head(photo, points, rng, backdrop, number)
        emit(kind, frames, truth, False, {"backdrop": backdrop})
    return clips


def render_all(photos, out, pool):
    """Renders every photo's outline clips with `pool` and writes outlines.json."""
    jobs = [(number, entry, out) for number, entry in enumerate(photos)]
    clips = [clip for photo_clips in pool.map(render_photo, jobs) for clip in photo_clips]
    with open(os.path.join(out, "outlines.json"), "w", encoding="utf-8") as f:
        json.dump({"fps": FPS, "width": WIDTH, "height": HEIGHT, "clips": clips}, f)
