"""Writes the address-book files the import tests read, with the writers
other programs use: Python's csv module and the ldif module of python-ldap.
The damaged files are cut or spoilt from those by hand.

Usage: write_import_fixtures.py OUTDIR
"""
import csv
import io
import os
import sys

import ldif

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write_csv(name, rows, encoding="utf-8", delimiter=",", quoting=csv.QUOTE_MINIMAL):
    buf = io.StringIO(newline="")
    w = csv.writer(buf, delimiter=delimiter, quoting=quoting, lineterminator="\r\n")
    w.writerows(rows)
    with open(os.path.join(out, name), "wb") as f:
        f.write(buf.getvalue().encode(encoding))
    return buf.getvalue()


# Outlook: first and last name, "E-mail Address"; UTF-8 with a BOM; a name
# holding a comma and a note holding a line break.
write_csv("outlook.csv", [
    ["First Name", "Middle Name", "Last Name", "E-mail Address", "Notes"],
    ["Anna", "", "Berg", "anna@example.com", "first line\r\nsecond, line"],
    ["Carl", "", "Smith, Jr.", "carl@example.com", ""],
    ["", "", "", "", ""],
    ["", "", "", "only@example.com", "no name at all"],
], encoding="utf-8-sig")

# Thunderbird: nickname wins over display name; UTF-8 without a BOM.
write_csv("thunderbird.csv", [
    ["First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Secondary Email"],
    ["Zo\u00eb", "Adler", "Zo\u00eb Adler", "zoe", "zoe@example.com", "z2@example.com"],
    ["Bo", "Lind", "Bo Lind", "", "bo@example.com", ""],
])

# Google: "Name" and "E-mail 1 - Value"; UTF-16 with a BOM, tab-separated,
# every field quoted.
write_csv("google.csv", [
    ["Name", "Given Name", "Family Name", "E-mail 1 - Type", "E-mail 1 - Value"],
    ["J\u00fcrgen M\u00fcller", "J\u00fcrgen", "M\u00fcller", "* Home", "jm@example.com"],
    ["Tab\tInside", "", "", "", "tab@example.com"],
], encoding="utf-16", delimiter="\t", quoting=csv.QUOTE_ALL)

# Semicolons, as spreadsheet programs of many countries write them.
write_csv("semicolon.csv", [
    ["Display Name", "Email"],
    ["Dee; Dee", "dee@example.com"],
    ["Quote \"Q\" Man", "q@example.com"],
])

# Latin-1 without a mark (an older export).
with open(os.path.join(out, "latin1.csv"), "wb") as f:
    f.write(write_csv("latin1-src.csv", [["Name", "Email"], ["Ren\u00e9", "rene@example.com"]])
            .encode("latin-1"))

# Damaged files.
good = write_csv("unclosed-src.csv", [["Name", "Email"], ["A", "a@example.com"]])
with open(os.path.join(out, "unclosed.csv"), "w", newline="") as f:
    f.write(good + '"Open quote,b@example.com\r\n')  # the quote is never closed
write_csv("nomail.csv", [["Name", "Phone"], ["A", "123"]])
with open(os.path.join(out, "odd-utf16.csv"), "wb") as f:
    f.write("Name,Email\r\nA,a@example.com\r\n".encode("utf-16")[:-1])
open(os.path.join(out, "empty.csv"), "wb").close()

# LDIF as address books export it: base64 for values that are not plain,
# folding at a narrow width, a group, a change record.
secret = os.path.join(out, "secret.txt")
with open(secret, "w") as f:
    f.write("SECRET-CONTENT")

buf = io.StringIO()
w = ldif.LDIFWriter(buf, base64_attrs=["description"], cols=40)
w.unparse("cn=Zo\u00eb Adler,mail=zoe@example.com", {
    "objectClass": [b"top", b"person", b"inetOrgPerson", b"mozillaAbPersonAlpha"],
    "cn": ["Zo\u00eb Adler".encode()],
    "mail": [b"zoe@example.com"],
    "mozillaNickname": [b"zoe-with-a-rather-long-nickname-that-folds"],
    "description": [b"plain text in base64"],
})
w.unparse("cn=Bo Lind,mail=bo@example.com", {
    "objectClass": [b"top", b"person"],
    "cn": [b"Bo Lind"],
    "mail": [b"bo@example.com"],
})
w.unparse("mail=nocn@example.com", {
    "objectClass": [b"top", b"person"],
    "mail": [b"nocn@example.com"],
})
w.unparse("cn=Friends", {
    "objectClass": [b"top", b"groupOfNames"],
    "cn": [b"Friends"],
    "member": [b"cn=Zo\xc3\xab Adler,mail=zoe@example.com", b"cn=Bo Lind,mail=bo@example.com"],
})
w.unparse("cn=Changed,mail=changed@example.com", [(ldif.ldap.MOD_REPLACE, "mail", [b"x@example.com"])]
          if hasattr(ldif, "ldap") else [(2, "mail", [b"x@example.com"])])
text = "# exported by an address book\nversion: 1\n\n" + buf.getvalue()
# A value taken from a URL must never be read.
text += "dn: cn=Url Person\ncn:< file://" + secret + "\nmail: url@example.com\n\n"
with open(os.path.join(out, "book.ldif"), "w", newline="") as f:
    f.write(text)
with open(os.path.join(out, "book-crlf.ldif"), "w", newline="") as f:
    f.write(text.replace("\n", "\r\n"))

# Damaged LDIF: a broken base64 value, and a line that is no attribute.
lines = text.split("\n")
bad = [l if not l.startswith("description::") else "description:: ***notbase64***" for l in lines]
with open(os.path.join(out, "badbase64.ldif"), "w") as f:
    f.write("\n".join(bad))
with open(os.path.join(out, "nocolon.ldif"), "w") as f:
    f.write("dn: cn=A\ncn: A\nthis line is no attribute\n")
with open(os.path.join(out, "nodn.ldif"), "w") as f:
    f.write("cn: A\nmail: a@example.com\n")

# The 100-contact files of the wizard's end-to-end import, here for the
# reader alone.
rows = [["Nickname", "E-mail Address"]] + [["person %d" % i, "p%d@example.com" % i] for i in range(100)]
write_csv("hundred.csv", rows)
