"""Clip kinds that test the confirming cues hardest: prints whose landmark fit
jitters, screens whose picture or reflections move, and live heads that blink.

render_clips.py calls `emit_clips` once per photo. The kinds, each 640 x 360
at 15 frames a second like the rest of the set:

  <name>-print-still-jitter   a print held still in dim light by a shaky hand:
                              sensor noise and, every second or so, a jolt
                              that blurs one or two frames
  <name>-print-wave-jitter    the same print waved about its vertical axis
  <name>-phone-reflection     a phone with a black bezel, fully in frame, the
                              face on its screen, a window's reflection
                              sliding over the glass as the phone turns
  <name>-tablet-video         a tablet showing a video of the face: the
                              picture on the screen shifts, zooms and turns
                              (a flat picture, turned in perspective by up
                              to 25 degrees), with a
                              reflection moving over it
  <name>-live-blink           the face given depth, held nearly still (a turn
                              of a few degrees), blinking: the eyelids close
                              over two to four frames and open again; its
                              manifest entry lists the frames of the blinks

Everything is drawn with fixed random seeds.
"""

import math

import cv2
import numpy as np

import render_clips as base

WIDTH, HEIGHT, FPS = base.WIDTH, base.HEIGHT, base.FPS


# ------------------------------------------------------------ shaky prints

def dim_and_noisy(frame, rng, gain, sigma):
    """A dim room: the picture darker, with the sensor noise that brings."""
    noise = np.empty(frame.shape, np.float32)
    cv2.setRNGSeed(int(rng.integers(0, 2**31)))
    cv2.randn(noise, 0.0, sigma)
    return np.clip(frame.astype(np.float32) * gain + noise, 0, 255).astype(np.uint8)


def motion_blur(frame, length, angle):
    """The blur of a hand's jolt during the exposure: a line kernel."""
    size = int(math.ceil(length)) | 1
    kernel = np.zeros((size, size), np.float32)
    c = size // 2
    dx, dy = math.cos(math.radians(angle)) * length / 2, math.sin(math.radians(angle)) * length / 2
    cv2.line(kernel, (int(round(c - dx)), int(round(c - dy))), (int(round(c + dx)), int(round(c + dy))), 1.0, 1)
    kernel /= max(kernel.sum(), 1e-6)
    return cv2.filter2D(frame, -1, kernel)


def jolts(rng, seconds):
    """Frames hit by a jolt: (frame index -> (blur length, blur angle, offset))."""
    hits = {}
    t = rng.uniform(0.5, 1.0)
    while t < seconds:
        first = int(t * FPS)
        length, angle = rng.uniform(5, 11), rng.uniform(60, 120)
        for k in range(int(rng.integers(1, 3))):
            shift = (rng.uniform(-4, 4), rng.uniform(-6, 6))
            hits[first + k] = (length * (1 - 0.4 * k), angle, shift)
        t += rng.uniform(0.8, 1.4)
    return hits


def shaky_print(card, card_alpha, rng, seconds, pose_of_time):
    background = base.room_background(rng)
    drift = base.hand_motion(rng)
    hits = jolts(rng, seconds)
    gain, sigma = rng.uniform(0.45, 0.6), rng.uniform(4.0, 6.0)
    for frame_index in range(int(round(seconds * FPS))):
        t = frame_index / FPS
        dx, dy = drift(t)
        hit = hits.get(frame_index)
        if hit:
            dx, dy = dx + hit[2][0], dy + hit[2][1]
        canvas = base.draw_plane(background.copy(), card, card_alpha, (WIDTH / 2 + dx, HEIGHT / 2 + dy),
                                 pose_of_time(t))
        if hit:
            canvas = motion_blur(canvas, hit[0], hit[1])
        yield dim_and_noisy(base.camera_effects(canvas, rng, t), rng, gain, sigma)


# ----------------------------------------------------------------- screens

def rounded_mask(w, h, radius):
    mask = np.zeros((h, w), np.uint8)
    cv2.rectangle(mask, (radius, 0), (w - radius - 1, h - 1), 255, cv2.FILLED)
    cv2.rectangle(mask, (0, radius), (w - 1, h - radius - 1), 255, cv2.FILLED)
    for x in (radius, w - radius - 1):
        for y in (radius, h - radius - 1):
            cv2.circle(mask, (x, y), radius, 255, cv2.FILLED)
    return mask.astype(np.float32) / 255.0


