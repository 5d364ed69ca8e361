# SPDX-License-Identifier: GPL-2.0-or-later
"""Who a connection comes from, as the server counts callers.

A caller is an IPv4 address, or an IPv6 /64 (one household's or one
machine's share, however many addresses it picks in it). Behind a reverse
proxy the caller is the address the proxy names in X-Forwarded-For, believed
only from the proxies the server was told of.
"""

import ipaddress
from typing import Optional, Sequence, Union

Network = Union[ipaddress.IPv4Network, ipaddress.IPv6Network]


def caller(address: str) -> str:
    """Who an address is counted as: an IPv4 address as it is (also when
    written as IPv6), an IPv6 address as its /64."""
    try:
        ip = ipaddress.ip_address(address)
    except ValueError:
        return address
    if isinstance(ip, ipaddress.IPv6Address):
        if ip.ipv4_mapped is not None:
            return str(ip.ipv4_mapped)
        return str(ipaddress.IPv6Network((ip, 64), strict=False))
    return str(ip)


def tally(table: dict[str, int], key: str, step: int) -> None:
    """Moves a count kept per caller by step; a count of none is no entry."""
    value = table.get(key, 0) + step
    if value > 0:
        table[key] = value
    else:
        table.pop(key, None)


def trusted(address: str, proxies: Sequence[Network]) -> bool:
    try:
        ip = ipaddress.ip_address(address)
    except ValueError:
        return False
    return any(ip in proxy for proxy in proxies)


def client_address(remote: Optional[str], forwarded_for: list[str], proxies: Sequence[Network]) -> str:
    """Where the page is. From one of the listed proxies, the address its
    X-Forwarded-For header names last, past the proxies' own; from anyone
    else the header is not believed."""
    address = remote or "?"
    if not trusted(address, proxies):
        return address
    for hop in reversed([hop.strip() for header in forwarded_for for hop in header.split(",")]):
        try:
            hop = str(ipaddress.ip_address(hop))
        except ValueError:
            return address  # a header the proxy did not write as it should: counted as the proxy
        if not trusted(hop, proxies):
            return hop
    return address
