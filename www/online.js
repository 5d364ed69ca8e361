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
// ICE state), tried, sent and held (the messages sent on "advances" and
// those held back because its queue was long), and build (this page's
// build, as the other page must have it).
// With ?relay in the address the page takes the TURN relay only; with
// #online it makes a room at once (the "New online match" button).
//
// Once connected, the page's game plays the match (src/hosts/web): the
// window's own messages, in binary, on the same two channels, through
// Module.qvNet: role() (0 not connected, 1 the host: car 1, 2 the joiner:
// car 2), send(reliable, bytes), next() (a message that came, null, or
// 'gone'), lockstep (the page asks for the lockstep clock: ?lockstep in the
// address of the page that made the room, which chooses for both; else the
// match rolls back, each player's own keys acting at once), started(rollback, delayTicks, delayMs, roundTripMs, silenceMs),
// roundTrip(ms) (one the match's own pings measured), stalls(count,
// longestMs, totalMs), corrections(count, ticks, mostTicks, byTicks) (how
// often the match was put back and played again with the other page's late
// keys, the ticks that took in all and at most, and how many corrections
// played each number of ticks again), ended(reason) (a name of the game's MatchEnd:
// 'played', 'other-left', 'connection-lost', ...) and again() (once a match
// is over: a promise of whether the player asked for another with the same
// player, by "Play again", before the connection ended). window.qvOnline
// then has clock ('rollback' or 'lockstep') and delayTicks (this side's
// keys' input delay: on rollback none, or a tick where that saves
// corrections), and stalls and corrections once the match is over.
// @ts-check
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
    '<button id="online-new" type="button" hidden>New online match</button>';
  panel.insertBefore(box, document.getElementById('status'));
  const playButton = document.getElementById('play-online');
  const linkLine = document.getElementById('online-link');
  const address = /** @type {HTMLInputElement} */ (document.getElementById('online-address'));
  const copyButton = document.getElementById('online-copy');
  const stateLine = document.getElementById('online-state');
  const newButton = document.getElementById('online-new');
  // The end of a match shows over the picture (page.js): there, another
  // match with the same player while the connection lasts, else a new one.
  const endedBox = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const pageAgainButton = document.getElementById('again');
  function endedButton(id, text) {
    const button = document.createElement('button');
    button.id = id;
    button.type = 'button';
    button.hidden = true;
    button.textContent = text;
    return button;
  }
  const againButton = endedButton('online-again', 'Play again with the same player');
  const endedNewButton = endedButton('ended-online-new', newButton.textContent);
  endedBox.insertBefore(againButton, pageAgainButton);
  endedBox.insertBefore(endedNewButton, pageAgainButton);

  // A messages queue on "advances" longer than this holds back the next
  // message: every Advance repeats what the last did not confirm, so a
  // queued one is stale by the time it goes, and a queue that grows is
  // SCTP's congestion control saying the link holds no more.
  const queueLimit = 1200;
  const pingMs = 100;  // between matches, when the match's own pings are not there
  const relayOnly = new URLSearchParams(window.location.search).has('relay');
  const lockstep = new URLSearchParams(window.location.search).has('lockstep');

  const online = { state: 'off', text: '', roundTripMs: null, roundTrips: [], lastPong: 0, path: null,
    tried: { here: [], there: [] }, sent: 0, held: 0, clock: null, delayTicks: 0, delayMs: 0, silenceMs: 0, build: '' };
  window.qvOnline = online;

  const ended = () => ['left', 'lost', 'version', 'no-path', 'refused', 'server', 'disagreed', 'used']
    .includes(online.state);
  function say(state, text) {
    online.state = state;
    online.text = text;
    box.dataset.state = state;
    stateLine.textContent = text;
    // Once over, a connection has nothing left to offer but a new match.
    newButton.hidden = endedNewButton.hidden = !ended();
    if (ended()) linkLine.hidden = true;
    if (!endedBox.hidden) endedText.textContent = text;
  }
  window.qvPage.endWords = () => (online.state === 'off' ? null : online.text);

  // The rooms this browser played in: their links cannot bring anybody back.
  const playedKey = 'quindravolex-online-played';
  function played() {
    try {
      const list = JSON.parse(localStorage.getItem(playedKey) || '[]');
      return Array.isArray(list) ? list : [];
    } catch {
      return [];
    }
  }
  function remember(room) {
    if (!room || played().includes(room)) return;
    try {
      localStorage.setItem(playedKey, JSON.stringify(played().concat([room]).slice(-50)));
    } catch {
      // A browser that keeps nothing only loses the plainer words.
    }
  }

  // The game's messages that came, until the game takes them; a game that
  // takes none (its match over) keeps no more than this many.
  const inboxLimit = 4096;
  const inbox = [];
  let role = 0;
  let channels = null;  // [handshake, advances] once connected
  let againAsked = null;  // resolves the game's again()
  let finishConnection = null;  // ends the connection with the state and words given
  let told = null;  // sends the other page a word of this one's, on the reliable channel
  let otherAgain = false;  // the other player pressed "Play again" after the match
  const otherAgainWords = 'The other player pressed "Play again": press it too to play another match with them.';
  // The page's own "Play again" would leave the connection: while it lasts,
  // the box over the picture has this one instead. Once it is gone, the
  // page's own plays at one keyboard, and says so.
  function pageAgain(shown) {
    pageAgainButton.hidden = !shown;
    if (shown && online.state !== 'off') pageAgainButton.textContent = 'Play here, at one keyboard';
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
    if (told) told({ again: true });
    if (againAsked) againAsked(true);
    againAsked = null;
  });
  function newMatch() {
    window.location.hash = 'online';
    window.location.reload();
  }
  newButton.addEventListener('click', newMatch);
  endedNewButton.addEventListener('click', newMatch);
  function arrived(message) {
    inbox.push(message);
    if (inbox.length > inboxLimit) inbox.shift();
    if (Module.qvWake) Module.qvWake();
  }
  function connectedText() {
    const way = !online.path ? '' : online.path.includes('relay') ? ' through a relay' : ' directly';
    const trip = online.roundTripMs === null ? '' : ': round trip ' + online.roundTripMs + ' ms';
    const delay = online.clock === 'rollback' && !online.delayTicks ? (trip ? ', ' : ': ') + 'your keys act at once'
      : !online.delayTicks ? '' : (trip ? ', ' : ': ') + 'input delay ' + online.delayTicks +
      (online.delayTicks === 1 ? ' tick' : ' ticks') + ' (' + Math.round(online.delayMs) + ' ms)';
    return 'Connected to the other player' + way + trip + delay + '.';
  }
  const samples = online.roundTrips;
  function roundTrip(ms) {
    online.lastPong = performance.now();
    samples.push(ms);
    if (samples.length > 50) samples.shift();
    const sorted = samples.slice().sort((a, b) => a - b);
    online.roundTripMs = Math.round(sorted[Math.floor(sorted.length / 2)]);
    if (online.state === 'connected') say('connected', connectedText());
  }
  // How the game's ends are said; each state but 'over' ends the connection.
  const silenceWords = () => 'Connection lost: nothing heard from the other player for ' +
    Math.round(online.silenceMs / 1000) + ' seconds.';
  const leftWords = 'The other player closed or reloaded their page, so this match has ended: their link ' +
    'cannot bring them back. Make a new online match to play on.';
  const endWords = {
    'played': ['over', 'The match has ended.'],
    'other-left': ['left', leftWords],
    'connection-lost': ['lost', silenceWords],
    'bad-message': ['lost', 'Connection ended: the other page sent a message this game cannot read.'],
    'other-version': ['version', 'The other page runs another version: reload both.'],
    'disagreed': ['disagreed', 'The two pages no longer played the same match, so it stopped: save its keys to see why.'],
    'no-start': ['lost', 'The match could not start: the other page did not answer in time.'],
  };
  Module.qvNet = {
    role: () => role,
    send: function (reliable, bytes) {
      const channel = channels && channels[reliable ? 0 : 1];
      if (!channel || channel.readyState !== 'open') return;
      if (!reliable && channel.bufferedAmount > queueLimit) {
        online.held += 1;
        return;
      }
      if (!reliable) online.sent += 1;
      channel.send(bytes);
    },
    next: () => (inbox.length ? inbox.shift() : null),
    lockstep: lockstep,
    started: function (rollback, delayTicks, delayMs, roundTripMs, silenceMs) {
      online.clock = rollback ? 'rollback' : 'lockstep';
      online.delayTicks = delayTicks;
      online.delayMs = delayMs;
      online.silenceMs = silenceMs;
      // The handshake's measure, until the pings have their own.
      if (online.roundTripMs === null) online.roundTripMs = roundTripMs;
      otherAgain = false;
      // Only now does the match take keys.
      if (!ended()) say('connected', connectedText());
      pageAgain(false);
    },
    roundTrip: roundTrip,
    again: () => new Promise(function (resolve) {
      againAsked = resolve;
      if (ended()) return againOff();
      againButton.hidden = false;
      againButton.focus();
    }),
    stalls: function (count, longestMs, totalMs) {
      online.stalls = { count: count, longestMs: longestMs, totalMs: totalMs };
    },
    corrections: function (count, ticks, mostTicks, byTicks) {
      online.corrections = { count: count, ticks: ticks, mostTicks: mostTicks, byTicks: byTicks };
    },
    ended: function (reason) {
      if (ended()) return;
      const [state, words] = endWords[reason] || endWords['no-start'];
      // The other player may have asked for another while this page's
      // match was still ending.
      const text = state === 'over' && otherAgain ? otherAgainWords : typeof words === 'function' ? words() : words;
      // With the other page gone, so is the connection. After a
      // disagreement it stays a while: the other page is to hear of it
      // from the game, not from a closed connection.
      if (state === 'over' || state === 'disagreed' || state === 'version' || !finishConnection) say(state, text);
      else finishConnection(state, text);
    },
  };
  // Which build this page runs: a digest of the game's module. Pages of two
  // builds would not play the same match.
  const build = fetch(Module.locateFile('quindravolex.wasm', ''), { cache: 'force-cache' })
    .then((response) => response.arrayBuffer())
    .then(function (bytes) {
      let hash = 0x811c9dc5;
      for (const byte of new Uint8Array(bytes)) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
      return hash.toString(16) + '-' + bytes.byteLength;
    }, () => 'unknown');
  build.then((id) => { online.build = id; });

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
    let room = code;
    const pending = [];  // candidates that came before the offer or answer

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
        room = message.room;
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
        // The match's watch link; the host's page streams the match on this socket (watch.js).
        window.qvWatch.paired(message.watch, code ? null : socket);
      } else if (message.type === 'watch') {
        window.qvWatch.watchCode(message.watch);
      } else if (message.type === 'watching') {
        window.qvWatch.watching(message.count);
      } else if (message.type === 'unwatched') {
        window.qvWatch.unwatched(message.reason);
      } else if (message.type === 'left') {
        finish('left', leftWords);
      } else if (message.type === 'refused') {
        finish('refused', 'The match server refused: ' + message.reason + '.');
      }
    };
    socket.onclose = function (event) {
      if (paired || connected || ended()) return;
      finish('server', event.code === 1009 ? 'The match server refused: that message is too large.'
        : online.state === 'waiting' ? 'The match server cannot be reached any more, so the link sent is of no use ' +
          'now: make a new online match once it is back.'
          : 'The match server cannot be reached.');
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
            remember(room);
            // The match takes keys once it starts (started()), a moment later.
            say('starting', 'Connected to the other player: starting the match…');
            told = (word) => { if (handshake.readyState === 'open') handshake.send(JSON.stringify(word)); };
            window.qvWatch.tell = told;
            lastHeard = performance.now();
            pinger = setInterval(tick, pingMs);
            channels = [handshake, advances];
            role = offering ? 1 : 2;
            if (Module.qvWake) Module.qvWake();
            findPath();
          });
        } else if (message.bye) {
          finish('left', leftWords);
        } else if ('watching' in message) {
          window.qvWatch.heard(message);
        } else if (message.again) {
          otherAgain = true;
          if (online.state === 'over') say('over', otherAgainWords);
        }
      };
      // A page that leaves says so first (its bye): a connection that ends
      // without one was lost, on both sides alike.
      handshake.onclose = () => {
        if (connected) finish('lost', 'Connection lost: the connection to the other player broke off.');
      };
      advances.onmessage = function (event) {
        lastHeard = performance.now();
        if (typeof event.data !== 'string') {
          arrived(new Uint8Array(event.data));
          return;
        }
        const message = JSON.parse(event.data);
        if ('ping' in message) {
          if (advances.readyState === 'open' && advances.bufferedAmount <= queueLimit)
            advances.send(JSON.stringify({ pong: message.ping }));
        } else if ('pong' in message) {
          roundTrip(performance.now() - message.pong);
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
        /** @type {RTCIceCandidatePairStats} */
        let pair = null;
        report.forEach(function (entry) {
          if (entry.type === 'transport' && entry.selectedCandidatePairId) pair = report.get(entry.selectedCandidatePairId);
        });
        if (!pair) return;
        const kind = (id) => (report.get(id) || {}).candidateType;
        online.path = [kind(pair.localCandidateId), kind(pair.remoteCandidateId)];
      });
    }

    // Between matches the page pings the other itself, and hears whether it
    // is still there; during one the match does both.
    function tick() {
      if (online.state === 'connected') return;
      if (online.silenceMs && performance.now() - lastHeard > online.silenceMs) {
        finish('lost', silenceWords());
        return;
      }
      if (advances.readyState === 'open' && advances.bufferedAmount <= queueLimit)
        advances.send(JSON.stringify({ ping: performance.now() }));
    }
  }

  playButton.addEventListener('click', () => start(null));
  window.qvPage.copyOnClick(copyButton, address);
  // A page of this browser was in that match: it has ended (a page that
  // reloads leaves its match), and the server would only say it is full.
  const joining = /^#join=([A-Za-z0-9_-]{11})$/.exec(window.location.hash);
  if (joining && played().includes(joining[1])) {
    playButton.hidden = true;
    say('used', 'This match has ended: its link was good for one match. Make a new online match to play on.');
  } else if (joining) {
    start(joining[1]);
  } else if (window.location.hash === '#online') {
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
    start(null);
  } else if (window.qvPage.published) {
    // A published folder is for a static host, which runs no match server:
    // the page offers no online play, and says why.
    playButton.hidden = true;
    window.qvPage.onlineServerMissing();
  }
})();
