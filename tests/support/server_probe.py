# SPDX-License-Identifier: GPL-2.0-or-later
"""What the page server's tests and measurements ask about the server they
start: a free TCP port on 127.0.0.1 for it, its resident memory and its
open descriptors."""

import os
import re
import socket


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))
