#!/usr/bin/env python3
"""The songs of the music tests, with the beats and note onsets they hold.

Each song is written as a MIDI file of drums (kick, snare, hi-hat), bass and
piano chords, rendered with FluidSynth and encoded as MP3, Ogg Vorbis and
FLAC (one also as Opus). Beside each song, label files as audio editors
write them (start, end and name, tab-separated) hold its beats and its note
onsets in seconds.

A render is kept under the cache folder ($SCENE_EDITOR_CACHE, else
~/.cache/sceneeditor), in test-songs/<key>, where the key covers this script,
the programs' versions and the sound font: every build folder of a run (the
normal build, the sanitizer build, the Windows build under Wine) reads the
same files, rendered once. A render is made in a folder of its own and then
renamed into place, so a run never sees a half-made one.

Usage: test_songs.py LINK
  Makes LINK a symbolic link to the folder of the songs, rendering them if
  the cache does not hold them yet.
"""

import concurrent.futures
import hashlib
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

SOUND_FONT = pathlib.Path("/usr/share/sounds/sf2/FluidR3_GM.sf2")
SAMPLE_RATE = 44100
TICKS_PER_BEAT = 480
BEATS_PER_BAR = 4
EIGHTH = TICKS_PER_BEAT // 2
SIXTEENTH = TICKS_PER_BEAT // 4
# The analysis reports at most one onset in three frames of 1/30 s, so notes
# closer than that count as one onset, at the first.
SHORTEST_ONSET_GAP = 3 / 30

DRUMS = 9  # the General MIDI percussion channel, 10 counted from 1
BASS = 0
PIANO = 1
KICK, SNARE, CLOSED_HAT = 36, 38, 42
FINGERED_BASS, GRAND_PIANO = 33, 0

ENCODINGS = {
    "mp3": ["lame", "--quiet", "-V", "2", "{wav}", "{out}"],
    "ogg": ["oggenc", "--quiet", "-q", "5", "-o", "{out}", "{wav}"],
    "flac": ["flac", "--silent", "-o", "{out}", "{wav}"],
    "opus": ["opusenc", "--quiet", "--bitrate", "128", "{wav}", "{out}"],
}
MAKING = "making-"
DAY = 24 * 60 * 60
PROGRAMS_VERSIONS = [
    ["fluidsynth", "--version"],
    ["lame", "--version"],
    ["oggenc", "--version"],
    ["flac", "--version"],
    ["opusenc", "--version"],
]


class Song:
    """A song as MIDI events in ticks, with the tempo changes that time them."""

    def __init__(self, name, beats_per_minute, formats=("mp3", "ogg", "flac")):
        self.name = name
        self.formats = formats
        self.tempos = [(0, round(60_000_000 / beats_per_minute))]  # (tick, microseconds a beat)
        self.notes = []  # (tick, channel, key, velocity, length in ticks)
        self.beat_ticks = []
        self.end_tick = 0

    def change_tempo(self, tick, beats_per_minute):
        self.tempos.append((tick, round(60_000_000 / beats_per_minute)))

    def note(self, tick, channel, key, velocity, length):
        self.notes.append((tick, channel, key, velocity, length))

    def seconds(self, tick):
        """When a tick plays, as a MIDI player times it from the tempo changes."""
        elapsed, last_tick, microseconds = 0.0, 0, self.tempos[0][1]
        for change_tick, change in self.tempos:
            if change_tick > tick:
                break
            elapsed += (change_tick - last_tick) * microseconds / TICKS_PER_BEAT / 1e6
            last_tick, microseconds = change_tick, change
        return elapsed + (tick - last_tick) * microseconds / TICKS_PER_BEAT / 1e6

    def onset_ticks(self):
        return sorted({tick for tick, *_ in self.notes})


# Chords as (bass key, piano keys), a bar each.
PROGRESSIONS = {
    "C major": [(36, (60, 64, 67)), (43, (59, 62, 67)), (45, (57, 60, 64)), (41, (57, 60, 65))],
    "A minor": [(33, (57, 60, 64)), (41, (57, 60, 65)), (36, (55, 60, 64)), (43, (55, 59, 62))],
    "E minor": [(40, (55, 59, 64)), (36, (55, 60, 64)), (43, (55, 59, 62)), (38, (54, 57, 62))],
    "D major": [(38, (57, 62, 66)), (45, (57, 61, 64)), (47, (59, 62, 66)), (43, (59, 62, 67))],
}

# Eighths of a bar where the kick plays; the snare is on beats 2 and 4 and
# the hi-hat on every eighth, louder on the beats.
KICKS = {"four": (0, 4), "pushed": (0, 3, 4), "broken": (0, 5)}


