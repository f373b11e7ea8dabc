#!/usr/bin/env python3
"""Live checks of the Windows command (tambrix.exe) under Wine.

Each check runs the cross-built tambrix.exe through scripts/wine-run as a user would run it and reads its
JSON result. The Wine prefix that scripts/wine-run makes draws windows with the null driver, so no display
is needed. Where the Linux build is given (--linux), the versions that tambrix.exe reads through the
Windows version API are compared with those that the Linux build reads from the same files while Wine maps
them. Run one check with: wine_live_test.py --tambrix EXE --wine-run SCRIPT [--linux BIN] WineLive.NAME
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None


def wine(*arguments, stdin=None, timeout=120):
    """Runs a Windows program under Wine; returns (exit status, stdout, stderr)."""
    run = subprocess.run([ARGS.wine_run, *arguments], input=stdin, capture_output=True, timeout=timeout,
                         env=os.environ)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def tambrix(*arguments, stdin=None):
    return wine(ARGS.tambrix, *arguments, stdin=stdin)


def modules_of(json_text):
    return {module["name"].lower(): module for module in json.loads(json_text)["modules"]}


class RunningProgram:
    """A Windows program started under Wine for the length of a test, ended on the way out."""

    def __init__(self, *command):
        self.process = subprocess.Popen([ARGS.wine_run, *command], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)

    def unix_pids(self, image):
        """The Linux ids of the processes that run `image` (Wine names a process after its Windows path)."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                        first = cmdline.read().split(b"\0")[0].decode("utf-8", "replace")
                except OSError:
                    continue
                if first.lower().endswith("\\" + image.lower()) and self._descends(int(entry)):
                    found.append(int(entry))
        return found

    def _descends(self, pid):
        # Wine starts the program through its own loader; the program is this launch's when it is of this
        # session.
        try:
            return os.getsid(pid) == self.process.pid
        except OSError:
            return False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            os.killpg(self.process.pid, 15)
        except ProcessLookupError:
            pass
        self.process.wait()


