#!/usr/bin/env python3
"""Live checks of the two Windows programs under Wine: tambrix.com, the console program, and tambrix.exe,
the program of the GUI subsystem that Explorer and the Start menu start.

tambrix.exe must be of the GUI subsystem (no console appears for it) and tambrix.com of the console's; cmd.exe
must find tambrix.com first and wait for its exit status; and tambrix.exe given a command must run it as
tambrix.com does: into the pipes it was given, into the console of the program that started it, or, with
neither, into a message box. Run one check with:
windows_programs_test.py --com COM --exe EXE --wine-run SCRIPT --console-screen EXE --message-box-reader EXE
    --examples DIR Programs.NAME
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# The Subsystem field of a PE image's optional header.
GUI_SUBSYSTEM, CONSOLE_SUBSYSTEM = 2, 3


def subsystem(path):
    """The Subsystem field of the PE image at `path`: past the DOS header (whose e_lfanew at 0x3C gives the
    PE signature's offset), the 4-byte signature and the 20-byte file header, at offset 68 of the optional
    header, which is the same for PE32 and PE32+."""
    with open(path, "rb") as image:
        data = image.read(4096)
    assert data[:2] == b"MZ", f"{path} is no DOS or PE image"
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0", f"{path} has no PE header"
    return struct.unpack_from("<H", data, pe + 4 + 20 + 68)[0]


def wine(*arguments, cwd=None, timeout=180):
    """Runs a Windows program under Wine; returns (exit status, stdout, stderr)."""
    run = subprocess.run([ARGS.wine_run, *arguments], capture_output=True, timeout=timeout, cwd=cwd)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def windows_path(path):
    """The Windows path of a file of this machine: Wine's drive Z: is the root of the Linux file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Programs(unittest.TestCase):
    def commands(self):
        """Commands of each kind, with what tambrix.com must answer to each."""
        world = windows_path(os.path.join(ARGS.examples, "win31.json"))
        return [
            (["--version"], 0, "tambrix "),
            (["--help"], 0, "Usage: tambrix"),
            (["--no-such-option"], 2, ""),
            (["--world", world, "--check", "C:\\WINDOWS\\WRITE.EXE"], 0, "Name\tProductname\t"),
            (["--world", world, "--check", "C:\\WINDOWS\\NO.EXE", "--format", "json"], 1, ""),
        ]

    def test_TheExeIsOfTheGuiSubsystemAndTheComOfTheConsoles(self):
        self.assertEqual(subsystem(ARGS.exe), GUI_SUBSYSTEM)
        self.assertEqual(subsystem(ARGS.com), CONSOLE_SUBSYSTEM)

    def test_TheExeRunsACommandIntoItsPipesAsTheComDoes(self):
        for words, status, start in self.commands():
            with self.subTest(" ".join(words)):
                console = wine(ARGS.com, *words)
                self.assertEqual(console[0], status, console[2])
                self.assertTrue(console[1].startswith(start), console[1][:200])
                self.assertEqual(wine(ARGS.exe, *words), console)

    def test_CmdFindsTheComFirstAndWaitsForItsExitStatus(self):
        # Beside tambrix.com stands a tambrix.exe that is another program (Wine's hostname), so the output
        # tells which of the two cmd.exe ran for `tambrix`.
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(ARGS.com, os.path.join(folder, "tambrix.com"))
            hostname = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "system32", "hostname.exe")
            wine("cmd.exe", "/c", "exit")  # makes the prefix, whose hostname.exe is copied
            shutil.copy(hostname, os.path.join(folder, "tambrix.exe"))
            status, out, err = wine("cmd.exe", "/c", "tambrix --version && echo went on", cwd=folder)
            self.assertEqual(status, 0, err)
            self.assertRegex(out, r"^tambrix \S+\r?\nwent on\r?\n$")
            status, out, err = wine("cmd.exe", "/c", "tambrix --no-such-option", cwd=folder)
            self.assertEqual((status, out), (2, ""), err)
            self.assertIn("--no-such-option", err)

    def test_TheExeWritesToTheConsoleOfTheProgramThatStartedIt(self):
        # Started without a console and without standard handles, as cmd.exe starts a program of the GUI
        # subsystem, it writes to the console of the program that started it, and that one sees its status.
        screen = ARGS.console_screen
        for words, status, start in self.commands()[:3]:
            with self.subTest(" ".join(words)):
                _, console, _ = wine(screen, "850", ARGS.com, *words)
                code, shown, err = wine(screen, "--no-handles", "850", ARGS.exe, *words)
                self.assertEqual(code, 0, err)
                self.assertEqual(shown, console)
                self.assertTrue(shown.endswith(f"exit {status} output-code-page 850 input-code-page 850\n"), shown)
                self.assertTrue(shown.startswith(start), shown[:200])

    def test_TheExeWithNowhereToWriteShowsWhatItWroteInAMessageBox(self):
        reader = ARGS.message_box_reader
        for words, status in [(["--version"], 0), (["--no-such-option"], 2)]:
            with self.subTest(" ".join(words)):
                _, out, err = wine(ARGS.com, *words)
                code, shown, reader_err = wine(reader, ARGS.exe, *words)
                self.assertEqual(code, 0, reader_err)
                self.assertEqual(shown, f"Tambrix\n{(out + err).rstrip()}\nexit {status}\n")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--com", "--exe", "--wine-run", "--console-screen", "--message-box-reader", "--examples"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    # Each run has a Wine prefix of its own unless one is given, so that runs in parallel never meet.
    with tempfile.TemporaryDirectory(prefix="tambrix-wine-") as prefix:
        os.environ.setdefault("WINEPREFIX", os.path.join(prefix, "wine"))
        names = ["Programs.test_" + name.removeprefix("Programs.") for name in rest]
        tests = unittest.defaultTestLoader.loadTestsFromNames(names or ["Programs"], sys.modules[__name__])
        outcome = unittest.TextTestRunner(verbosity=2).run(tests)
        subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"],
                       stderr=subprocess.DEVNULL)
    return 0 if outcome.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