def shown_on_screen(photo, screen_w, screen_h, shift=(0.0, 0.0), zoom=1.0, roll=0.0, turn=0.0):
    """The photo as a screen shows it: filling the screen's width, moved by
    `shift` (fractions of the screen), zoomed, rolled (degrees) and turned
    about its vertical axis in perspective (degrees), on black; brighter and a
    little blue, with the display's pixel rows."""
    h, w = photo.shape[:2]
    fill = screen_w / w * zoom
    cx, cy = screen_w * (0.5 + shift[0]), screen_h * (0.5 + shift[1])
    # The photo's corners as a card turned in front of a camera 4 widths away.
    corners = np.array([[-w / 2, -h / 2, 0], [w / 2, -h / 2, 0], [w / 2, h / 2, 0], [-w / 2, h / 2, 0]])
    turned = corners @ base.rotation(turn, 0, roll).T
    distance = 4.0 * w
    projected = np.array([[cx + fill * distance * x / (distance + z), cy + fill * distance * y / (distance + z)]
                          for x, y, z in turned], np.float32)
    source = np.array([[0, 0], [w, 0], [w, h], [0, h]], np.float32)
    homography = cv2.getPerspectiveTransform(source, projected)
    picture = cv2.warpPerspective(photo.astype(np.float32), homography, (screen_w, screen_h),
                                  flags=cv2.INTER_LINEAR, borderValue=(10, 10, 10))
    picture = np.clip(picture * 0.85 + 35, 0, 255) * np.array([1.06, 1.0, 0.94], np.float32)
    picture[::3, :, :] *= 0.93
    return picture


def reflection(screen_w, screen_h, centre, width, strength):
    """A window's reflection on the glass: a soft-edged bright band, slanted."""
    ys, xs = np.mgrid[0:screen_h, 0:screen_w].astype(np.float32)
    across = (xs - centre * screen_w) - 0.35 * (ys - 0.5 * screen_h)
    band = 1.0 / (1.0 + np.exp((np.abs(across) - width * screen_w) / 4.0))
    return (band * strength)[..., None]


def device_with(screen, bezel, radius, colour):
    """A device body round a screen picture: pixels and coverage."""
    screen_h, screen_w = screen.shape[:2]
    body_w, body_h = screen_w + 2 * bezel[0], screen_h + 2 * bezel[1]
    coverage = rounded_mask(body_w, body_h, radius)
    body = np.empty((body_h, body_w, 3), np.float32)
    body[:] = colour
    body[bezel[1]:bezel[1] + screen_h, bezel[0]:bezel[0] + screen_w] = screen
    return body * coverage[..., None], coverage


def render_device(rng, seconds, screen_size, bezel, radius, colour, content, pose_of_time, glare_of_time,
                  distance_factor):
    background = base.room_background(rng)
    drift = base.hand_motion(rng)
    screen_w, screen_h = screen_size
    for frame_index in range(int(round(seconds * FPS))):
        t = frame_index / FPS
        screen = content(t)
        centre, width, strength = glare_of_time(t)
        shine = reflection(screen_w, screen_h, centre, width, strength)
        screen = np.clip(screen * (1 - shine) + 245 * shine, 0, 255)
        body, coverage = device_with(screen, bezel, radius, colour)
        dx, dy = drift(t)
        canvas = base.draw_plane(background.copy(), body, coverage, (WIDTH / 2 + dx, HEIGHT / 2 + dy),
                                 pose_of_time(t), distance_factor)
        yield base.camera_effects(canvas, rng, t)


def sliding(rng, speed):
    """A reflection's place on the glass, sliding back and forth with the device's turn."""
    phase, period = rng.uniform(0, 2 * math.pi), rng.uniform(2.0, 3.2)
    return lambda t: 0.5 + speed * math.sin(2 * math.pi * t / period + phase)


# -------------------------------------------------------------- blinking heads