def add_bars(song, first_bar_tick, bars, key, kicks, bass_pickup):
    """Bars of the band: drums, a bass line on the chord's root, a piano chord
    at each bar's start held to its end; bass_pickup adds a sixteenth before
    the last beat of every other bar, for onsets off the eighths."""
    progression = PROGRESSIONS[key]
    bar_ticks = BEATS_PER_BAR * TICKS_PER_BEAT
    for bar in range(bars):
        start = first_bar_tick + bar * bar_ticks
        root, chord = progression[bar % len(progression)]
        for eighth in range(2 * BEATS_PER_BAR):
            tick = start + eighth * EIGHTH
            on_beat = eighth % 2 == 0
            song.note(tick, DRUMS, CLOSED_HAT, 90 if on_beat else 70, EIGHTH // 2)
            if eighth in KICKS[kicks]:
                song.note(tick, DRUMS, KICK, 112, EIGHTH)
            if eighth in (2, 6):
                song.note(tick, DRUMS, SNARE, 105, EIGHTH)
        for beat in range(BEATS_PER_BAR):
            song.note(start + beat * TICKS_PER_BEAT, BASS, root, 100, EIGHTH + SIXTEENTH)
        if bass_pickup and bar % 2 == 1:
            song.note(start + 3 * TICKS_PER_BEAT - SIXTEENTH, BASS, root + 12, 90, SIXTEENTH)
        for piano_key in chord:
            song.note(start, PIANO, piano_key, 80, bar_ticks - SIXTEENTH)
        song.beat_ticks.extend(start + beat * TICKS_PER_BEAT for beat in range(BEATS_PER_BAR))
    song.end_tick = max(song.end_tick, first_bar_tick + bars * bar_ticks)


def steady(beats_per_minute, bars, key, kicks, bass_pickup=False, formats=("mp3", "ogg", "flac")):
    song = Song(f"steady-{beats_per_minute:03d}", beats_per_minute, formats)
    add_bars(song, 0, bars, key, kicks, bass_pickup)
    return song


def tempo_change():
    song = Song("tempo-change-100-130", 100)
    add_bars(song, 0, 8, "D major", "four", bass_pickup=False)
    switch = 8 * BEATS_PER_BAR * TICKS_PER_BEAT
    song.change_tempo(switch, 130)
    add_bars(song, switch, 10, "D major", "pushed", bass_pickup=False)
    return song


def silent_lead_in_and_tail():
    """Three bars of silence at 110 beats a minute (6.5 s) before the band,
    and silence after it: the song's own end comes five seconds after the
    last bar."""
    song = Song("lead-in-110", 110)
    bar_ticks = BEATS_PER_BAR * TICKS_PER_BEAT
    add_bars(song, 3 * bar_ticks, 12, "A minor", "four", bass_pickup=True)
    song.end_tick += round(5 * 110 / 60 * TICKS_PER_BEAT)
    return song


def silence():
    song = Song("silence", 120)
    song.end_tick = round(8 * 2 * TICKS_PER_BEAT)
    return song


def songs():
    return [
        steady(90, 12, "A minor", "pushed", bass_pickup=True, formats=("mp3", "ogg", "flac", "opus")),
        steady(120, 16, "C major", "four", bass_pickup=True),
        steady(140, 18, "E minor", "broken"),
        steady(170, 22, "D major", "four"),
        tempo_change(),
        silent_lead_in_and_tail(),
        silence(),
    ]


def variable_length(number):
    data = [number & 0x7F]
    number >>= 7
    while number:
        data.append(0x80 | (number & 0x7F))
        number >>= 7
    return bytes(reversed(data))


def track_chunk(events, end_tick):
    """A track of (tick, message) in time order, ending at end_tick; at one
    tick, note-offs come before note-ons so that a note struck again is not
    cut."""
    data = bytearray()
    last_tick = 0
    for tick, message in sorted(events, key=lambda event: (event[0], event[1][0] & 0xF0 != 0x80)):
        data += variable_length(tick - last_tick) + message
        last_tick = tick
    data += variable_length(end_tick - last_tick) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def midi_file(song):
    """A type 1 MIDI file: a track of tempo changes and one for the notes.
    Both end at the song's end, which is where the player stops."""
    tempo_events = [(tick, b"\xff\x51\x03" + microseconds.to_bytes(3, "big")) for tick, microseconds in song.tempos]
    note_events = [(0, bytes([0xC0 | BASS, FINGERED_BASS])), (0, bytes([0xC0 | PIANO, GRAND_PIANO]))]
    for tick, channel, key, velocity, length in song.notes:
        note_events.append((tick, bytes([0x90 | channel, key, velocity])))
        note_events.append((tick + length, bytes([0x80 | channel, key, 0])))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, TICKS_PER_BEAT)
    return header + track_chunk(tempo_events, song.end_tick) + track_chunk(note_events, song.end_tick)


def render(midi_path, wav_path):
    # Reverb and chorus off: each note starts where its sample starts, with
    # no echo that could pass for another onset.
    subprocess.run(
        ["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", str(SAMPLE_RATE), "-F", str(wav_path),
         str(SOUND_FONT), str(midi_path)],
        check=True, stdout=subprocess.DEVNULL)


