# SPDX-License-Identifier: GPL-2.0-or-later
"""The page's own files, as the server gives them.

Only the files directly in the folder whose kind a page loads (.html, .js,
.css, .wasm) are served; the build folder around them stays private. Each
file is read once into memory, shared by every request and read again only
when it changed on disk, and written out in slices, so a client that reads
slowly holds a slice's worth of memory, not a copy of the file; one that
stops reading for WRITE_SECONDS is let go.
"""

import asyncio
import os
from typing import Optional

from aiohttp import web

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".css": "text/css",
    ".wasm": "application/wasm",
}
SLICE = 64 * 1024
WRITE_SECONDS = 30.0


def page_file(folder: str, path: str) -> Optional[str]:
    """The served file a request path names, or None."""
    name = "index.html" if path == "/" else path[1:]
    if "/" in name or "\\" in name or name.startswith("."):
        return None
    if os.path.splitext(name)[1] not in TYPES:
        return None
    full = os.path.join(folder, name)
    return full if os.path.isfile(full) else None


class PageFiles:
    def __init__(self, folder: str):
        self.folder = folder
        self._read: dict[str, tuple[tuple[int, int], bytes]] = {}  # path -> (mtime, size), contents

    def contents(self, full: str) -> bytes:
        status = os.stat(full)
        version = (status.st_mtime_ns, status.st_size)
        held = self._read.get(full)
        if held is not None and held[0] == version:
            return held[1]
        with open(full, "rb") as f:
            body = f.read()
        self._read[full] = (version, body)
        return body

    async def serve(self, request: web.Request) -> web.StreamResponse:
        full = page_file(self.folder, request.path)
        if full is None:
            raise web.HTTPNotFound()
        try:
            body = self.contents(full)
        except OSError:
            raise web.HTTPNotFound() from None
        response = web.StreamResponse(headers={"Cache-Control": "no-cache",
                                               "Content-Type": TYPES[os.path.splitext(full)[1]]})
        response.content_length = len(body)
        await response.prepare(request)
        if request.method == "HEAD":
            return response
        view = memoryview(body)
        try:
            for at in range(0, len(body), SLICE):
                await asyncio.wait_for(response.write(view[at:at + SLICE]), WRITE_SECONDS)
        except (asyncio.TimeoutError, ConnectionError):
            if request.transport is not None:
                request.transport.close()
        return response
