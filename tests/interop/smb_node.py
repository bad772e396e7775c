#!/usr/bin/python3
"""A BBS node on an SMB share: locks records, reads them, adds to a field,
writes them back and unlocks, as a DOS or Windows node does through its
redirector.

    smb_node.py [--unlocked] PORT SHARE HOLD_SECONDS RECORD...

RECORD is PATH@OFFSET+FIELD: the 1024-byte record at byte OFFSET of PATH
(relative to the share, backslashes or slashes), whose 32-bit little-endian
field at FIELD within the record gets 1 added. Every record is locked with
an SMB2 LOCK that fails at once; a refusal is reported ("refused RECORD")
and the lock is asked for again, this time waiting (bounded by the
connection's timeout). Once all are held and read, "locked" is printed; then
each is written back and unlocked after HOLD_SECONDS more ("released RECORD
OLD NEW"), in the order given.

With --unlocked the node takes no lock: it asks for a batch oplock, as a
Windows client does, and relies on the server refusing a read or write of a
region another program holds, as DOS with SHARE refuses it; each refusal is
reported ("conflict RECORD") and the change tried again every 100 ms for at
most 60 s.

impacket's own lock() builds its request from str() under Python 3, which
sends no lock elements, so the LOCK request is built here from its structures.

With NODE_GO_FILE set, the node connects, says "ready" and takes no lock and
makes no change before that file exists (polled every 50 ms, at most 180 s).
"""

import os
import struct
import sys
import time

from impacket import smb3structs as smb2
from impacket.smbconnection import SMBConnection, SessionError

RECORD_SIZE = 1024
WAIT_SECONDS = 60  # the longest a waiting lock or any answer is waited for


def say(line):
    print(line, flush=True)


class Share:
    def __init__(self, port, share):
        self.conn = SMBConnection('GLIMRATEST', '127.0.0.1', sess_port=port,
                                  timeout=WAIT_SECONDS,
                                  preferredDialect=smb2.SMB2_DIALECT_21)
        self.conn.login('guest', '')
        self.tree = self.conn.connectTree(share)
        self.smb = self.conn.getSMBServer()

    def open(self, path, oplock=smb2.SMB2_OPLOCK_LEVEL_NONE):
        return self.conn.openFile(
            self.tree, path.replace('/', '\\'),
            desiredAccess=smb2.FILE_READ_DATA | smb2.FILE_WRITE_DATA,
            shareMode=smb2.FILE_SHARE_READ | smb2.FILE_SHARE_WRITE, oplockLevel=oplock)

    def lock(self, fid, offset, length, flags):
        """The NT status of one SMB2 LOCK request with one element."""
        element = smb2.SMB2_LOCK_ELEMENT()
        element['Offset'] = offset
        element['Length'] = length
        element['Flags'] = flags
        request = smb2.SMB2Lock()
        request['FileID'] = fid
        request['LockCount'] = 1
        request['LockSequence'] = 0
        request['Locks'] = element.getData()
        packet = self.smb.SMB_PACKET()
        packet['Command'] = smb2.SMB2_LOCK
        packet['TreeID'] = self.tree
        packet['Data'] = request
        return self.smb.recvSMB(self.smb.sendSMB(packet))['Status']

    def read(self, fid, offset, length):
        return self.conn.readFile(self.tree, fid, offset, length)

    def write(self, fid, offset, data):
        self.conn.writeFile(self.tree, fid, data, offset)


STATUS_LOCK_NOT_GRANTED = 0xC0000055
STATUS_FILE_LOCK_CONFLICT = 0xC0000054


def add_one(record, field):
    (old,) = struct.unpack_from('<i', record, field)
    return old, record[:field] + struct.pack('<i', old + 1) + record[field + 4:]


def parse(record_arg):
    path, rest = record_arg.split('@')
    offset, field = (int(x) for x in rest.split('+'))
    return path, offset, field


def change_unlocked(node, record_arg):
    path, offset, field = parse(record_arg)
    fid = node.open(path, smb2.SMB2_OPLOCK_LEVEL_BATCH)
    end = time.monotonic() + WAIT_SECONDS
    reported = False
    while True:
        try:
            old, record = add_one(node.read(fid, offset, RECORD_SIZE), field)
            node.write(fid, offset, record)
            say('released %s %d %d' % (record_arg, old, old + 1))
            return 0
        except SessionError as e:
            if e.getErrorCode() != STATUS_FILE_LOCK_CONFLICT or time.monotonic() > end:
                raise
            if not reported:
                say('conflict ' + record_arg)
                reported = True
            time.sleep(0.1)


def main(argv):
    unlocked = len(argv) > 1 and argv[1] == '--unlocked'
    if unlocked:
        argv = argv[1:]
    if len(argv) < 5:
        sys.stderr.write('usage: smb_node.py [--unlocked] PORT SHARE HOLD_SECONDS '
                         'PATH@OFFSET+FIELD...\n')
        return 2
    port, share, hold = int(argv[1]), argv[2], float(argv[3])
    wanted = argv[4:]
    node = Share(port, share)
    go = os.environ.get('NODE_GO_FILE')
    if go:
        say('ready')
        end = time.monotonic() + 180
        while not os.path.exists(go):
            if time.monotonic() > end:
                sys.stderr.write('smb_node.py: no go file %s\n' % go)
                return 1
            time.sleep(0.05)
    if unlocked:
        for record_arg in wanted:
            change_unlocked(node, record_arg)
        return 0
    held = []
    for record_arg in wanted:
        path, offset, field = parse(record_arg)
        fid = node.open(path)
        exclusive = smb2.SMB2_LOCKFLAG_EXCLUSIVE_LOCK
        status = node.lock(fid, offset, RECORD_SIZE, exclusive | smb2.SMB2_LOCKFLAG_FAIL_IMMEDIATELY)
        if status == STATUS_LOCK_NOT_GRANTED:
            say('refused ' + record_arg)
            status = node.lock(fid, offset, RECORD_SIZE, exclusive)
            if status == 0:
                say('granted ' + record_arg)
        if status != 0:
            sys.stderr.write('smb_node: lock of %s: NT status 0x%08x\n' % (record_arg, status))
            return 1
        record = node.read(fid, offset, RECORD_SIZE)
        if len(record) != RECORD_SIZE:
            sys.stderr.write('smb_node: %s: read %d bytes\n' % (record_arg, len(record)))
            return 1
        held.append((record_arg, fid, offset, field, record))
    say('locked')
    for record_arg, fid, offset, field, record in held:
        time.sleep(hold)
        old, record = add_one(record, field)
        new = old + 1
        node.write(fid, offset, record)
        status = node.lock(fid, offset, RECORD_SIZE, smb2.SMB2_LOCKFLAG_UNLOCK)
        if status != 0:
            sys.stderr.write('smb_node: unlock of %s: NT status 0x%08x\n' % (record_arg, status))
            return 1
        say('released %s %d %d' % (record_arg, old, new))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
