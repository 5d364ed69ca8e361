// SPDX-License-Identifier: GPL-2.0-or-later
// Play online: two pages meet through the page's server and connect to each
// other directly (WebRTC), or through a TURN relay where no direct path
// exists. "Play online" makes a room and shows its link, index.html#join=CODE;
// the page opened from that link joins it. The server only passes the two
// pages' offer, answer and network candidates (tools/page_server); from then
// on everything goes page to page on two data channels: "handshake", ordered
// and reliable, and "advances", unordered and never retransmitted, for the
// messages the match repeats itself.
//
// The state is always said in words in #online-state, and is also in
// window.qvOnline (a testing aid): state, text, roundTripMs (the median of
// roundTrips, the latest 50), lastPong (when the latest came), path (the
// kinds of candidate the connection runs between), ice (the connection's
// ICE state) and tried.
// With ?relay in the address the page takes the TURN relay only.
//
// Once connected, the page's game plays the match (src/hosts/web): the
// window's own messages, in binary, on the same two channels, through
// Module.qvNet: role() (0 not connected, 1 the host: car 1, 2 the joiner:
// car 2), send(reliable, bytes), next() (a message that came, null, or
// 'gone'), started(delayTicks, roundTripMs), stalls(count, longestMs,
// totalMs), ended(exitCode, line) and again() (once a match is over: a
// promise of whether the player asked for another with the same player, by
// "Play again", before the connection ended). window.qvOnline then has
// delayTicks, and stalls once the match is over.
'use strict';

