# SPDX-License-Identifier: GPL-2.0-or-later
"""PUT /stream: a match played elsewhere (two windows over ENet), streamed to
the server so that it can be watched from a link like a page's match.

The request's body is the match's key script as the window records it
(quindravolex --host PORT --record /dev/stdout | curl -sN -T - URL), read
line by line as it comes and checked as a host page's stream is
(match_stream.py): only the stream goes to the server, the match itself
stays between the two windows. The reply says the watch link at once, then
how many watch whenever that changed, and how the stream ended. Streams are
counted per caller and in all; one that says nothing for SILENT_SECONDS has
ended for its watchers.
"""

import asyncio
from typing import Optional, Sequence

from aiohttp import web

from callers import Network, caller, client_address, tally
from live_matches import SCRIPT_LIMIT, LiveMatches, Refused
from match_stream import MALFORMED, StreamCheck

STREAMS_PER_ADDRESS = 3
MAX_STREAMS = 1000
SILENT_SECONDS = 15.0
PIECE_LIMIT = 4096  # characters of script kept before they go out without waiting for a horizon

ADDRESS_FULL = "too many matches are streamed from your address"
SERVER_FULL = "the server streams too many matches right now: try again later"


class HostedStreams:
    def __init__(self, live: LiveMatches, origins: Sequence[str] = (), proxies: Sequence[Network] = (),
                 per_address: int = STREAMS_PER_ADDRESS, total: int = MAX_STREAMS):
        self.live = live
        self.origins = list(origins)
        self.proxies = list(proxies)
        self.per_address = per_address
        self.total = total
        self.count = 0
        self._of: dict[str, int] = {}

    async def serve(self, request: web.Request) -> web.StreamResponse:
        address = caller(client_address(request.remote, request.headers.getall("X-Forwarded-For", []),
                                        self.proxies))
        if self._of.get(address, 0) >= self.per_address:
            return web.Response(status=429, text=ADDRESS_FULL + "\n")
        if self.count >= self.total:
            return web.Response(status=503, text=SERVER_FULL + "\n")
        self.count += 1
        tally(self._of, address, +1)
        try:
            return await self._stream(request)
        finally:
            self.count -= 1
            tally(self._of, address, -1)

    @staticmethod
    async def _line(request: web.Request) -> Optional[bytes]:
        """The body's next line (without its newline at the end of the body;
        empty there, or once the connection is lost); None once it said
        nothing for SILENT_SECONDS."""
        try:
            return await asyncio.wait_for(request.content.readline(), SILENT_SECONDS)
        except asyncio.TimeoutError:
            return None
        except ConnectionError:
            return b""
        except ValueError:  # a line longer than the reader holds
            raise Refused(MALFORMED) from None

    async def _drop_rest(self, request: web.Request) -> None:
        """Reads what else comes, as much as a script may hold, and drops it:
        the recording being streamed does not fail its writes, and the
        match goes on."""
        dropped = 0
        try:
            while dropped < SCRIPT_LIMIT:
                line = await self._line(request)
                if not line:
                    return
                dropped += len(line)
        except Refused:
            return

    async def _stream(self, request: web.Request) -> web.StreamResponse:
        code = await self.live.open()
        origin = self.origins[0] if self.origins else f"{request.scheme}://{request.host}"
        response = web.StreamResponse(headers={"Content-Type": "text/plain; charset=utf-8",
                                               "Cache-Control": "no-store"})
        await response.prepare(request)
        await response.write(f"watch this match: {origin}/#watch-live={code}\n".encode())
        check = StreamCheck()
        piece = ""
        watchers = 0
        said = "the stream ended without its end line: it has ended there for its watchers"
        ended = refused = False
        try:
            while True:
                line = await self._line(request)
                if line is None:
                    said = f"the stream said nothing for {SILENT_SECONDS:.0f} seconds: it has ended for its watchers"
                    break
                if not line.endswith(b"\n"):  # the end of the body, maybe a line cut short
                    break
                try:
                    read = check.read(line.decode())
                except UnicodeDecodeError:
                    raise Refused(MALFORMED) from None
                piece += read.text
                if read.ended:
                    await self.live.end(code, piece)
                    ended = True
                    said = "the match ended: it stays watchable for 10 minutes"
                    break
                if line.endswith(b" horizon\n") or len(piece) >= PIECE_LIMIT:
                    now = await self.live.append(code, piece, read.horizon or 0)
                    piece = ""
                    if now != watchers:
                        watchers = now
                        await response.write(f"{watchers} watching\n".encode())
        except Refused as refusal:
            refused = True
            said = f"refused: {refusal.reason}; the match has ended for its watchers"
        finally:
            if not ended:
                await self.live.end(code)
        try:
            await response.write(f"{said}\n".encode())
            if refused:
                await self._drop_rest(request)
            await response.write_eof()
        except ConnectionError:
            pass
        return response
