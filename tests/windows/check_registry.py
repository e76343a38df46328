"""The settings written by the store are in the registry as the store reads
them back: every value under HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix,
with its kind and data, as the system's own `reg query` shows it; the
values of the settings key each of the kind it must have.

    check_registry.py WINE REGISTRY_PROBE
"""
import os
import subprocess
import sys

KEY = r"HKEY_CURRENT_USER\Software\Quorvane\Norbix"
# The values of the settings key and the kind each must have.
EXPECTED_KINDS = {
    "Font": "REG_BINARY", "WheelSpeed": "REG_DWORD", "ins": "REG_SZ",
    "DrawDosTables": "REG_DWORD", "Cp_numpart": "REG_DWORD", "CP_total": "REG_DWORD",
    "AutoDetectCP": "REG_DWORD", "ShowCPDlg": "REG_DWORD", "WordWrap": "REG_DWORD",
    "StatBar": "REG_DWORD", "FormatBar": "REG_DWORD", "StdBar": "REG_DWORD",
    "MenuBar": "REG_DWORD", "EncBar": "REG_DWORD", "FontExample": "REG_SZ",
    "FilterIndex": "REG_DWORD", "SyntaxFile": "REG_SZ", "AutoSyntax": "REG_DWORD",
    "EditColor": "REG_SZ", "ShowFullPath": "REG_DWORD", "AutoSaveDelay": "REG_DWORD",
    "SyntaxMask": "REG_SZ", "DetectWholeText": "REG_DWORD", "Panels": "REG_BINARY",
    "PosData": "REG_BINARY",
}


def run(command, env=None):
    done = subprocess.run(command, capture_output=True, timeout=120, env=env)
    if done.returncode != 0:
        sys.exit(f"{command} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


def main():
    wine, probe = sys.argv[1:3]
    read_back = {}
    for line in run([wine, probe]).decode("utf-8").splitlines():
        name, kind, data = line.split("\t")
        read_back[name] = (kind, data)
    # reg writes to a pipe in the OEM code page: a Russian system's, CP866.
    russian = dict(os.environ, LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
    text = run([wine, "reg", "query", KEY], russian).decode("cp866")
    shown = {}
    for line in text.splitlines():
        parts = line.strip().split("    ")
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            shown[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")

    failures = []
    for name, kind in EXPECTED_KINDS.items():
        if name not in shown:
            failures.append(f"{name}: not in the registry")
        elif shown[name][0] != kind:
            failures.append(f"{name}: {shown[name][0]}, not {kind}")
    # The options added since are checked as the store wrote them.
    for name, value in read_back.items():
        if shown.get(name) != value:
            failures.append(f"{name}: registry {shown.get(name)}, store {value}")
    extra = set(shown) - set(read_back)
    if extra:
        failures.append(f"values the store did not read back: {sorted(extra)}")
    for failure in failures:
        print(failure)
    print(f"{len(shown)} values read back with their kind and data, "
          f"{len(EXPECTED_KINDS)} of them the settings key's own; {len(failures)} wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
