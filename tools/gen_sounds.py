#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops (standard library only).

Writes one 22050 Hz mono 16-bit WAV per sound event under audio/sfx/ and the
three music loops under audio/. Every sound comes from a fixed seed, so a run
rewrites the same bytes. Usage: tools/gen_sounds.py [output root]
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 22050
TAU = 2.0 * math.pi


# ---- building blocks ------------------------------------------------------------

def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, sig, at=0.0, gain=1.0, wrap=False):
    start = int(at * RATE)
    n = len(buf)
    for i, v in enumerate(sig):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        buf[j] += v * gain
    return buf


def env_exp(n, decay):
    """Exponential decay over n samples; decay is the time constant in seconds."""
    k = 1.0 / (decay * RATE)
    return [math.exp(-i * k) for i in range(n)]


def adsr(n, attack, release):
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        g = 1.0
        if i < a:
            g = i / a
        if i > n - r:
            g *= max(0.0, (n - i) / r)
        out.append(g)
    return out


def tone(freq, seconds, shape="sine", decay=None, attack=0.005, release=0.02, vibrato=0.0, sweep_to=None):
    n = int(seconds * RATE)
    env = adsr(n, attack, release)
    dec = env_exp(n, decay) if decay else None
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if sweep_to is None else freq * (sweep_to / freq) ** (i / max(1, n - 1))
        if vibrato:
            f *= 1.0 + 0.01 * vibrato * math.sin(TAU * 5.5 * t)
        phase += f / RATE
        p = phase % 1.0
        if shape == "sine":
            v = math.sin(TAU * p)
        elif shape == "triangle":
            v = 4.0 * abs(p - 0.5) - 1.0
        elif shape == "square":
            v = 0.6 if p < 0.5 else -0.6
        else:  # soft saw
            v = 0.8 * (2.0 * p - 1.0)
        g = env[i] * (dec[i] if dec else 1.0)
        out.append(v * g)
    return out


def noise(seconds, rng, lowpass=1.0, decay=None, attack=0.002, sweep_to=None):
    """White noise through a one-pole low-pass; `lowpass` (0..1) may sweep to `sweep_to`."""
    n = int(seconds * RATE)
    env = adsr(n, attack, 0.02)
    dec = env_exp(n, decay) if decay else None
    out = []
    y = 0.0
    for i in range(n):
        a = lowpass if sweep_to is None else lowpass + (sweep_to - lowpass) * i / max(1, n - 1)
        y += a * (rng.uniform(-1.0, 1.0) - y)
        out.append(y * env[i] * (dec[i] if dec else 1.0))
    return out


def pluck(freq, seconds, rng, damping=0.996):
    """Karplus-Strong string."""
    period = max(2, int(RATE / freq))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    out = []
    for i in range(int(seconds * RATE)):
        j = i % period
        v = line[j]
        line[j] = damping * 0.5 * (v + line[(j + 1) % period])
        out.append(v)
    return out


def bell(freq, seconds, decay=0.4):
    """Inharmonic partials, like a small metal bar."""
    buf = silence(seconds)
    for ratio, g in ((1.0, 1.0), (2.76, 0.5), (5.4, 0.25), (8.93, 0.12)):
        mix_into(buf, tone(freq * ratio, seconds, decay=decay / ratio ** 0.5, attack=0.001), gain=g)
    return buf


