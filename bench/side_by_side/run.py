#!/usr/bin/env python3
# Ours beside the visual-novel engines packaged by Debian (onscripter, renpy), each showing the
# same still 800 x 600 picture in a window on Xvfb: milliseconds from exec until the window is
# mapped and until the picture shows, CPU-seconds per second while idle, and peak resident memory.
# Runs are interleaved (ours, then each peer, ROUNDS times); medians are printed, and the ratios
# ours / peer (below 1: we are ahead).
#
#   bench/side_by_side/run.py [--rounds N] [--idle SECONDS] [--build build/default]
#                             [--before OLD_BUILD]
#
# Needs Xvfb, a C compiler with the X11 headers, and the peers installed (apt-get install
# onscripter renpy); a missing peer is left out.
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ROWS = [("window mapped (ms)", 0), ("first picture (ms)", 1), ("idle CPU (s/s)", 2),
        ("peak resident (MiB)", 3)]


def start_xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    return proc, ":" + display


def make_games(work, build, before=None):
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/games"
    picture = os.path.join(build, "demo", "assets", "pict", "titlemenu000.bmp")
    # Ours: the demo's archives without its opening movie, so the title picture is what shows.
    d = os.path.join(work, "ours")
    os.makedirs(d)
    for arc in ("script", "pict", "bgm", "se", "voice", "voice2"):
        os.symlink(os.path.join(build, "demo", arc + ".arc"), os.path.join(d, arc + ".arc"))
    with open(os.path.join(d, "install.ini"), "w") as f:
        f.write("SCRIPT_ARC=script.arc\nPICT_ARC=pict.arc\nBGM_ARC=bgm.arc\nSE_ARC=se.arc\n"
                "VOICE_ARC=voice.arc\nVOICE2_ARC=voice2.arc\nINSTALL_TYPE=1\n")
    games = {"tessaroy": [os.path.join(build, "tessaroy"), "--install-file",
                          os.path.join(d, "install.ini")]}
    if before:
        # An older build of ours on the same game, run in the same rounds (its own archives).
        b = os.path.join(work, "before")
        os.makedirs(b)
        for arc in ("script", "pict", "bgm", "se", "voice", "voice2"):
            os.symlink(os.path.join(before, "demo", arc + ".arc"), os.path.join(b, arc + ".arc"))
        shutil.copy(os.path.join(d, "install.ini"), os.path.join(b, "install.ini"))
        games["before"] = [os.path.join(before, "tessaroy"), "--install-file",
                           os.path.join(b, "install.ini")]
    font = subprocess.run(["fc-match", "-f", "%{file}", "sans"], capture_output=True,
                          text=True).stdout.strip()
    if shutil.which("onscripter") and font:
        d = os.path.join(work, "ons")
        os.makedirs(d)
        shutil.copy(picture, os.path.join(d, "title.bmp"))
        os.symlink(font, os.path.join(d, "default.ttf"))
        with open(os.path.join(d, "0.txt"), "w") as f:
            f.write(";mode800\n*define\ngame\n*start\nbg \"title.bmp\",1\n"
                    "*idle\nwait 60000\ngoto *idle\n")
        games["onscripter"] = ["onscripter", "-r", d]
    if shutil.which("renpy") and shutil.which("convert"):
        d = os.path.join(work, "renpy")
        os.makedirs(os.path.join(d, "game"))
        subprocess.run(["convert", picture, os.path.join(d, "game", "title.png")], check=True)
        with open(os.path.join(d, "game", "script.rpy"), "w") as f:
            f.write("init -1 python:\n    config.screen_width = 800\n"
                    "    config.screen_height = 600\n    config.window_title = 'still'\n\n"
                    "label splashscreen:\n    scene expression \"title.png\"\n"
                    "    $ renpy.pause(hard=True)\n    return\n")
        games["renpy"] = ["renpy", d]
    return games


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--settle", type=float, default=12.0,
                    help="seconds after the first picture before the idle measure (our demo's "
                    "opening ends in about 8)")
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    ap.add_argument("--before", help="an older build folder of ours (its tessaroy and demo/*.arc) "
                    "to run beside, as the column 'before'")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="side_by_side.")
    xwatch = os.path.join(work, "xwatch")
    subprocess.run(["cc", "-O2", "-o", xwatch, os.path.join(HERE, "xwatch.c"), "-lX11"],
                   check=True)
    games = make_games(work, os.path.abspath(args.build),
                       os.path.abspath(args.before) if args.before else None)
    # A home and runtime folder of its own: settings, saves and the one-copy lock stay apart.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work, XDG_RUNTIME_DIR=work,
               XDG_DATA_HOME=work, SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    env["PATH"] = env.get("PATH", "") + ":/usr/games"
    results = {name: [] for name in games}

    def measure(cmd, settle, idle):
        # A fresh display for every run, so one program's crash cannot spoil the next.
        xvfb, display = start_xvfb()
        try:
            out = subprocess.run([xwatch, str(settle), str(idle)] + cmd,
                                 env=dict(env, DISPLAY=display), capture_output=True, text=True)
        finally:
            xvfb.terminate()
            xvfb.wait()
        # The program's own output comes first; the measure is the last line.
        lines = out.stdout.strip().splitlines()
        fields = lines[-1].split() if lines else []
        if len(fields) != 4:
            return None, out.stderr.strip().splitlines()[-3:]
        m, p, c, k = fields
        return (float(m), float(p), float(c), int(k) / 1024), None

    try:
        # A first run of each that is not counted: renpy compiles its script, caches warm up.
        # A program that cannot show its picture is left out, with its last words.
        for name, cmd in list(games.items()):
            r, why = measure(cmd, 0, 1)
            if r is None:
                print(f"{name}: left out, it showed nothing: {why}", file=sys.stderr)
                del games[name], results[name]
        for _ in range(args.rounds):
            for name, cmd in games.items():
                r, why = measure(cmd, args.settle, args.idle)
                if r is None:
                    print(f"{name}: no measure ({why})", file=sys.stderr)
                else:
                    results[name].append(r)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    med = {n: [statistics.median(r[i] for r in rs) for i in range(4)]
           for n, rs in results.items() if rs}
    names = list(med)
    print(f"medians of {args.rounds} interleaved runs, {args.idle:g} s idle each")
    print(f"{'':22}" + "".join(f"{n:>14}" for n in names) +
          "".join(f"{'vs ' + n:>16}" for n in names if n != "tessaroy"))
    for label, i in ROWS:
        ours = med.get("tessaroy", [None] * 4)[i]
        line = f"{label:22}" + "".join(f"{med[n][i]:>14.4g}" for n in names)
        for n in names:
            if n != "tessaroy" and ours is not None and med[n][i] > 0:
                line += f"{ours / med[n][i]:>16.3f}"
        print(line)


if __name__ == "__main__":
    main()
