"""Writes the address books the import wizard's tests read, with the writers
other programs use: Python's csv module and the ldif module of python-ldap.

Each book holds 100 contacts. Besides plain ones: a name with a quoted comma
and a note with a line break (CSV), base64 and folded values, a group and a
change record (LDIF), and in both a nickname the user's book already has
with another address ("Taken"), one it has with the same address ("Same"),
a bad address and a contact without a nickname.

Usage: write_wizard_books.py OUTDIR
"""
import csv
import io
import os
import sys

import ldif

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

# CSV: Outlook's columns, UTF-8 with a byte-order mark.
rows = [["Nickname", "E-mail Address", "Notes"]]
rows.append(["Berg, Anna", "anna.berg@example.com", "first line\r\nsecond, line"])
rows.append(["Taken", "someone.else@example.com", ""])
rows.append(["Same", "same@example.org", ""])
rows.append(["Broken", "not an address", ""])
rows.append(["", "nonick@example.com", "no nickname"])
for i in range(95):
    rows.append(["csv person %02d" % i, "csv%02d@example.com" % i, ""])
buf = io.StringIO(newline="")
csv.writer(buf, lineterminator="\r\n").writerows(rows)
with open(os.path.join(out, "book.csv"), "wb") as f:
    f.write(buf.getvalue().encode("utf-8-sig"))

# The same header alone: an empty address book.
with open(os.path.join(out, "empty.csv"), "wb") as f:
    f.write(b"Nickname,E-mail Address\r\n")

# A quoted field that never ends: a damaged file.
with open(os.path.join(out, "damaged.csv"), "wb") as f:
    f.write(b'Nickname,E-mail Address\r\nA,a@example.com\r\n"B,b@example.com\r\n')

# LDIF: person entries with cn, mail and a nickname; base64 for the names
# outside ASCII, long values folded by the writer; a group of two; a
# change record that must be skipped.
buf = io.StringIO()
w = ldif.LDIFWriter(buf, cols=40)
def person(dn, cn, mail, nick=None):
    entry = {"objectClass": [b"top", b"person"], "cn": [cn.encode("utf-8")],
             "mail": [mail.encode("utf-8")]}
    if nick is not None:
        entry["mozillaNickname"] = [nick.encode("utf-8")]
    w.unparse(dn, entry)
person("cn=Zo\u00eb Adler,dc=example,dc=com", "Zo\u00eb Adler", "zoe.adler@example.com", "Zo\u00eb")
person("cn=Long,dc=example,dc=com", "A person whose name is long enough to be folded",
       "long.name.folded.by.the.writer@example.com", "Longname")
person("cn=Taken,dc=example,dc=com", "Taken", "another.taken@example.com", "Taken")
person("cn=Same,dc=example,dc=com", "Same", "same@example.org", "Same")
person("cn=Broken,dc=example,dc=com", "Broken", "broken@", "Broken")
person("cn=nonick,dc=example,dc=com", "", "ldifnonick@example.com", "")
for i in range(94):
    person("cn=ldif%02d,dc=example,dc=com" % i, "ldif person %02d" % i, "ldif%02d@example.com" % i)
w.unparse("cn=Friends,dc=example,dc=com",
          {"objectClass": [b"top", b"groupOfNames"], "cn": [b"Friends"],
           "member": [b"cn=ldif00,dc=example,dc=com", b"cn=ldif01,dc=example,dc=com"]})
w.unparse("cn=ldif02,dc=example,dc=com", [(0, "mail", [b"changed@example.com"])])
with open(os.path.join(out, "book.ldif"), "w", newline="") as f:
    f.write("# written by python-ldap\n")
    f.write(buf.getvalue())