def first_sounds(wav_path, times, window):
    """The time of the first sample that is not zero from each of the times
    on, within window seconds."""
    with wave.open(str(wav_path)) as wav:
        frame_bytes = wav.getsampwidth() * wav.getnchannels()
        samples = wav.readframes(wav.getnframes())
    found = []
    for when in times:
        first = round(when * SAMPLE_RATE)
        last = first + round(window * SAMPLE_RATE)
        frame = next(f for f in range(first, last) if any(samples[f * frame_bytes:(f + 1) * frame_bytes]))
        found.append(frame / SAMPLE_RATE)
    return found


def measure_latency(folder):
    """How much later than its MIDI time FluidSynth starts a note. It starts
    notes at blocks of 64 samples, one block after the block that holds the
    note's time, so notes sound 1.5 to 2.9 ms late; the mean of hi-hat notes
    at times spread across the blocks is what the truth adds."""
    song = Song("latency", 120)
    times = [0.25 + 1.013 * index for index in range(16)]
    for when in times:
        song.note(round(when * 2 * TICKS_PER_BEAT), DRUMS, CLOSED_HAT, 100, SIXTEENTH)
    song.end_tick = round(18 * 2 * TICKS_PER_BEAT)
    midi_path = folder / "latency.mid"
    wav_path = folder / "latency.wav"
    midi_path.write_bytes(midi_file(song))
    render(midi_path, wav_path)
    latencies = [sound - when for sound, when in zip(first_sounds(wav_path, times, 0.05), times)]
    midi_path.unlink()
    wav_path.unlink()
    if not all(0 <= latency < 0.005 for latency in latencies):
        sys.exit(f"FluidSynth starts notes {min(latencies):.4f} to {max(latencies):.4f} s late, not 0 to 5 ms")
    return sum(latencies) / len(latencies)


def merged(times):
    kept = []
    for when in times:
        if not kept or when - kept[-1] >= SHORTEST_ONSET_GAP:
            kept.append(when)
    return kept


def write_labels(path, times, name):
    path.write_text("".join(f"{when:.6f}\t{when:.6f}\t{name} {index}\n" for index, when in enumerate(times, 1)))


def make_song(song, folder, latency):
    midi_path = folder / f"{song.name}.mid"
    wav_path = folder / f"{song.name}.wav"
    midi_path.write_bytes(midi_file(song))
    render(midi_path, wav_path)
    for extension in song.formats:
        out = folder / f"{song.name}.{extension}"
        subprocess.run([part.format(wav=wav_path, out=out) for part in ENCODINGS[extension]], check=True,
                       stdout=subprocess.DEVNULL)
    if song.notes:
        write_labels(folder / f"{song.name}.beats.txt", [song.seconds(t) + latency for t in song.beat_ticks], "Beat")
        onsets = merged([song.seconds(t) + latency for t in song.onset_ticks()])
        write_labels(folder / f"{song.name}.onsets.txt", onsets, "Onset")


def cache_key():
    key = hashlib.sha256(pathlib.Path(__file__).read_bytes())
    for command in PROGRAMS_VERSIONS:
        result = subprocess.run(command, check=True, capture_output=True, text=True)
        key.update(result.stdout.splitlines()[0].encode())
    key.update(f"{SOUND_FONT} {SOUND_FONT.stat().st_size}".encode())
    return key.hexdigest()[:16]


def make_all(folder):
    latency = measure_latency(folder)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        for made in [pool.submit(make_song, song, folder, latency) for song in songs()]:
            made.result()
    print(f"FluidSynth latency: {latency * 1000:.2f} ms, added to the truth times")


def remove_unused(renders):
    """Renders of other versions of this script or the programs that no run
    has used for a week, and renders cut short a day ago."""
    now = time.time()
    for folder in renders.iterdir():
        age = now - folder.stat().st_mtime
        if age > (DAY if folder.name.startswith(MAKING) else 7 * DAY):
            shutil.rmtree(folder, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    link = pathlib.Path(sys.argv[1])
    cache = pathlib.Path(os.environ.get("SCENE_EDITOR_CACHE") or pathlib.Path.home() / ".cache" / "sceneeditor")
    renders = cache / "test-songs"
    renders.mkdir(parents=True, exist_ok=True)
    folder = renders / cache_key()
    if folder.is_dir():
        print(f"Test songs from the cache: {folder}")
    else:
        started = time.monotonic()
        making = pathlib.Path(tempfile.mkdtemp(prefix=MAKING, dir=renders))
        try:
            make_all(making)
            making.chmod(0o755)
            making.rename(folder)
        except OSError:
            # Another run renamed its render into place first: the same songs.
            if not folder.is_dir():
                raise
        finally:
            shutil.rmtree(making, ignore_errors=True)
        print(f"Test songs rendered in {time.monotonic() - started:.1f} s: {folder}")
    os.utime(folder)
    remove_unused(renders)
    link.parent.mkdir(parents=True, exist_ok=True)
    new_link = link.with_name(f"{link.name}.{os.getpid()}")
    new_link.unlink(missing_ok=True)
    new_link.symlink_to(folder, target_is_directory=True)
    new_link.replace(link)


if __name__ == "__main__":
    main()
