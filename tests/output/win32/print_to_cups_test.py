#!/usr/bin/env python3
"""The report on the Windows default printer, through GDI under Wine, read back from a print server.

Wine hands a Windows program's print jobs to CUPS, and takes its printers and its default printer from the
CUPS server that CUPS_SERVER names. Each check starts a cupsd of its own (configuration, socket, spool and
logs in a temporary directory), optionally with one PDF queue (cups-pdf) as its default destination, runs
the test program tambrix_print_probe under Wine in a Wine prefix of its own (so that no other program's
view of the printers meets it) and reads the PDF that the queue wrote with pdftotext and pdfinfo.

cups-pdf reads the queue's settings from /etc/cups, a path built into it, so the server runs in a mount
namespace of its own in which its private folder is mounted over /etc/cups: nothing outside the temporary
directory is written or seen. cups-pdf runs only as root and the namespace needs root too; where the
server cannot run the check is skipped (exit status 77), unless TAMBRIX_REQUIRE_CUPS is set, where it
fails. Run one check with:
  print_to_cups_test.py --probe EXE --tambrix EXE --wine-run SCRIPT --source DIR WinePrint.NAME
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
ENGLISH_HEADINGS = ["Name", "Productname", "Filename", "Filever.", "Size", "Date", "Time", "Check"]
GERMAN_HEADINGS = ["Name", "Produktname", "Filename", "File Ver.", "Grösse", "Datum", "Zeit", "Check"]


def wait_for(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.1)


class PrivateCupsServer:
    """A cupsd of the test's own, found through CUPS_SERVER, with or without a PDF queue as its default."""

    def __init__(self, with_pdf_queue):
        self.unavailable = self._missing()
        self.process = None
        if self.unavailable:
            return
        self.directory = tempfile.TemporaryDirectory(prefix="tambrix-cups-")
        root = self.directory.name
        for sub in ("spool", "state", "cache", "log", "tmp", "out", "pdf-spool"):
            os.makedirs(os.path.join(root, sub))
        os.chmod(os.path.join(root, "tmp"), 0o1777)  # the filters run as lp
        self.queue = f"tambrix-wine-{os.getpid()}"
        self.socket = os.path.join(root, "cups.sock")
        self.output = os.path.join(root, "out")
        self.error_log = os.path.join(root, "log", "error_log")
        self._write("cups-files.conf", "".join(f"{key} {value}\n" for key, value in [
            ("ServerRoot", root), ("RequestRoot", os.path.join(root, "spool")),
            ("StateDir", os.path.join(root, "state")), ("CacheDir", os.path.join(root, "cache")),
            ("TempDir", os.path.join(root, "tmp")), ("ErrorLog", self.error_log),
            ("AccessLog", os.path.join(root, "log", "access_log")),
            ("PageLog", os.path.join(root, "log", "page_log")), ("ServerBin", "/usr/lib/cups"),
            ("DataDir", "/usr/share/cups"), ("User", "lp"), ("Group", "lp"), ("SystemGroup", "root")]))
        self._write("cupsd.conf", f"LogLevel info\nListen {self.socket}\nBrowsing Off\nDefaultAuthType None\n"
                                  "WebInterface No\nPreserveJobFiles Yes\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
        if with_pdf_queue:
            self._write(f"cups-pdf-{self.queue}.conf",
                        f"Out {self.output}\nAnonDirName {self.output}\n"
                        f"Spool {os.path.join(root, 'pdf-spool')}\nLog {os.path.join(root, 'log')}\nGrp root\n")
        self.environment = dict(os.environ, CUPS_SERVER=self.socket)
        start = (f"mount --bind '{root}' /etc/cups && exec /usr/sbin/cupsd -f -c '{root}/cupsd.conf' "
                 f"-s '{root}/cups-files.conf'")
        # unshare and sh each run the next program in their own place, so the process is the server.
        self.process = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", start],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not wait_for(lambda: "is running" in self._run("lpstat", "-r").stdout or self.process.poll() is not None,
                        30) or self.process.poll() is not None:
            self.unavailable = "cupsd did not start: " + self._stop()
            return
        if with_pdf_queue:
            for command in (["lpadmin", "-p", self.queue, "-E", "-v", f"cups-pdf:/{self.queue}", "-P", PPD],
                            ["lpadmin", "-d", self.queue]):
                added = self._run(*command)
                if added.returncode != 0:
                    self.unavailable = "the PDF queue could not be added: " + added.stdout + added.stderr
                    return

    @staticmethod
    def _missing():
        if os.geteuid() != 0:
            return "a print server with a PDF queue needs root (cups-pdf refuses to run otherwise)"
        for needed in ("/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", PPD):
            if not os.path.exists(needed):
                return needed + " is missing (scripts/setup installs it)"
        for program in ("unshare", "lpadmin", "lpstat", "pdftotext", "pdfinfo"):
            if not shutil.which(program):
                return program + " is missing (scripts/setup installs it)"
        return ""

    def _write(self, name, text):
        with open(os.path.join(self.directory.name, name), "w", encoding="utf-8") as file:
            file.write(text)

    def _run(self, *command):
        return subprocess.run(command, capture_output=True, text=True, env=self.environment)

    def _stop(self):
        if self.process is None:
            return ""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        errors = self.process.stderr.read().decode("utf-8", "replace")
        self.process.stderr.close()
        self.process = None
        return errors

    def close(self):
        self._stop()
        if hasattr(self, "directory"):
            self.directory.cleanup()

    def jobs(self):
        """Every job that the server has seen, finished or not."""
        return self._run("lpstat", "-W", "all", "-o").stdout

    def wait_for_pdfs(self, count, seconds=90):
        """The PDF files of the queue once every job has left it and `count` are there (or after `seconds`)."""
        def done():
            files = sorted(glob.glob(os.path.join(self.output, "*.pdf")))
            return files if len(files) >= count and not self._run("lpstat", "-o").stdout else None
        return wait_for(done, seconds) or sorted(glob.glob(os.path.join(self.output, "*.pdf")))

    def log_tail(self):
        try:
            with open(self.error_log, encoding="utf-8", errors="replace") as log:
                return "".join(log.readlines()[-30:])
        except OSError:
            return ""


