"""The "Maintain network users" dialog, opened by message 1828 and used as
the operator would: a user added there logs in to the running cvpopd32 at
once with the typed password and finds the welcome message."""
import json
import poplib
import subprocess

import pytest

from admin_harness import Desk, finish
from desk_tools import control_lines
from pop3_harness import CVPOPD32, Server, ServerDir
from tellmar_ids.tmadmin32 import MailStatus
from tellmar_ids.tmadmin32 import NetworkUsers as ids

pytestmark = pytest.mark.skipif(not CVPOPD32.exists(), reason="cvpopd32 is not built")


@pytest.fixture
def office(tmp_path):
    desk = Desk(tmp_path)
    sd = ServerDir(desk.server)
    sd.settings["Environment"] = {"Domain": "office.example", "UseDomain": "1"}
    sd.add_user("Anna Example", "ANNA", "anna-pw")
    with Server(sd) as srv:
        desk.start("support")
        yield desk, srv
        desk.stop()


def enabled(desk, dlg):
    tree = json.loads(desk.ui("tree", dlg, "--json"))
    return {c["id"]: c["enabled"] for c in tree["children"] if c["id"] > 0}


def add_bob(desk):
    """Adds Bob, first without a password (refused), then with one."""
    proc, dlg = desk.open_dialog(1828, "Maintain network users")
    assert control_lines(desk.env, dlg, ids.List) == ["(System Postmaster)", "Anna Example"]
    desk.ui("click", dlg, ids.Add)
    assert not enabled(desk, dlg)[ids.Close]
    desk.ui("set", dlg, ids.RealName, "Bob Builder")
    desk.ui("set", dlg, ids.Email, "bob")
    desk.ui("set", dlg, ids.PopId, "bob")
    desk.ui("click", dlg, ids.Save)
    box = desk.wait_box("box")
    assert box[2:4] == ["Mailbox password not entered",
                        "Please enter a password to allow this user to access their mailbox..."]
    desk.answer(box[0], "OK")
    desk.ui("set", dlg, ids.Password, "can-do!")
    desk.ui("click", dlg, ids.Save)
    desk.wait_for(lambda: enabled(desk, dlg)[ids.Close], "the dialog did not return to browsing")
    assert control_lines(desk.env, dlg, ids.List) == ["(System Postmaster)", "Anna Example", "Bob Builder"]
    desk.ui("click", dlg, ids.Close)
    _, slots = finish(proc)
    assert slots["F"] == "OK"


def test_added_user_logs_in_at_once_and_reads_the_welcome(office):
    desk, srv = office
    add_bob(desk)
    pop = poplib.POP3("127.0.0.1", srv.port, timeout=20)
    pop.user("bob")
    pop.pass_("can-do!")
    count, _ = pop.stat()
    assert count == 2  # the welcome message and the mail alert module
    _, lines, _ = pop.retr(1)
    text = b"\n".join(lines)
    assert b"Subject: Welcome to the email system" in text
    assert b"Your email address is <bob@office.example>" in text
    assert b"Your pop3 mailbox password has been set to [can-do!]" in text
    pop.quit()

    # curl, as another mail program would.
    base = "pop3://bob:can-do!@127.0.0.1:%d/" % srv.port
    body = subprocess.run(["curl", "-sS", "--max-time", "20", base + "2"],
                          capture_output=True, check=True, timeout=30).stdout
    assert b"Subject: IMPORTANT - Network Mail Alert module attached" in body
    assert b"NO MAIL ALERT CLIENT ATTACHMENT [MBELL32.B64] WAS FOUND," in body


def test_message_1931_writes_the_welcome_into_the_named_folder(office):
    desk, _ = office
    folder = desk.server / "ANNA"
    result, _ = desk.call(1931, {"B": "USER1", "A": str(desk.server / "anna") + "/"})
    assert result == 0
    text = (folder / "00000001.txt").read_bytes()
    assert b"To: <anna@office.example>\r\n" in text
    assert b"Your pop3 mailbox password has been set to [anna-pw]\r\n" in text
    assert (folder / "00000001.env").read_bytes() == \
        b"MAIL FROM: <root@office.example>\r\nRCPT TO: <anna@office.example>\r\n"


def test_the_mail_window_messages_write_no_welcome(office):
    """1827 and 1930 come with whatever the slots last held: they must not be
    taken for 1931."""
    desk, _ = office
    folder = desk.server / "ANNA"
    before = sorted(p.name for p in folder.iterdir())
    for message in (1827, 1930):
        result, _ = desk.call(message, {"B": "USER1", "A": str(folder) + "/"})
        assert result == 0
    assert sorted(p.name for p in folder.iterdir()) == before


def published(desk):
    out = desk.tmctl("ini", "keys", desk.server / "tmhub.ini", "ServerMailStatus").stdout.decode("latin-1")
    keys = out.split()
    return {k: desk.tmctl("ini", "get", desk.server / "tmhub.ini", "ServerMailStatus", k).stdout.decode("latin-1").strip()
            for k in keys}


def test_mail_status_window_counts_delivered_mail_and_skips_unchanged_refreshes(office):
    desk, _ = office
    desk.call(1837, wparam=0, lparam=1)
    win = desk.wait_for(lambda: next((int(w[0]) for w in desk.windows()
                                      if w[2].startswith("Tellmar3 - mail status at ")), None),
                        "no mail status window")
    assert control_lines(desk.env, win, MailStatus.List)[:3] == [
        "\tNetworked user name\tIncoming\tOutgoing",
        "USER0\t(System Postmaster)\t0\tNo mail waiting to be sent",
        "USER1\tAnna Example\t0\tNo mail waiting to be sent"]
    assert published(desk)["1"] == "USER1^Anna Example^0^No mail waiting to be sent"
    assert published(desk)["UPDATED"] == "1"

    msg = desk.server / "note.eml"
    msg.write_bytes(b"Subject: hi\r\n\r\nhello\r\n")
    desk.tmctl("deliver", desk.server, "anna", "--from", "x@example.com", msg)
    desk.call(1838)
    assert control_lines(desk.env, win, MailStatus.List)[2] == "USER1\tAnna Example\t1\tNo mail waiting to be sent"
    before = (desk.server / "tmhub.ini").read_bytes()
    desk.call(1838)
    assert (desk.server / "tmhub.ini").read_bytes() == before, "nothing changed: nothing rewritten"

    desk.ui("click", win, 2)  # Close only hides it in the support module
    desk.wait_for(lambda: not shown(desk, win), "still shown")
    desk.call(1837, wparam=0, lparam=1)
    assert shown(desk, win)


def shown(desk, win):
    return json.loads(desk.ui("tree", win, "--json"))["visible"]
