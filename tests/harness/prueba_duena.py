#!/usr/bin/env python3
"""The harness leaves alone a folder whose OBS another test run still uses.

Usage: prueba_duena.py HARNESS

A stand-in for the other run (a process named ctest) owns a folder in which
a stand-in for its OBS (a process carrying the folder's mark) runs: `parar`
and `iniciar` from here are refused and the process lives on. Once that run
has ended, `parar` stops what it left, as it stops any leftover.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def inicio(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(") ", 1)[1].split()[19]


def vivo(proceso):
    return proceso.poll() is None


def main():
    arnes = sys.argv[1]
    fallos = []
    with tempfile.TemporaryDirectory() as tmp:
        carpeta = os.path.join(tmp, "obs-prueba")
        os.mkdir(carpeta)
        falso_ctest = os.path.join(tmp, "ctest")
        shutil.copy(shutil.which("sleep"), falso_ctest)
        otra = subprocess.Popen([falso_ctest, "600"])
        obs = subprocess.Popen(["sleep", "600"], env={**os.environ, "DAVID_OBS_PRUEBA": carpeta},
                               start_new_session=True)
        try:
            time.sleep(0.2)
            with open(os.path.join(carpeta, "tanda"), "w") as f:
                f.write(f"{otra.pid}:{inicio(otra.pid)}\n")
            for accion in ("parar", "iniciar", "cerrar-obs"):
                r = subprocess.run(["bash", arnes, accion, carpeta], capture_output=True, text=True, timeout=120)
                if r.returncode == 0 or "otra tanda de pruebas" not in r.stderr:
                    fallos.append(f"{accion} con la carpeta de otra tanda: código {r.returncode}, {r.stderr.strip()}")
                if not vivo(obs):
                    fallos.append(f"{accion} paró el OBS de otra tanda")
                    break
            otra.kill()
            otra.wait()
            r = subprocess.run(["bash", arnes, "parar", carpeta], capture_output=True, text=True, timeout=120)
            try:
                obs.wait(timeout=30)
            except subprocess.TimeoutExpired:
                fallos.append(f"lo que dejó una tanda acabada sigue en marcha tras parar: {r.stderr.strip()}")
        finally:
            for p in (otra, obs):
                if vivo(p):
                    p.kill()
                    p.wait()
    for f in fallos:
        print(f, file=sys.stderr)
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