def pdf_text(pdf, page=None):
    pages = ["-f", str(page), "-l", str(page)] if page else []
    return subprocess.run(["pdftotext", "-layout", *pages, pdf, "-"], capture_output=True, check=True,
                          text=True).stdout


def pdf_info(pdf):
    lines = subprocess.run(["pdfinfo", pdf], capture_output=True, check=True, text=True).stdout.splitlines()
    return {key.strip(): value.strip() for key, _, value in (line.partition(":") for line in lines)}


class WinePrint(unittest.TestCase):
    def setUp(self):
        self.world = os.path.join(ARGS.source, "examples", "win31.json")

    def server(self, with_pdf_queue):
        cups = PrivateCupsServer(with_pdf_queue)
        self.addCleanup(cups.close)
        if cups.unavailable:
            if os.environ.get("TAMBRIX_REQUIRE_CUPS"):
                self.fail(cups.unavailable)
            self.skipTest(cups.unavailable)
        return cups

    def probe(self, cups, *arguments):
        """Runs the probe under Wine with the server's printers; returns (exit status, output lines)."""
        run = subprocess.run([ARGS.wine_run, ARGS.probe, *arguments], capture_output=True, timeout=240,
                             env=cups.environment)
        return run.returncode, run.stdout.decode("utf-8", "replace").splitlines(), run.stderr.decode(
            "utf-8", "replace")

    def headless_rows(self, program):
        """The data rows of the headless command's check of `program` on the example machine."""
        run = subprocess.run([ARGS.wine_run, ARGS.tambrix, "--world", self.world, "--check", program],
                             capture_output=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stderr)
        return [line.split("\t") for line in run.stdout.decode("utf-8").split("\r\n")[1:] if line]

    def the_one_pdf(self, cups):
        pdfs = cups.wait_for_pdfs(1)
        self.assertEqual(len(pdfs), 1, cups.jobs() + cups.log_tail())
        self.assertEqual(len(cups.jobs().splitlines()), 1, cups.jobs())
        return pdfs[0]

    def test_TheReportOfTheExampleMachineReachesTheDefaultQueueInLandscape(self):
        cups = self.server(True)
        program = "C:\\WINDOWS\\WRITE.EXE"
        rows = self.headless_rows(program)
        self.assertGreater(len(rows), 3)
        for language, title, headings in [("english", f"Modules in use by {program} on ", ENGLISH_HEADINGS),
                                          ("german", f"Benutzte Module für {program} vom ", GERMAN_HEADINGS)]:
            with self.subTest(language):
                before = set(glob.glob(os.path.join(cups.output, "*.pdf")))
                options = ["--german"] if language == "german" else []
                status, lines, err = self.probe(cups, "--world", self.world, "--check", program, *options)
                self.assertEqual(status, 0, err)
                # The canvas puts the orientation back after the landscape report.
                self.assertEqual(lines, [f"printed on {cups.queue}, left in portrait"])
                pdfs = cups.wait_for_pdfs(len(before) + 1)
                new = [pdf for pdf in pdfs if pdf not in before]
                self.assertEqual(len(new), 1, cups.jobs() + cups.log_tail())
                info = pdf_info(new[0])
                self.assertEqual(info["Pages"], "1")
                # Landscape: the portrait sheet turned, or a sheet wider than high.
                width, _, height = info["Page size"].partition(" x ")
                turned = info.get("Page rot", "0") in ("90", "270")
                self.assertTrue(turned != (float(width) > float(height.split()[0])), info)
                text = pdf_text(new[0])
                self.assertIn(title, text)
                for heading in headings:
                    self.assertIn(heading, text)
                for row in rows:
                    for cell in row:
                        self.assertIn(cell, text, row)
        self.assertEqual(len(cups.jobs().splitlines()), 2, cups.jobs())

    def test_ALongReportHasItsTitleOnEveryPageAndASecondReportMeanwhileFails(self):
        cups = self.server(True)
        status, lines, err = self.probe(cups, "--again-at-first-page", "--many", "200")
        self.assertEqual(status, 0, err)
        self.assertEqual(lines, ["Druckvorgang läuft bereits.", f"printed on {cups.queue}, left in portrait"])
        pdf = self.the_one_pdf(cups)
        pages = int(pdf_info(pdf)["Pages"])
        self.assertGreaterEqual(pages, 3)
        # The rows on each page, by number (BIG is row 0).
        shown = []
        for page in range(1, pages + 1):
            with self.subTest(page=page):
                text = pdf_text(pdf, page)
                self.assertIn("Modules in use by C:\\APPS\\BIG.EXE on ", text)
                for heading in ENGLISH_HEADINGS:
                    self.assertIn(heading, text)
                names = [line.split()[0] for line in text.splitlines() if line.startswith("BIG")]
                shown.append([0 if name == "BIG" else int(name.removeprefix("BIGLIB")) for name in names])
        self.assertEqual(shown[0][0], 0)
        self.assertEqual(shown[-1][-1], 200)
        for page, rows in enumerate(shown):
            self.assertEqual(rows, list(range(rows[0], rows[-1] + 1)), page + 1)
        # A row that does not fit whole above the printable area's bottom edge goes to the next page: none
        # is lost at a page end.
        for page in range(1, pages):
            self.assertEqual(shown[page][0] - shown[page - 1][-1], 1, page)

    def test_AReportEndedByAnErrorNeverReachesThePrinterAndTheNextOneDoes(self):
        cups = self.server(True)
        status, lines, err = self.probe(cups, "--too-wide-first", "--world", self.world, "--check",
                                        "C:\\APPS\\EDIT.EXE")
        self.assertEqual(status, 0, err)
        self.assertEqual(lines, ["Bereichsüberschreitung.", f"printed on {cups.queue}, left in portrait"])
        text = pdf_text(self.the_one_pdf(cups))
        self.assertIn("Modules in use by C:\\APPS\\EDIT.EXE on ", text)
        self.assertNotIn("WWWWWWWWWW", text)

    def test_WithoutADefaultPrinterTheReportEndsWithItsErrorAndPrintsNothing(self):
        cups = self.server(False)
        status, lines, err = self.probe(cups, "--world", self.world, "--check", "C:\\WINDOWS\\WRITE.EXE")
        self.assertEqual(status, 1, err)
        self.assertEqual(lines, ["Kein Standarddrucker eingerichtet."])
        self.assertEqual(cups.jobs(), "")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--tambrix", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    # A Wine prefix of the check's own: Wine keeps the printers it took from CUPS in the prefix's registry,
    # and any program of a shared prefix would replace them with those of its own CUPS server.
    with tempfile.TemporaryDirectory(prefix="tambrix-wine-print-") as prefix:
        os.environ["WINEPREFIX"] = os.path.join(prefix, "wine")
        names = ["WinePrint.test_" + name.removeprefix("WinePrint.") for name in rest] or ["WinePrint"]
        tests = unittest.defaultTestLoader.loadTestsFromNames(names, sys.modules[__name__])
        outcome = unittest.TextTestRunner(verbosity=2).run(tests)
        subprocess.run([shutil.which("wineserver") or "/usr/lib/wine/wineserver", "-k"],
                       stderr=subprocess.DEVNULL)
    if not outcome.wasSuccessful():
        return 1
    return 77 if outcome.skipped and outcome.testsRun == len(outcome.skipped) else 0


if __name__ == "__main__":
    sys.exit(main())