def wait_for(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


class WineLive(unittest.TestCase):
    def check(self, program, *options, stdin=None):
        status, out, err = tambrix("--check", program, "--format", "json", *options, stdin=stdin)
        self.assertEqual(status, 0, err)
        return json.loads(out), err

    def test_NotepadListsTheDllsItsProcessMapsWithTheVersionsTheLinuxBuildReads(self):
        result, _ = self.check("C:\\windows\\notepad.exe", "--end")
        modules = {module["name"].lower(): module for module in result["modules"]}
        for dll in ("kernel32.dll", "user32.dll", "gdi32.dll", "comdlg32.dll"):
            self.assertIn(dll, modules)
            self.assertTrue(modules[dll]["path"].lower().startswith("c:\\windows\\system32\\"), modules[dll])
        self.assertIn("notepad", modules)
        # Each file is one module: the names that the program's loader gives its DLLs are those that the
        # other processes' snapshots give the same files, so none is counted twice as a namesake.
        namesakes = [(name, modules[name]["path"]) for name in modules if name.endswith(")")]
        self.assertEqual(namesakes, [], {name: module["path"] for name, module in modules.items()})
        if not ARGS.linux:
            return
        # The Linux build surveys a notepad of its own under Wine, whose DLLs are the same files.
        with RunningProgram("C:\\windows\\notepad.exe") as notepad:
            pids = wait_for(lambda: notepad.unix_pids("notepad.exe"), "notepad to start")
            wait_for(lambda: self._maps_dll(pids[0], "comdlg32.dll"), "notepad to load its DLLs")
            linux = subprocess.run([ARGS.linux, "--pid", str(pids[0]), "--format", "json"], capture_output=True,
                                   check=True).stdout
        linux_modules = modules_of(linux)
        compared = 0
        for name, module in modules.items():
            if name in linux_modules and name.endswith(".dll"):
                with self.subTest(name):
                    self.assertEqual(module["productName"], linux_modules[name]["productName"])
                    self.assertEqual(module["fileVersion"], linux_modules[name]["fileVersion"])
                    compared += 1
        self.assertGreaterEqual(compared, 4)

    @staticmethod
    def _maps_dll(pid, dll):
        try:
            with open(f"/proc/{pid}/maps") as maps:
                return dll in maps.read()
        except OSError:
            return False

    def test_AProgramThatEndsAtOnceIsSurveyedFromItsRun(self):
        result, _ = self.check("C:\\windows\\system32\\where.exe", "--", "/?")
        self.assertEqual(result.get("settledBy"), "exit")
        names = {module["name"].lower() for module in result["modules"]}
        self.assertIn("where", names)
        self.assertIn("kernel32.dll", names)

    def test_AFailedStartGivesTheSystemsMessage(self):
        # A file that is missing (or no file) is refused before any start; one that is no program fails to
        # start, with the system's own words.
        for what, program in [("a missing file", "C:\\windows\\no-such-program.exe"),
                              ("a directory", "C:\\windows")]:
            with self.subTest(what):
                status, out, err = tambrix("--check", program)
                self.assertEqual((status, out), (1, ""), err)
                self.assertEqual(err, f"Program '{program}' does not exist!\n")
        status, out, err = tambrix("--check", "C:\\windows\\win.ini")
        self.assertEqual((status, out), (1, ""), err)
        prefix = "Program 'C:\\windows\\win.ini' could not be started: "
        self.assertTrue(err.startswith(prefix), err)
        # The system's text, its "%1" filled in.
        self.assertNotIn("%1", err)
        self.assertGreater(len(err.strip()), len(prefix), err)

    def test_AWinIniWhoseDatesCannotBeReadBackIsRefusedNamingTheFileAndTheKey(self):
        settings = appdata_folder()
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "WIN.INI"), "wb") as file:
            file.write(b"[intl]\r\nsShortDate=dd.MM.yyyy\r\n")
        try:
            status, out, err = tambrix("--check", "C:\\windows\\system32\\where.exe", "--", "/?")
        finally:
            os.remove(os.path.join(settings, "WIN.INI"))
        self.assertEqual((status, out), (2, ""), err)
        self.assertTrue(err.startswith("tambrix: C:\\"), err)
        self.assertIn("\\Tambrix\\WIN.INI: [intl] sShortDate: a date written with it cannot be read back", err)

    def test_PidListsWhatARunningProcessHasLoaded(self):
        with RunningProgram("C:\\windows\\notepad.exe") as notepad:
            wait_for(lambda: notepad.unix_pids("notepad.exe"), "notepad to start")

            def listed():
                status, out, _ = tambrix("--pid", "notepad.exe", "--format", "json")
                return status == 0 and "comdlg32.dll" in modules_of(out) and out

            out = wait_for(listed, "notepad's DLLs in --pid")
        result = json.loads(out)
        self.assertTrue(any(p["executable"].lower().endswith("notepad.exe") for p in result["processes"]))
        status, _, err = tambrix("--pid", "2147483000")
        self.assertEqual(status, 1)
        self.assertIn("2147483000", err)


def appdata_folder():
    """The Linux folder of %APPDATA%\\Tambrix in the Wine prefix, where tambrix.exe keeps its settings."""
    status, out, _ = wine("cmd.exe", "/c", "echo %APPDATA%")
    assert status == 0 and out.strip().startswith("C:\\"), out
    relative = out.strip()[3:].replace("\\", "/")
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", relative, "Tambrix")


