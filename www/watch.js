// SPDX-License-Identifier: GPL-2.0-or-later
// Watching an online match while it is played. The two players' pages show
// a second link, index.html#watch-live=CODE: its watch code lets its holder
// watch, and nothing else (it is not the room's code). The host's page (the
// room's creator) keeps its socket to the server and streams the match's
// key script there a few times a second, each piece with a horizon line
// ("every event before this time is given"); the server keeps the script
// for late watchers and says how many watch, which the host passes on to the
// other player.
//
// The page opened from the link reads /watch/CODE as it comes and hands it
// to the game's module (src/hosts/web/web_watch.cpp), which plays it as the
// players saw it: from the start, caught up at full speed, then live about
// a second behind, holding still while the stream is late. The page says
// how the stream stands and how many watch, and once the match ended offers
// it as a script to save. A watcher sends nothing but its request.
//
// online.js hands over what the server says once the two pages are paired:
// paired(code, socket) (the socket only on the host's page), watchCode(code)
// for the next match played again, watching(count), unwatched(reason) when
// the server takes the stream no more (the match goes on), heard(word) for the
// words the host's page sends the other page; it sets tell, the way to send
// them. window.qvWatching (a testing aid) has state (and the states it went
// through, at what page times), watchers and script.
// @ts-check
'use strict';