def midi(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def finish(buf, peak=0.8, fade=0.004):
    top = max(1e-9, max(abs(v) for v in buf))
    g = peak / top
    n = len(buf)
    f = max(1, int(fade * RATE))
    out = []
    for i, v in enumerate(buf):
        e = min(1.0, i / f, (n - 1 - i) / f) if n > 2 * f else 1.0
        out.append(v * g * e)
    return out


# ---- the sound events --------------------------------------------------------------

def whoosh(rng, seconds=0.22, low=0.05, high=0.5, gain=1.0):
    return [v * gain for v in noise(seconds, rng, lowpass=high, sweep_to=low, attack=0.03)]


def sfx(name, rng):
    if name == "atk_sword":
        b = silence(0.35)
        mix_into(b, whoosh(rng, 0.2, 0.08, 0.6))
        mix_into(b, bell(1250, 0.3, 0.12), at=0.06, gain=0.35)
        return b
    if name == "atk_staff":
        b = silence(0.3)
        mix_into(b, whoosh(rng, 0.22, 0.03, 0.2))
        mix_into(b, tone(140, 0.15, sweep_to=70, decay=0.05), at=0.08, gain=0.8)
        return b
    if name == "atk_bow":
        b = silence(0.4)
        mix_into(b, pluck(196, 0.3, rng, 0.99), gain=0.8)
        mix_into(b, whoosh(rng, 0.18, 0.1, 0.35), at=0.05, gain=0.5)
        return b
    if name == "atk_spear":
        b = silence(0.28)
        mix_into(b, noise(0.16, rng, lowpass=0.05, sweep_to=0.6, attack=0.02, decay=0.1))
        mix_into(b, tone(900, 0.05, decay=0.015), at=0.14, gain=0.4)
        return b
    if name == "atk_shield":
        b = silence(0.35)
        mix_into(b, noise(0.12, rng, lowpass=0.08, decay=0.04), gain=1.0)
        mix_into(b, bell(310, 0.3, 0.1), gain=0.5)
        return b
    if name == "atk_glove":
        b = silence(0.22)
        mix_into(b, tone(160, 0.16, sweep_to=55, decay=0.05), gain=1.0)
        mix_into(b, noise(0.03, rng, lowpass=0.5, decay=0.008), gain=0.6)
        return b
    if name == "atk_arrow_nock":
        b = silence(0.18)
        mix_into(b, noise(0.01, rng, lowpass=0.9, decay=0.003))
        mix_into(b, pluck(620, 0.12, rng, 0.97), at=0.02, gain=0.6)
        return b
    if name == "skill_fire":
        b = silence(0.7)
        mix_into(b, noise(0.65, rng, lowpass=0.04, attack=0.05, decay=0.35), gain=1.0)
        for _ in range(30):  # crackles
            mix_into(b, noise(0.006, rng, lowpass=0.8, decay=0.002), at=rng.uniform(0.0, 0.6), gain=0.5)
        mix_into(b, tone(90, 0.6, sweep_to=180, attack=0.05, decay=0.3), gain=0.4)
        return b
    if name == "skill_thunder":
        b = silence(0.9)
        mix_into(b, noise(0.08, rng, lowpass=1.0, decay=0.03), gain=1.0)
        mix_into(b, noise(0.85, rng, lowpass=0.015, attack=0.02, decay=0.35), at=0.03, gain=1.2)
        return b
    if name == "skill_ice":
        b = silence(0.7)
        for k in range(7):
            mix_into(b, tone(rng.uniform(1800, 3800), 0.4, decay=0.12, attack=0.002), at=k * 0.05, gain=0.35)
        mix_into(b, noise(0.5, rng, lowpass=0.7, attack=0.05, decay=0.15), gain=0.08)
        return b
    if name == "skill_earth":
        b = silence(0.8)
        mix_into(b, noise(0.75, rng, lowpass=0.01, attack=0.03, decay=0.3), gain=1.5)
        mix_into(b, tone(75, 0.4, sweep_to=40, decay=0.15), at=0.05, gain=0.9)
        return b
    if name == "skill_holy":
        b = silence(0.9)
        for k, n in enumerate((72, 76, 79, 84)):
            mix_into(b, bell(midi(n), 0.7, 0.5), at=k * 0.06, gain=0.4)
        mix_into(b, tone(midi(60), 0.85, attack=0.1, release=0.3), gain=0.15)
        return b
    if name == "skill_dark":
        b = silence(0.8)
        for k, n in enumerate((57, 53, 50)):
            mix_into(b, tone(midi(n), 0.35, "saw", decay=0.25, vibrato=3), at=k * 0.15, gain=0.35)
        mix_into(b, noise(0.7, rng, lowpass=0.02, attack=0.1, decay=0.3), gain=0.5)
        return b
    if name == "skill_wind":
        b = silence(0.8)
        n = int(0.75 * RATE)
        w = noise(0.75, rng, lowpass=0.08, sweep_to=0.25, attack=0.2)
        for i in range(n):
            w[i] *= 0.6 + 0.4 * math.sin(TAU * 3.0 * i / RATE)
        mix_into(b, w)
        return b
    if name == "skill_melee_skill":
        b = silence(0.45)
        mix_into(b, whoosh(rng, 0.15, 0.1, 0.7))
        mix_into(b, whoosh(rng, 0.15, 0.1, 0.7), at=0.14)
        mix_into(b, bell(1500, 0.25, 0.1), at=0.2, gain=0.3)
        return b
    if name == "skill_buff":
        b = silence(0.6)
        for k, n in enumerate((67, 71, 74, 79)):
            mix_into(b, tone(midi(n), 0.25, "triangle", decay=0.12), at=k * 0.07, gain=0.5)
        return b
    if name == "skill_debuff":
        b = silence(0.6)
        mix_into(b, tone(midi(66), 0.5, "square", sweep_to=midi(54), decay=0.3), gain=0.4)
        mix_into(b, tone(midi(60), 0.5, "square", sweep_to=midi(48), decay=0.3), gain=0.4)
        return b
    if name == "skill_heal":
        b = silence(0.8)
        for k in range(6):
            mix_into(b, tone(midi(76 + 2 * k), 0.35, decay=0.15, attack=0.01), at=k * 0.06, gain=0.35)
        mix_into(b, tone(midi(64), 0.7, attack=0.15, release=0.3), gain=0.2)
        return b
    if name == "skill_teleport":
        b = silence(0.5)
        mix_into(b, tone(300, 0.4, sweep_to=2400, vibrato=8, attack=0.01, release=0.1), gain=0.6)
        mix_into(b, noise(0.4, rng, lowpass=0.3, sweep_to=0.9, attack=0.05, decay=0.15), gain=0.2)
        return b
    if name == "skill_aoe":
        b = silence(1.0)
        mix_into(b, noise(0.95, rng, lowpass=0.03, attack=0.005, decay=0.3), gain=1.3)
        mix_into(b, tone(120, 0.7, sweep_to=30, decay=0.25), gain=1.0)
        return b
    if name == "skill_generic":
        return tone(420, 0.35, "sine", sweep_to=840, vibrato=4, decay=0.2)
    if name == "item_drop":
        b = silence(0.3)
        mix_into(b, bell(1480, 0.2, 0.08), gain=0.5)
        mix_into(b, bell(1480, 0.15, 0.05), at=0.09, gain=0.25)
        return b
    if name == "item_pickup":
        b = silence(0.25)
        mix_into(b, tone(880, 0.08, "triangle", decay=0.05))
        mix_into(b, tone(1320, 0.14, "triangle", decay=0.07), at=0.07)
        return b
    if name == "item_use":
        b = silence(0.25)
        mix_into(b, noise(0.02, rng, lowpass=0.3, decay=0.006), gain=0.6)
        mix_into(b, tone(660, 0.18, "sine", sweep_to=990, decay=0.08), at=0.01, gain=0.7)
        return b
    if name == "potion_drink":
        b = silence(0.55)
        for k in range(3):
            mix_into(b, tone(180 + 30 * k, 0.12, sweep_to=420 + 40 * k, decay=0.05), at=k * 0.16, gain=0.8)
        return b
    if name == "ui_click":
        b = silence(0.06)
        mix_into(b, noise(0.004, rng, lowpass=0.9, decay=0.001), gain=0.5)
        mix_into(b, tone(1200, 0.04, decay=0.01, attack=0.001), gain=0.7)
        return b
    if name == "pet_death":
        b = silence(0.9)
        for k, n in enumerate((67, 64, 60)):
            mix_into(b, tone(midi(n), 0.35, "triangle", decay=0.25), at=k * 0.22, gain=0.5)
        return b
    if name == "player_death":
        b = silence(1.4)
        for k, n in enumerate((69, 65, 62, 57)):
            mix_into(b, tone(midi(n), 0.5, "saw", decay=0.35), at=k * 0.25, gain=0.35)
        mix_into(b, tone(midi(45), 1.35, "sine", attack=0.2, release=0.5), gain=0.3)
        return b
    raise ValueError(name)


EVENTS = [
    "atk_sword", "atk_staff", "atk_bow", "atk_spear", "atk_shield", "atk_glove", "atk_arrow_nock",
    "skill_fire", "skill_thunder", "skill_ice", "skill_earth", "skill_holy", "skill_dark", "skill_wind",
    "skill_melee_skill", "skill_buff", "skill_debuff", "skill_heal", "skill_teleport", "skill_aoe",
    "skill_generic", "item_drop", "item_pickup", "item_use", "potion_drink", "ui_click", "pet_death",
    "player_death",
]


# ---- music loops: notes that run past the end wrap to the start, so the loop is seamless ----

def music(name, rng):
    if name == "bgm_forest":  # calm pentatonic arpeggios over soft pads, 90 bpm
        beat, bars = 60.0 / 90.0, 4
        length = beat * 4 * bars
        b = silence(length)
        chords = ((60, 64, 67), (57, 60, 64), (65, 69, 72), (67, 71, 74))
        scale = (72, 74, 76, 79, 81, 84)
        for bar, chord in enumerate(chords):
            for n in chord:
                mix_into(b, tone(midi(n - 12), beat * 4, "triangle", attack=0.4, release=0.6), bar * 4 * beat, 0.12, True)
            for step in range(8):
                n = scale[rng.randrange(len(scale))] if step % 2 else chord[step // 2 % 3] + 12
                mix_into(b, pluck(midi(n), beat * 1.5, rng, 0.995), (bar * 8 + step) * beat / 2, 0.25, True)
        return b
    if name == "bgm":  # caves and the default: a low drone, slow minor swells and water drops
        beat, bars = 60.0 / 70.0, 2
        length = beat * 4 * bars
        b = silence(length)
        drone = round(midi(33) * length) / length  # whole cycles, so the seam does not click
        mix_into(b, tone(drone, length, "sine", attack=0.0, release=0.0), 0, 0.25, True)
        for bar, chord in enumerate(((57, 60, 64), (53, 57, 60))):
            for n in chord:
                mix_into(b, tone(midi(n), beat * 4, "triangle", attack=1.0, release=1.2, vibrato=1), bar * 4 * beat, 0.1, True)
        for _ in range(7):
            mix_into(b, tone(rng.uniform(1400, 2200), 0.12, sweep_to=rng.uniform(2400, 3000), decay=0.03),
                     rng.uniform(0, length), 0.12, True)
        return b
    if name == "bgm_city":  # brighter and busier: D major, walking bass, light percussion, 110 bpm
        beat, bars = 60.0 / 110.0, 4
        length = beat * 4 * bars
        b = silence(length)
        progression = ((62, 66, 69), (67, 71, 74), (69, 73, 76), (62, 66, 69))
        melody = (74, 76, 78, 81, 78, 76, 74, 73)
        for bar, chord in enumerate(progression):
            t0 = bar * 4 * beat
            for k in range(4):
                mix_into(b, tone(midi(chord[k % 3] - 24), beat * 0.9, "triangle", decay=0.25), t0 + k * beat, 0.35, True)
                for n in chord:
                    mix_into(b, tone(midi(n), beat * 0.4, "square", decay=0.08), t0 + k * beat + beat / 2, 0.05, True)
                mix_into(b, noise(0.05, rng, lowpass=0.7, decay=0.015), t0 + k * beat, 0.12, True)
            for k, n in enumerate(melody[bar % 2 * 4:bar % 2 * 4 + 4]):
                mix_into(b, tone(midi(n), beat * 0.8, "triangle", decay=0.3, vibrato=2), t0 + k * beat, 0.2, True)
        return b
    raise ValueError(name)


MUSIC = ["bgm_forest", "bgm", "bgm_city"]


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def seed_of(name):
    return sum((i + 1) * ord(c) for i, c in enumerate(name))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.normpath(root)
    for name in EVENTS:
        write_wav(os.path.join(root, "audio", "sfx", name + ".wav"), finish(sfx(name, random.Random(seed_of(name)))))
    for name in MUSIC:
        # No fade at the ends: the loop is continuous across its seam.
        write_wav(os.path.join(root, "audio", name + ".wav"), finish(music(name, random.Random(seed_of(name))), 0.6, 0.0))
    print("wrote %d effects and %d music loops under %s" % (len(EVENTS), len(MUSIC), os.path.join(root, "audio")))


if __name__ == "__main__":
    main()