def windows_path(path):
    """The Windows path of a file of this machine: Wine's drive Z: is the root of the Linux file system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def loader_account(trace, executables):
    """The files, as lower-case paths, that Wine's loader says it loaded (WINEDEBUG=+pid,+loaddll) into the
    processes that ran `executables` (the program's, then its children's), each process the first one to
    load that executable. Each trace line begins with the Windows ids of its process and thread."""
    def path_of(line):
        return line.split('Loaded L"', 1)[1].split('" at ', 1)[0].replace("\\\\", "\\").lower()
    loads = [(line.split(":", 1)[0], path_of(line)) for line in trace.splitlines()
             if ":trace:loaddll:" in line and 'Loaded L"' in line]
    processes = set()
    for executable in executables:
        starts = [process for process, path in loads if path == executable.lower()]
        if not starts:
            raise AssertionError(f"the loader's account names no start of {executable}")
        processes.add(starts[0])
    return {path for process, path in loads if process in processes}


class OwnPrograms(unittest.TestCase):
    """Checks of the test programs of tests/fixtures/windows."""

    def fixture(self, name):
        return windows_path(os.path.join(ARGS.fixtures, name))

    def test_TheResultHoldsWhatTheLoadersOwnAccountLoaded(self):
        # Wine's loader reports each module it loads; ntdll, mapped before the loader runs, it does not.
        spawner, quick = self.fixture("tambrixfixture_spawner.exe"), self.fixture("tambrixfixture_quick.exe")
        cases = [("where.exe, which ends at once", ["C:\\windows\\system32\\where.exe"], ["/?"]),
                 ("a program whose child loads a library of its own", [spawner, quick], [quick])]
        for what, executables, arguments in cases:
            program = executables[0]
            with self.subTest(what):
                run = subprocess.run([ARGS.wine_run, ARGS.tambrix, "--check", program, "--format", "json", "--",
                                      *arguments], capture_output=True, timeout=120,
                                     env=dict(os.environ, WINEDEBUG="+pid,+loaddll"))
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                listed = {module["path"].lower() for module in json.loads(run.stdout)["modules"]}
                account = loader_account(run.stderr.decode("utf-8", "replace"), executables)
                self.assertEqual(listed - {"c:\\windows\\system32\\ntdll.dll"}, account)

    def test_OwnProgramThatEndsAtOnceListsItsLinkedLibrary(self):
        status, out, err = tambrix("--check", self.fixture("tambrixfixture_quick.exe"), "--format", "json")
        self.assertEqual(status, 0, err)
        result = json.loads(out)
        self.assertEqual(result.get("settledBy"), "exit")
        modules = modules_of(out)
        self.assertIn("tambrixfixturelinked.dll", modules)
        self.assertEqual(modules["tambrixfixturelinked.dll"]["productName"], "Tambrix test fixtures")
        self.assertIn("tambrixfixture_quick", modules)

    def test_LibraryLoadedWhileTheUserWorksIsFoundWithExtended(self):
        # The waiter loads tambrixfixturelate.dll only once its event is set: while Tambrix waits for the
        # user, who "works with the program" (sets the event), then answers the prompt.
        event = f"tambrix-live-{os.getpid()}"
        with tempfile.TemporaryDirectory() as folder:
            marker = os.path.join(folder, "loaded")
            check = subprocess.Popen([ARGS.wine_run, ARGS.tambrix, "--check", self.fixture("tambrixfixture_waiter.exe"),
                                      "--extended", "--end", "--format", "json", "--", event, windows_path(marker),
                                      "window"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            try:
                # The prompt comes once the program runs and has settled.
                prompt = check.stderr.readline().decode("utf-8", "replace")
                self.assertNotEqual(prompt, "", "tambrix ended before its prompt")
                status, _, err = wine(self.fixture("tambrixfixture_set_event.exe"), event)
                self.assertEqual(status, 0, err)
                wait_for(lambda: os.path.exists(marker), "the waiter to load its library")
                out, err = check.communicate(b"\n", timeout=120)
            finally:
                if check.poll() is None:
                    check.kill()
                    check.wait()
        self.assertEqual(check.returncode, 0, err)
        modules = modules_of(out)
        self.assertIn("tambrixfixturelate.dll", modules)
        self.assertEqual(modules["tambrixfixturelate.dll"]["fileVersion"], "1.2.3.4")
        self.assertIn("tambrixfixture_waiter", modules)

    def test_PathsBeyondTheAnsiCodePageOpen(self):
        # World files and saved results in folders whose names no single ANSI code page holds.
        with tempfile.TemporaryDirectory() as folder:
            world = os.path.join(folder, "Prüfung", "welt.json")
            saved = os.path.join(folder, "Prüfung", "测试", "Jörg.tsv")
            os.makedirs(os.path.dirname(saved))
            shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "examples", "win31.json"), world)
            status, out, err = tambrix("--world", windows_path(world), "--check", "C:\\WINDOWS\\WRITE.EXE")
            self.assertEqual(status, 0, err)
            self.assertIn("C:\\WINDOWS\\WRITE.EXE", out)
            with open(saved, "wb") as file:
                file.write(out.encode("utf-8"))
            status, out, err = tambrix("--compare", windows_path(saved), windows_path(saved))
            self.assertEqual(status, 0, err)
            self.assertIn("same         WRITE (C:\\WINDOWS\\WRITE.EXE)", out)

    def test_AProgramPathBeyondMaxPathIsRefusedWithTheSystemsWords(self):
        # A program whose path (and folder) is beyond MAX_PATH cannot be started: a clear message, never a
        # crash. One whose path just fits gives its result.
        quick = os.path.join(ARGS.fixtures, "tambrixfixture_quick.exe")
        linked = os.path.join(ARGS.fixtures, "tambrixfixturelinked.dll")
        with tempfile.TemporaryDirectory() as folder:
            base = windows_path(folder) + "\\"
            name = "tambrixfixture_quick.exe"
            fitting = 259 - len(base) - len(name) - 1
            for what, parts, fits in [("a path of 259 characters", [fitting], True),
                                      ("a folder of 291 characters", [95, 95, 95], False)]:
                with self.subTest(what):
                    inner = os.path.join(folder, *[letter * count for letter, count in zip("abc", parts)])
                    os.makedirs(inner)
                    shutil.copy(quick, inner)
                    shutil.copy(linked, inner)
                    program = windows_path(os.path.join(inner, name))
                    self.assertEqual(len(program) <= 259, fits)
                    status, out, err = tambrix("--check", program, "--format", "json")
                    if fits:
                        self.assertEqual(status, 0, err)
                        self.assertIn("tambrixfixturelinked.dll", modules_of(out))
                    else:
                        self.assertEqual((status, out), (1, ""), err)
                        self.assertTrue(err.startswith(f"Program '{program}' could not be started: "), err)
                        self.assertGreater(len(err), len(program) + 30, err)


class Console(unittest.TestCase):
    """What tambrix.exe shows on a console, read back from the console's screen."""

    def test_NonAsciiTextShowsWholeAndTheCodePagesStay(self):
        header = "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n"
        row = "JÖRG€\tWindows\tC:\\PRÜFUNG\\JÖRG.DLL\t3.10\t89248\t10.03.92\t03:10\t0240\r\n"
        screen = os.path.join(ARGS.fixtures, "tambrixfixture_console_screen.exe")
        with tempfile.TemporaryDirectory() as folder:
            old, new = os.path.join(folder, "alt.tsv"), os.path.join(folder, "neu.tsv")
            with open(old, "wb") as file:
                file.write((header + row).encode("utf-8"))
            with open(new, "wb") as file:
                file.write(header.encode("utf-8"))
            missing = windows_path(os.path.join(folder, "fehlt-ü.tsv"))
            cases = [("a result on standard output", [windows_path(old), windows_path(new)],
                      "only in OLD  JÖRG€ (C:\\PRÜFUNG\\JÖRG.DLL)", 1),
                     ("a message on standard error", [missing, windows_path(new)],
                      f"tambrix: {missing}: No such file or directory", 2)]
            for what, files, shown, code in cases:
                with self.subTest(what):
                    status, out, err = wine(screen, "850", ARGS.tambrix, "--compare", *files)
                    self.assertEqual(status, 0, err)
                    lines = out.splitlines()
                    self.assertEqual(lines, [shown, f"exit {code} output-code-page 850 input-code-page 850"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tambrix", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--linux")
    parser.add_argument("--fixtures")
    ARGS, rest = parser.parse_known_args()
    # Each run of the checks has a Wine prefix of its own unless one is given, so that runs in parallel
    # and the unit tests' programs never meet.
    with tempfile.TemporaryDirectory(prefix="tambrix-wine-") as prefix:
        os.environ.setdefault("WINEPREFIX", os.path.join(prefix, "wine"))
        names = []
        for name in rest:
            check = name.removeprefix("WineLive.")
            suite = next((case for case in (OwnPrograms, Console) if hasattr(case, "test_" + check)), WineLive)
            names.append(suite.__name__ + ".test_" + check)
        tests = unittest.defaultTestLoader.loadTestsFromNames(names or ["WineLive", "OwnPrograms", "Console"],
                                                              sys.modules[__name__])
        outcome = unittest.TextTestRunner(verbosity=2).run(tests)
        subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"],
                       stderr=subprocess.DEVNULL)
    return 0 if outcome.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