def closed_eyes(face, points):
    """The face with both eyes shut: each eye's opening covered by lid skin.
    Answers the shut face and, per eye, its corners and its opening's top and
    bottom rows.

    The opening is inpainted from its rim and then given the tone of the skin
    round the eye (the median of a ring outside the rim), blended in
    smoothly. Inpainting alone fills the lid from the rim, whose darkest
    parts are the lashes and the shadows in the corners, and leaves a lid as
    dark as the open eye was; a closed lid is skin over the eyeball, lit like
    the skin round it."""
    face8 = np.clip(face, 0, 255).astype(np.uint8)
    mask = np.zeros(face8.shape[:2], np.uint8)
    eyes = []
    for first in (36, 42):
        eye = points[first:first + 6]
        width = np.linalg.norm(eye[3] - eye[0])
        hull = cv2.convexHull(np.round(eye).astype(np.int32))
        grow = max(2, int(round(0.12 * width)))
        one = np.zeros_like(mask)
        cv2.fillConvexPoly(one, hull, 255)
        one = cv2.dilate(one, cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (2 * grow + 1, 2 * grow + 1)))
        mask |= one
        eyes.append((eye, width, grow, one))
    shut = cv2.inpaint(face8, mask, 5, cv2.INPAINT_TELEA).astype(np.float32)
    for eye, width, grow, one in eyes:
        outer = cv2.dilate(one, cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (6 * grow + 1, 6 * grow + 1)))
        ring = (outer > 0) & (mask == 0)
        skin = np.median(face[ring], axis=0)
        lid = shut[one > 0].mean(0)
        blend = cv2.GaussianBlur((one > 0).astype(np.float32), (0, 0), grow)[..., None]
        shut = shut + blend * (skin - lid)
    # The skin of the lid is smooth.
    smooth = cv2.GaussianBlur(shut, (0, 0), 1.5)
    soft = cv2.GaussianBlur(mask.astype(np.float32) / 255.0, (0, 0), 1.0)[..., None]
    shut = shut * (1 - soft) + smooth * soft
    return shut, mask, [(eye, width, grow) for eye, width, grow, _ in eyes]


def eyelid_painter(face, points):
    """A function (face, closure 0..1) -> face with the upper lids lowered by
    `closure`: at 1 the lid's margin meets the lower lid, a little below the
    line of the corners, and its lashes make a dark fringe along it, thickest
    in the middle."""
    shut, mask, eyes = closed_eyes(face, points)
    h, w = face.shape[:2]
    ys = np.arange(h, dtype=np.float32)[:, None]
    xs = np.arange(w, dtype=np.float32)[None, :]

    def paint(frame_face, closure):
        if closure <= 0:
            return frame_face
        cover = np.zeros((h, w), np.float32)
        margins = []
        for eye, width, grow in eyes:
            top = min(eye[1][1], eye[2][1]) - grow
            corner_y = (eye[0][1] + eye[3][1]) / 2
            lower = (eye[4][1] + eye[5][1]) / 2
            # The lid's margin: from the top of the opening down to where the closed lids meet.
            lid = top + closure * (corner_y + 0.6 * (lower - corner_y) - top)
            left, right = eye[0][0] - grow, eye[3][0] + grow
            inside = (xs >= left) & (xs <= right)
            cover = np.maximum(cover, np.where(inside, np.clip((lid - ys) / 1.5 + 0.5, 0, 1), 0))
            margins.append((eye, width, lid))
        cover *= mask.astype(np.float32) / 255.0
        out = frame_face * (1 - cover[..., None]) + shut * cover[..., None]
        for eye, width, lid in margins:
            # The margin runs from corner to corner; once the lid is half down it
            # sags to its lowest in the middle, as the lid curves over the eyeball.
            def at(u):
                corner = eye[0] + u * (eye[3] - eye[0])
                sag = math.sin(math.pi * u) ** 0.5 if closure >= 0.5 else 1.0
                return corner[0], corner[1] + (lid - corner[1]) * sag
            pieces = 24
            for k in range(pieces):
                (x0, y0), (x1, y1) = at(k / pieces), at((k + 1) / pieces)
                thickness = max(1, int(round(0.08 * width * math.sin(math.pi * (k + 0.5) / pieces) ** 0.5)))
                cv2.line(out, (int(round(x0)), int(round(y0))), (int(round(x1)), int(round(y1))), (35, 30, 30),
                         thickness, cv2.LINE_AA)
        return out

    return paint