(function () {
  const panel = document.getElementById('panel');
  const box = document.createElement('section');
  box.id = 'online';
  box.innerHTML =
    '<button id="play-online" type="button">Play online</button>' +
    '<p id="online-link" hidden><label>Send this link to the other player: ' +
    '<input id="online-address" type="text" readonly size="40"></label> ' +
    '<button id="online-copy" type="button">Copy</button></p>' +
    '<p id="online-state" role="status"></p>' +
    '<button id="online-again" type="button" hidden>Play again with the same player</button>';
  panel.insertBefore(box, document.getElementById('status'));
  const playButton = document.getElementById('play-online');
  const linkLine = document.getElementById('online-link');
  const address = document.getElementById('online-address');
  const copyButton = document.getElementById('online-copy');
  const stateLine = document.getElementById('online-state');
  const againButton = document.getElementById('online-again');

  const silenceMs = 5000;  // a peer silent this long is gone, as in the window
  const pingMs = 100;
  const relayOnly = new URLSearchParams(window.location.search).has('relay');

  const online = { state: 'off', text: '', roundTripMs: null, roundTrips: [], lastPong: 0, path: null,
    tried: { here: [], there: [] } };
  window.qvOnline = online;

  function say(state, text) {
    online.state = state;
    online.text = text;
    box.dataset.state = state;
    stateLine.textContent = text;
  }
  const ended = () => ['left', 'lost', 'version', 'no-path', 'refused', 'server', 'disagreed'].includes(online.state);

  // The game's messages that came, until the game takes them; a game that
  // takes none (its match over) keeps no more than this many.
  const inboxLimit = 4096;
  const inbox = [];
  let role = 0;
  let channels = null;  // [handshake, advances] once connected
  let againAsked = null;  // resolves the game's again()
  let finishConnection = null;  // ends the connection with the state and words given
  // The page's own "Play again" would leave the connection: while it lasts,
  // this box has the button.
  function pageAgain(shown) {
    const button = document.getElementById('again');
    if (button) button.hidden = !shown;
  }
  function againOff() {
    againButton.hidden = true;
    pageAgain(true);
    if (againAsked) againAsked(false);
    againAsked = null;
  }
  againButton.addEventListener('click', function () {
    againButton.hidden = true;
    say('again', 'Waiting for the other player to press "Play again" too…');
    if (againAsked) againAsked(true);
    againAsked = null;
  });
  function arrived(message) {
    inbox.push(message);
    if (inbox.length > inboxLimit) inbox.shift();
    if (Module.qvWake) Module.qvWake();
  }
  const tickMs = 34090 * 1000 / 1193180;
  function connectedText() {
    const way = !online.path ? '' : online.path.includes('relay') ? ' through a relay' : ' directly';
    const trip = online.roundTripMs === null ? '' : ': round trip ' + online.roundTripMs + ' ms';
    const delay = !online.delayTicks ? '' : (trip ? ', ' : ': ') + 'input delay ' + online.delayTicks +
      (online.delayTicks === 1 ? ' tick' : ' ticks') + ' (' + Math.round(online.delayTicks * tickMs) + ' ms)';
    return 'Connected to the other player' + way + trip + delay + '.';
  }
  Module.qvNet = {
    role: () => role,
    send: function (reliable, bytes) {
      const channel = channels && channels[reliable ? 0 : 1];
      if (channel && channel.readyState === 'open') channel.send(bytes);
    },
    next: () => (inbox.length ? inbox.shift() : null),
    started: function (delayTicks, roundTripMs) {
      online.delayTicks = delayTicks;
      // The handshake's measure, until the pings have their own.
      if (online.roundTripMs === null) online.roundTripMs = roundTripMs;
      if (!ended()) say('connected', connectedText());
      pageAgain(false);
    },
    again: () => new Promise(function (resolve) {
      againAsked = resolve;
      if (ended()) return againOff();
      againButton.hidden = false;
      againButton.focus();
    }),
    stalls: function (count, longestMs, totalMs) {
      online.stalls = { count: count, longestMs: longestMs, totalMs: totalMs };
    },
    ended: function (code, line) {
      if (ended()) return;
      // With the other page gone, so is the connection. After a
      // disagreement it stays a while: the other page is to hear of it
      // from the game, not from a closed connection.
      const gone = (state, text) => (finishConnection ? finishConnection(state, text) : say(state, text));
      if (code === 5) {
        say('disagreed', 'The two pages no longer played the same match, so it stopped: save its keys to see why.');
      } else if (/connection lost/.test(line)) {
        gone('lost', 'Connection lost: nothing heard from the other player for 5 seconds.');
      } else if (/bad message/.test(line)) {
        gone('lost', 'Connection ended: the other page sent a message this game cannot read.');
      } else if (/another version/.test(line)) {
        say('version', 'The other page runs another version: reload both.');
      } else if (/left/.test(line)) {
        gone('left', 'The other player left.');
      } else if (line) {
        gone('lost', 'The match could not start: ' + line.replace(/^quindravolex: /, '') + '.');
      } else {
        say('over', 'The match has ended.');
      }
    },
  };

  // Which build this page runs: a digest of the game's module. Pages of two
  // builds would not play the same match.
  const build = fetch('quindravolex.wasm', { cache: 'force-cache' })
    .then((response) => response.arrayBuffer())
    .then(function (bytes) {
      let hash = 0x811c9dc5;
      for (const byte of new Uint8Array(bytes)) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
      return hash.toString(16) + '-' + bytes.byteLength;
    }, () => 'unknown');

  function signalAddress() {
    return (window.location.protocol === 'https:' ? 'wss://' : 'ws://') + window.location.host + '/signal';
  }

  function candidateType(text) {
    const match = / typ ([a-z]+)/.exec(text || '');
    return match ? match[1] : null;
  }
  function note(list, type) {
    if (type && !list.includes(type)) list.push(type);
  }
  function triedText() {
    const names = { host: 'local network', srflx: 'public address (STUN)', prflx: 'peer address',
      relay: 'TURN relay' };
    const side = (list) => (list.length ? list.map((t) => names[t] || t).join(', ') : 'nothing');
    return 'here ' + side(online.tried.here) + '; the other page ' + side(online.tried.there);
  }

  function start(code) {
    playButton.hidden = true;
    const socket = new WebSocket(signalAddress());
    let iceServers = [];
    let peer = null;
    let handshake = null;
    let advances = null;
    let paired = false;
    let connected = false;
    let lastHeard = 0;
    let pinger = null;
    const pending = [];  // candidates that came before the offer or answer
    const samples = online.roundTrips;

    function signal(data) {
      if (socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'signal', data: data }));
    }
    finishConnection = finish;
    function finish(state, text) {
      if (ended()) return;
      say(state, text);
      arrived('gone');
      againOff();
      clearInterval(pinger);
      // With no path, the other page is left a while to find so itself,
      // rather than hear at once that this one left.
      const closeSocket = () => { if (socket.readyState === WebSocket.OPEN) socket.close(); };
      if (state === 'no-path') setTimeout(closeSocket, 10000);
      else closeSocket();
      if (peer) peer.close();
    }

    socket.onopen = function () {
      say(code ? 'connecting' : 'making', code ? 'Connecting to the other player…' : 'Making a room…');
      socket.send(JSON.stringify(code ? { type: 'join', room: code } : { type: 'create' }));
    };
    socket.onmessage = function (event) {
      const message = JSON.parse(event.data);
      if (message.type === 'room') {
        iceServers = message.ice;
        address.value = window.location.origin + window.location.pathname + '#join=' + message.room;
        linkLine.hidden = false;
        say('waiting', 'Waiting for the other player: send them the link.');
      } else if (message.type === 'joined') {
        connect(message.ice, false);
      } else if (message.type === 'peer') {
        linkLine.hidden = true;
        say('connecting', 'The other player is here: connecting…');
        connect(message.ice || iceServers, true);  // this page's own TURN credential comes with the other player
      } else if (message.type === 'signal') {
        take(message.data);
      } else if (message.type === 'paired') {
        paired = true;
      } else if (message.type === 'left') {
        finish('left', 'The other player left.');
      } else if (message.type === 'refused') {
        finish('refused', 'The match server refused: ' + message.reason + '.');
      }
    };
    socket.onclose = function (event) {
      if (paired || connected || ended()) return;
      finish('server', event.code === 1009 ? 'The match server refused: that message is too large.'
        : 'The match server cannot be reached' + (online.state === 'waiting' ? ' any more.' : '.'));
    };

    function connect(servers, offering) {
      const config = { iceServers: servers };
      if (relayOnly) config.iceTransportPolicy = 'relay';
      peer = new RTCPeerConnection(config);
      handshake = peer.createDataChannel('handshake', { negotiated: true, id: 0 });
      advances = peer.createDataChannel('advances', { negotiated: true, id: 1, ordered: false, maxRetransmits: 0 });
      handshake.binaryType = 'arraybuffer';
      advances.binaryType = 'arraybuffer';
      peer.onicecandidate = function (event) {
        if (!event.candidate) return;
        note(online.tried.here, candidateType(event.candidate.candidate));
        signal({ candidate: event.candidate.toJSON() });
      };
      function noPath() {
        const relay = servers.some((s) => [].concat(s.urls).some((u) => /^turns?:/.test(u)));
        finish('no-path', 'No path found to the other player (tried ' + triedText() + ')' +
          (relay ? '.' : '; this server offers no TURN relay.'));
      }
      peer.oniceconnectionstatechange = function () {
        online.ice = peer.iceConnectionState;
        if (peer.iceConnectionState === 'failed' && !connected) noPath();
      };
      // Without a single candidate of its own a page can reach nobody; ICE
      // itself would only wait.
      peer.onicegatheringstatechange = function () {
        if (peer.iceGatheringState === 'complete' && online.tried.here.length === 0) noPath();
      };
      handshake.onopen = function () {
        build.then((id) => handshake.send(JSON.stringify({ hello: id })));
      };
      handshake.onmessage = function (event) {
        lastHeard = performance.now();
        if (typeof event.data !== 'string') {
          arrived(new Uint8Array(event.data));
          return;
        }
        const message = JSON.parse(event.data);
        if ('hello' in message) {
          build.then(function (id) {
            if (message.hello !== id) {
              finish('version', 'The other page runs another version: reload both.');
              return;
            }
            connected = true;
            socket.send(JSON.stringify({ type: 'connected' }));
            say('connected', 'Connected to the other player.');
            pinger = setInterval(tick, pingMs);
            channels = [handshake, advances];
            role = offering ? 1 : 2;
            if (Module.qvWake) Module.qvWake();
            findPath();
          });
        } else if (message.bye) {
          finish('left', 'The other player left.');
        }
      };
      handshake.onclose = () => { if (connected) finish('left', 'The other player left.'); };
      advances.onmessage = function (event) {
        lastHeard = performance.now();
        if (typeof event.data !== 'string') {
          arrived(new Uint8Array(event.data));
          return;
        }
        const message = JSON.parse(event.data);
        if ('ping' in message) {
          if (advances.readyState === 'open') advances.send(JSON.stringify({ pong: message.ping }));
        } else if ('pong' in message) {
          online.lastPong = performance.now();
          samples.push(online.lastPong - message.pong);
          if (samples.length > 50) samples.shift();
          const sorted = samples.slice().sort((a, b) => a - b);
          online.roundTripMs = Math.round(sorted[Math.floor(sorted.length / 2)]);
          if (online.state === 'connected') say('connected', connectedText());
        }
      };
      window.addEventListener('pagehide', function () {
        if (handshake.readyState === 'open') handshake.send(JSON.stringify({ bye: true }));
      });
      if (offering) {
        peer.createOffer()
          .then((offer) => peer.setLocalDescription(offer))
          .then(() => signal({ description: { type: 'offer', sdp: peer.localDescription.sdp } }));
      }
    }

    function take(data) {
      if (data.description) {
        peer.setRemoteDescription(data.description).then(function () {
          for (const candidate of pending.splice(0)) peer.addIceCandidate(candidate);
          if (data.description.type !== 'offer') return null;
          return peer.createAnswer()
            .then((answer) => peer.setLocalDescription(answer))
            .then(() => signal({ description: { type: 'answer', sdp: peer.localDescription.sdp } }));
        });
      } else if (data.candidate) {
        note(online.tried.there, candidateType(data.candidate.candidate));
        if (peer.remoteDescription) peer.addIceCandidate(data.candidate);
        else pending.push(data.candidate);
      }
    }

    // The kinds of candidate the connection runs between: here, there.
    function findPath() {
      peer.getStats().then(function (report) {
        let pair = null;
        report.forEach(function (entry) {
          if (entry.type === 'transport' && entry.selectedCandidatePairId) pair = report.get(entry.selectedCandidatePairId);
        });
        if (!pair) return;
        const kind = (id) => (report.get(id) || {}).candidateType;
        online.path = [kind(pair.localCandidateId), kind(pair.remoteCandidateId)];
      });
    }

    function tick() {
      if (performance.now() - lastHeard > silenceMs) {
        finish('lost', 'Connection lost: nothing heard from the other player for 5 seconds.');
        return;
      }
      if (advances.readyState === 'open') advances.send(JSON.stringify({ ping: performance.now() }));
    }
  }

  playButton.addEventListener('click', () => start(null));
  copyButton.addEventListener('click', function () {
    const done = () => { copyButton.textContent = 'Copied'; };
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(address.value).then(done);
    else {
      address.select();
      if (document.execCommand('copy')) done();
    }
  });
  const joining = /^#join=([A-Za-z0-9_-]{11})$/.exec(window.location.hash);
  if (joining) start(joining[1]);
})();
