"""cvpopd32 with real POP3 clients: Python's poplib, curl, fetchmail, mpop.

Each client logs in with a scrambled password, lists, retrieves every
message and deletes some; the test then checks on disk that exactly the
deleted messages and their envelopes are gone.
"""
import os
import poplib
import subprocess

import pytest

from pop3_harness import CVPOPD32, Server, ServerDir, wire

pytestmark = pytest.mark.skipif(not CVPOPD32.exists(), reason="cvpopd32 is not built")

MESSAGES = {
    "00000001.txt": b"From: a@example.com\r\nSubject: crlf\r\n\r\nfirst line\r\n.leading dot\r\n..two dots\r\nlast\r\n",
    "00000002.txt": b"From: b@example.com\nSubject: lf only\n\nbody\n.\n.x\n\nafter blank\n",
    "00000003.txt": b"Subject: no final line end\r\n\r\nunterminated",
    "00000004.txt": b"Subject: long\r\n\r\n" + b"".join(b"line %05d %s\r\n" % (i, b"x" * 60) for i in range(20000)),
}


@pytest.fixture
def mailbox(tmp_path):
    sd = ServerDir(tmp_path)
    sd.add_mailbox("Anna Example", "ANNA", "S3cret!pw", MESSAGES)
    return sd


def expected_after_delete(deleted):
    names = set()
    for name in MESSAGES:
        if name not in deleted:
            names |= {name, name[:-3] + "env"}
    return sorted(names)


def normalized(data):
    """A message as a client stores it: LF line ends, the line before the
    final dot kept."""
    return data.replace(b"\r\n", b"\n") + b"\n"


def test_poplib_retrieves_byte_for_byte_and_deletes_at_quit(mailbox):
    with Server(mailbox) as srv:
        pop = poplib.POP3("127.0.0.1", srv.port, timeout=20)
        assert pop.getwelcome().startswith(b"+OK Corvane POP3 server ")
        pop.user("anna")
        pop.pass_("S3cret!pw")
        count, octets = pop.stat()
        assert count == 4 and octets == sum(len(d) for d in MESSAGES.values())
        _, listing, _ = pop.list()
        sizes = {int(n): int(s) for n, s in (line.split() for line in listing)}
        numbers = {}
        for n in sizes:
            # Raw bytes on the wire, before poplib undoes dot-stuffing.
            pop._putcmd("RETR %d" % n)
            first = pop._getline()[0]
            assert first.startswith(b"+OK message %d follows (" % n)
            raw = bytearray()
            while True:
                line, _ = pop._getline()
                raw += line + b"\r\n"
                if line == b".":
                    break
            matches = [name for name, data in MESSAGES.items() if wire(data) == bytes(raw)]
            assert len(matches) == 1, raw[:200]
            numbers[matches[0]] = n
            assert sizes[n] == len(MESSAGES[matches[0]])
        # poplib's own view of one message (dot-stuffing undone).
        _, lines, _ = pop.retr(numbers["00000002.txt"])
        assert lines == [b"From: b@example.com", b"Subject: lf only", b"", b"body", b".", b".x",
                         b"", b"after blank", b""]
        _, top, _ = pop.top(numbers["00000004.txt"], 2)
        assert top == [b"Subject: long", b"", b"line 00000 " + b"x" * 60,
                       b"line 00001 " + b"x" * 60, b""]
        pop.dele(numbers["00000001.txt"])
        pop.dele(numbers["00000004.txt"])
        pop.quit()
    assert mailbox.files("ANNA") == expected_after_delete({"00000001.txt", "00000004.txt"})


def test_curl_retrieves_and_deletes(mailbox):
    with Server(mailbox) as srv:
        base = "pop3://anna:S3cret!pw@127.0.0.1:%d/" % srv.port
        listing = subprocess.run(["curl", "-sS", "--max-time", "20", base],
                                 capture_output=True, check=True, timeout=30).stdout
        numbers = [int(line.split()[0]) for line in listing.splitlines()]
        assert len(numbers) == 4
        found = {}
        for n in numbers:
            body = subprocess.run(["curl", "-sS", "--max-time", "20", base + str(n)],
                                  capture_output=True, check=True, timeout=30).stdout
            # curl undoes the dot-stuffing and keeps the line before the final dot.
            for name, data in MESSAGES.items():
                crlf = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                if body == crlf + b"\r\n" or body == crlf + b"\r\n\r\n":
                    found[name] = n
        assert sorted(found) == sorted(MESSAGES)
        subprocess.run(["curl", "-sS", "--max-time", "20", "-X", "DELE", "-I",
                        base + str(found["00000002.txt"])], check=True, timeout=30)
    assert mailbox.files("ANNA") == expected_after_delete({"00000002.txt"})


def fetchmail(mailbox, home, mda, keep):
    """One fetchmail run for anna against a server of its own, with a run
    control file and home of the test's."""
    rc = home / "fetchmailrc"
    with Server(mailbox) as srv:
        rc.write_text('poll 127.0.0.1 service %d protocol pop3 auth password user "anna" '
                      'password "S3cret!pw" sslproto "" mda "%s"\n' % (srv.port, mda))
        os.chmod(rc, 0o600)
        env = dict(os.environ, HOME=str(home), FETCHMAILHOME=str(home))
        subprocess.run(["fetchmail", "-f", str(rc), "--nodetach", "-d0", "--all", keep,
                        "-i", str(home / "ids")], env=env, check=True, timeout=60,
                       capture_output=True)


def test_fetchmail_fetches_everything_and_deletes(mailbox, tmp_path_factory):
    home = tmp_path_factory.mktemp("fetchmail")
    mbox = home / "mbox"
    fetchmail(mailbox, home, "cat >> %s" % mbox, "--nokeep")
    delivered = mbox.read_bytes()
    for data in MESSAGES.values():
        assert normalized(data) in delivered
    assert mailbox.files("ANNA") == []


def test_mpop_fetches_everything_and_deletes(mailbox, tmp_path_factory):
    home = tmp_path_factory.mktemp("mpop")
    mbox = home / "mbox"
    with Server(mailbox) as srv:
        subprocess.run(["mpop", "--host=127.0.0.1", "--port=%d" % srv.port, "--user=anna",
                        "--passwordeval=echo 'S3cret!pw'", "--tls=off", "--auth=user",
                        "--delivery=mbox,%s" % mbox, "--keep=off", "--only-new=off",
                        "--uidls-file=%s" % (home / "uidls")],
                       env=dict(os.environ, HOME=str(home)), check=True, timeout=60,
                       capture_output=True)
    delivered = mbox.read_bytes()
    for data in MESSAGES.values():
        assert normalized(data).replace(b"\nFrom ", b"\n>From ") in delivered
    assert mailbox.files("ANNA") == []


def test_fetchmail_with_keep_deletes_nothing(mailbox, tmp_path_factory):
    fetchmail(mailbox, tmp_path_factory.mktemp("keep"), "cat > /dev/null", "--keep")
    assert mailbox.files("ANNA") == expected_after_delete(set())