def blink_schedule(rng, seconds):
    """Closure per frame index: blinks of two to four frames, one every two seconds or so."""
    shapes = {2: (0.8, 1.0), 3: (0.6, 1.0, 0.5), 4: (0.5, 1.0, 1.0, 0.45)}
    closure = {}
    t = rng.uniform(1.0, 1.5)
    while t < seconds - 0.5:
        first = int(t * FPS)
        for k, c in enumerate(shapes[int(rng.integers(2, 5))]):
            closure[first + k] = c
        t += rng.uniform(1.6, 2.4)
    return closure


# -------------------------------------------------------------------- kinds

def emit_clips(emit, photo, points, name, number, seconds, scale):
    """Renders this module's kinds of one photo through `emit(kind, frames, live, **facts)`."""
    card, card_alpha = base.print_of(photo, scale * 0.8)

    rng = base.seeded(name, "print-still-jitter")
    emit("print-still-jitter",
         shaky_print(card, card_alpha, rng, seconds,
                     lambda t, y=base.tremor(rng, 1.5), p=base.tremor(rng, 1.5), r=base.tremor(rng, 1):
                     (y(t), p(t), r(t))), False)

    rng = base.seeded(name, "print-wave-jitter")
    yaw = base.wave((22, 27, 32, 35)[(number + 1) % 4], rng.uniform(1.8, 2.6), rng.uniform(0, 6.28))
    emit("print-wave-jitter",
         shaky_print(card, card_alpha, rng, seconds,
                     lambda t, p=base.tremor(rng, 3), r=base.tremor(rng, 2): (yaw(t), p(t), r(t))), False)

    rng = base.seeded(name, "phone-reflection")
    screen_w, screen_h = 200, 300
    still_picture = shown_on_screen(photo, screen_w, screen_h)
    slide = sliding(rng, 0.45)
    phone_yaw = base.wave(rng.uniform(10, 16), rng.uniform(2.0, 3.0), rng.uniform(0, 6.28))
    phone_tilt, phone_roll = base.tremor(rng, 3), base.tremor(rng, 2)
    emit("phone-reflection",
         render_device(rng, seconds, (screen_w, screen_h), (10, 26), 24, (18, 18, 20),
                       lambda t: still_picture, lambda t: (phone_yaw(t), phone_tilt(t), phone_roll(t)),
                       lambda t: (slide(t), 0.07, 0.55), 4.0), False)

    rng = base.seeded(name, "tablet-video")
    screen_w, screen_h = 300, 228
    shift_x = base.wave(0.08, rng.uniform(2.5, 3.5), rng.uniform(0, 6.28))
    shift_y = base.wave(0.05, rng.uniform(2.5, 3.5), rng.uniform(0, 6.28))
    zoom = base.wave(0.08, rng.uniform(3.0, 4.0), rng.uniform(0, 6.28))
    roll = base.wave(6, rng.uniform(2.0, 3.0), rng.uniform(0, 6.28))
    # The picture turns by up to 25 degrees: far enough that the landmark fit
    # reads the picture of one of the five faces (John_Simm) as a head whose
    # nose moves with its turn.
    turn = base.wave(25, rng.uniform(2.0, 2.8), rng.uniform(0, 6.28))
    zoom_fill = screen_h / screen_w * 0.9  # the face fills 90 % of the landscape screen's height
    slide = sliding(rng, 0.35)
    tablet_tilt, tablet_roll = base.tremor(rng, 2), base.tremor(rng, 1.5)
    emit("tablet-video",
         render_device(rng, seconds, (screen_w, screen_h), (22, 18), 16, (25, 25, 28),
                       lambda t: shown_on_screen(photo, screen_w, screen_h, (shift_x(t), shift_y(t)),
                                                 zoom_fill * (1 + zoom(t)), roll(t), turn(t)),
                       lambda t: (tablet_tilt(t), tablet_tilt(t + 1.7), tablet_roll(t)),
                       lambda t: (slide(t), 0.05, 0.45), 3.6), False)

    rng = base.seeded(name, "live-blink")
    schedule = blink_schedule(rng, seconds)
    painter_of = {}

    def eyelids(face, face_points, frame_index):
        if "paint" not in painter_of:
            painter_of["paint"] = eyelid_painter(face, face_points)
        return painter_of["paint"](face, schedule.get(frame_index, 0.0))

    emit("live-blink", base.render_live(photo, points, rng, seconds, amplitude=3, period=rng.uniform(2.4, 3.2),
                                        phase=rng.uniform(0, 6.28), scale=scale, eyelids=eyelids), True,
         blink_frames=sorted(schedule))