(function () {
  const streamEvery = 250;  // ms between the host's pieces of the stream
  const pieceLimit = 6000;  // characters of script in one piece, well within the server's message size
  const handLimit = 8192;  // characters handed to the module at once

  // --- The players' pages: the second link, and the host's stream ------------

  const box = document.getElementById('online');
  const line = document.createElement('p');
  line.id = 'watch-link';
  line.hidden = true;
  line.innerHTML = '<label>Watch this match: <input id="watch-address" type="text" readonly size="40"></label> ' +
    '<button id="watch-copy" type="button">Copy</button> <span id="watch-count"></span>';
  if (box) box.appendChild(line);
  const address = /** @type {HTMLInputElement} */ (line.querySelector('#watch-address'));
  const copyButton = line.querySelector('#watch-copy');
  const countText = line.querySelector('#watch-count');
  window.qvPage.copyOnClick(copyButton, address);
  const watchingWords = (count) => (count === 1 ? '1 watching' : count + ' watching');

  function showLink(code) {
    address.value = window.location.origin + window.location.pathname + '#watch-live=' + code;
    line.hidden = false;
    copyButton.textContent = 'Copy';
  }
  function showCount(count) {
    countText.textContent = count > 0 ? '(' + watchingWords(count) + ')' : '';
  }

  // The host's stream: the recording's lines since the last piece, and the
  // newest horizon, never before the last event sent. A new match (played
  // again) starts its recording afresh.
  let socket = null;
  let sent = 0;
  let horizon = '';
  let sentHorizon = '';
  let lastSent = 0n;
  let endLine = '';
  let done = false;
  // A script time (milliseconds, up to six decimals) in nanoseconds.
  function nanoseconds(text) {
    const [whole, fraction = ''] = text.split(' ')[0].split('.');
    return BigInt(whole) * 1000000n + BigInt(fraction.padEnd(6, '0'));
  }
  const restart = Module.qvRestart;
  Module.qvRestart = function () {
    restart();
    sent = 0;
    lastSent = 0n;
    horizon = sentHorizon = endLine = '';
    done = false;
  };
  Module.qvHorizon = function (text) { horizon = text; };
  // A match played to its end: the time it ended, for its watchers.
  Module.qvMatchOver = function (text) {
    endLine = text;
    streamPiece();
  };
  function streamPiece() {
    if (done || !socket || socket.readyState !== WebSocket.OPEN) return;
    const recording = window.qvRecording();
    let piece = recording.slice(sent, sent + pieceLimit);
    piece = piece.slice(0, piece.lastIndexOf('\n') + 1);
    sent += piece.length;
    const lines = piece.split('\n');
    const last = lines.length > 1 ? lines[lines.length - 2] : '';
    if (/^[0-9]/.test(last)) lastSent = nanoseconds(last);
    let text = piece;
    if (/ end$/.test(last)) {
      done = true;  // a match cut short: its recording ends with its end line
    } else if (endLine && sent === recording.length) {
      text += endLine;
      done = true;
    } else if (horizon && horizon !== sentHorizon && nanoseconds(horizon) >= lastSent) {
      text += horizon;
      sentHorizon = horizon;
    }
    if (text) socket.send(JSON.stringify({ type: 'stream', script: text }));
  }

  let watchCodeNow = null;
  const tell = (word) => { if (window.qvWatch.tell) window.qvWatch.tell(word); };
  window.qvWatch = {
    tell: null,
    paired: function (code, hostSocket) {
      watchCodeNow = code;
      showLink(code);
      if (!hostSocket) return;
      socket = hostSocket;
      setInterval(streamPiece, streamEvery);
    },
    watchCode: function (code) {
      watchCodeNow = code;
      showLink(code);
      showCount(0);
      tell({ watch: code });
    },
    watching: function (count) {
      showCount(count);
      tell({ watching: count, watch: watchCodeNow });
    },
    // The server stopped taking the stream; the match goes on.
    unwatched: function (reason) {
      socket = null;
      countText.textContent = '(the server no longer streams this match to its watchers: ' + reason + ')';
    },
    heard: function (word) {
      if (typeof word.watch === 'string' && /^[A-Za-z0-9_-]{22}$/.test(word.watch) && word.watch !== watchCodeNow) {
        watchCodeNow = word.watch;
        showLink(word.watch);
        showCount(0);
      }
      if (typeof word.watching === 'number') showCount(word.watching);
    },
  };

  // --- The watching page --------------------------------------------------------

  const watched = /^#watch-live=([A-Za-z0-9_-]{22})$/.exec(window.location.hash);
  if (!watched) return;
  if (window.qvPage.published) {
    window.qvPage.onlineServerMissing('Watching a match while it is played needs the game\'s server, and this site ' +
      'does not run it.');
    return;
  }
  if (box) box.hidden = true;
  const status = document.getElementById('status');
  document.body.dataset.watching = 'live';
  Module.qvWatchLive = true;
  const watching = { state: 'waiting', states: ['waiting'], at: [performance.now()], watchers: 0, script: '',
    ended: false };
  window.qvWatching = watching;

  const panel = document.getElementById('panel');
  const info = document.createElement('section');
  info.id = 'watch-live';
  info.innerHTML = '<p id="watch-state" role="status">Watching a live match: waiting for the stream…</p>' +
    '<p id="watch-watchers"></p><p><a id="watch-save" download="match.qvs" hidden>Save this match</a></p>';
  panel.insertBefore(info, status);
  status.hidden = true;
  const stateLine = document.getElementById('watch-state');
  const watchersLine = document.getElementById('watch-watchers');
  const save = /** @type {HTMLAnchorElement} */ (document.getElementById('watch-save'));

  const stateWords = {
    'waiting': 'Watching a live match: waiting for the stream…',
    'catching-up': 'Watching a live match: catching up with the players…',
    'live': 'Watching a live match, about a second behind the players.',
    'late': 'Watching a live match: the stream is late, so the picture holds still until it comes.',
    'ended': 'The stream ended: the match was cut short here.',
    'over': 'The match has ended.',
  };
  let refusal = null;
  function say(state) {
    if (state !== watching.state) {
      watching.states.push(state);
      watching.at.push(performance.now());
    }
    watching.state = state;
    info.dataset.state = state;
    stateLine.textContent = refusal || stateWords[state];
  }
  Module.qvStreamState = say;
  const ended = Module.qvEnded;
  Module.qvEnded = function () {
    ended();
    if (watching.state !== 'ended') say(refusal ? 'ended' : 'over');
    offerSave();
  };

  // The match's own lines, for saving: its horizons and the server's
  // comments left out, as the recording of the players' pages has them.
  function offerSave() {
    const script = watching.script.split('\n').filter((l) => l && !l.startsWith('#') && !/ horizon$/.test(l));
    if (script.length === 0) return;
    save.href = URL.createObjectURL(new Blob([script.join('\n') + '\n'], { type: 'text/plain' }));
    save.hidden = false;
  }

  // The module takes the stream once its runtime runs: what comes before
  // waits for it.
  const waiting = [];
  let closed = false;
  function hand() {
    if (!Module.ccall || !Module.calledRun) return;
    for (const text of waiting.splice(0)) {
      for (let at = 0; at < text.length; at += handLimit)
        Module.ccall('qv_watch_stream', null, ['string'], [text.slice(at, at + handLimit)]);
    }
    if (closed) Module.ccall('qv_watch_stream_end', null, [], []);
    if (Module.qvWake) Module.qvWake();
  }
  const handing = setInterval(function () {
    hand();
    if (Module.calledRun) clearInterval(handing);
  }, 50);

  // "# N watching" lines are the server's count of watchers.
  let partial = '';
  function took(text) {
    watching.script += text;
    partial += text;
    const lines = partial.split('\n');
    partial = lines.pop();
    for (const l of lines) {
      const count = /^# ([0-9]+) watching$/.exec(l);
      if (count) {
        watching.watchers = Number(count[1]);
        watchersLine.textContent = watchingWords(watching.watchers) + ', with the players.';
      }
    }
    waiting.push(text);
    hand();
  }
  function finish() {
    closed = true;
    watching.ended = true;
    hand();
  }

  fetch('watch/' + watched[1], { cache: 'no-store' }).then(function (response) {
    if (!response.ok) {
      return response.text().then(function (text) {
        refusal = 'This match cannot be watched: ' + text.trim() + '.';
        say('ended');
        finish();
      });
    }
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    function next() {
      return reader.read().then(function (part) {
        if (part.done) {
          took(decoder.decode());
          finish();
          return null;
        }
        took(decoder.decode(part.value, { stream: true }));
        return next();
      });
    }
    return next();
  }).catch(function () {
    if (!watching.script) refusal = 'The match server cannot be reached.';
    finish();
  });
})();
