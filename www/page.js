// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the game: the screen's size, full screen, the keyboard's
// focus, the touch controls, the end of the program, the match as a key
// script to save, and a script to watch instead of playing. The web host
// calls the qv* functions.
//
// index.html#watch=NAME watches the scenario script scenarios/NAME.qvs;
// a file picked under "Watch a recorded match" is watched after a reload.
// With ?trace the page keeps the replay tool's frame trace in
// window.qvTraceLines (a testing aid; online, of the confirmed frames), and
// online the frames actually shown, guessed ones included, in
// window.qvShownLines, and the player's own keys as key script lines at the
// machine time each was pressed (before its input delay) in
// window.qvPressLines; window.qvRecording() gives the match.
//
// In a folder written by ./web --bundle, index.html's #bundle names the
// module's wasm file and the service worker that keeps the page offline.
//
// Online play: window.qvPage.onlineServerMissing(text) is how the online
// mode tells the player that the game's server (its signalling endpoint)
// is not there, as on a plain static host; the page then says so, plainly,
// and the games on this screen go on as ever. window.qvPage.endWords, set
// by the online mode, gives the words for the end of an online match;
// window.qvPage.published says the page is a published folder.
// @ts-check
'use strict';

(function () {
  const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('screen'));
  const stage = document.getElementById('stage');
  const panel = document.getElementById('panel');
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const fullscreenButton = document.getElementById('fullscreen');
  const padsText = document.getElementById('pads');
  // Desynchronized (a low-latency canvas) where that is seen: its frames go
  // to the display apart from the rest of the page, which measured cheaper
  // for the browser at every changed frame (bench/hosts/web). Chromium whose
  // GL is SwiftShader, the software one, never shows such a canvas (black
  // from the title on), so there it is a plain one.
  function glIsSwiftShader() {
    const probe = document.createElement('canvas').getContext('webgl');
    if (!probe) return false;
    const info = probe.getExtension('WEBGL_debug_renderer_info');
    const renderer = String(probe.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
    const lose = probe.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /swiftshader/i.test(renderer);
  }
  const context = canvas.getContext('2d', { alpha: false, desynchronized: !glIsSwiftShader() });
  const frame = context.createImageData(320, 200);
  const shown = new Uint32Array(frame.data.buffer);
  // A lost canvas comes back blank: the next frame is then put whole.
  let blank = true;
  canvas.addEventListener('contextrestored', function () { blank = true; });

  // Puts the changed box of a frame, the union of what changed since the one
  // before, and keeps the frame for the next comparison. The browser then
  // uploads and composites only that box (the scores and the two cars, at
  // most, while playing).
  function present(pixels) {
    const next = new Uint32Array(pixels.buffer, pixels.byteOffset, shown.length);
    let top = 0;
    let bottom = 199;
    if (!blank) {
      const rowDiffers = function (y) {
        for (let i = y * 320, end = i + 320; i < end; i += 1) if (next[i] !== shown[i]) return true;
        return false;
      };
      while (top <= 199 && !rowDiffers(top)) top += 1;
      if (top > 199) return;  // nothing changed
      while (!rowDiffers(bottom)) bottom -= 1;
    }
    let left = 0;
    let right = 319;
    if (!blank) {
      const columnDiffers = function (x) {
        for (let i = top * 320 + x; i <= bottom * 320 + x; i += 320) if (next[i] !== shown[i]) return true;
        return false;
      };
      while (!columnDiffers(left)) left += 1;
      while (!columnDiffers(right)) right -= 1;
    }
    shown.set(next.subarray(top * 320, (bottom + 1) * 320), top * 320);
    context.putImageData(frame, 0, 0, left, top, right - left + 1, bottom - top + 1);
    blank = false;
  }

  const main = document.querySelector('main');
  const touchKeys = document.getElementById('touch-keys');
  const padLeft = document.getElementById('touch-2');
  // Where a picked file waits for the reload that watches it.
  const watchKey = 'quindravolex-watch';

  // The largest whole multiple of 320 x 240 device pixels within a box.
  function factorFor(width, height, ratio) {
    return Math.max(1, Math.floor(Math.min(width * ratio / 320, height * ratio / 240)));
  }

  // 4:3 as a VGA monitor shows mode 13h, at the largest whole multiple of
  // 320 x 240 device pixels that fits: every column is then as wide as every
  // other. Rows are 1.2 times that multiple, so with nearest-pixel scaling
  // some are one device pixel taller than others; smoothing would blur them.
  // The picture comes first: it takes the largest multiple the tab holds,
  // and the keys' panel goes beside it only where it fits there at that size
  // (a wide, low tab such as 1366 x 768), else below it, scrolled to. The
  // touch controls go beside the picture on a landscape screen where that
  // costs it nothing, else over its lower corners; upright, below it.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const width = document.documentElement.clientWidth - 16;
    const height = window.innerHeight - 16;
    const touch = document.body.classList.contains('touch');
    document.body.classList.remove('portrait', 'over');
    main.classList.remove('beside');
    let factor;
    if (full) {
      factor = factorFor(window.innerWidth, window.innerHeight, ratio);
    } else if (touch && window.innerWidth < window.innerHeight) {
      document.body.classList.add('portrait');
      factor = factorFor(width, height - touchKeys.offsetHeight - 8, ratio);
    } else if (touch) {
      const room = height - touchKeys.offsetHeight - 8;
      const pads = 2 * (padLeft.offsetWidth + 12);
      factor = factorFor(width, room, ratio);
      if (factorFor(width - pads, room, ratio) < factor) document.body.classList.add('over');
    } else {
      factor = factorFor(width, height, ratio);
      main.classList.add('beside');
      if (factorFor(width - panel.offsetWidth - 16, height, ratio) < factor) main.classList.remove('beside');
    }
    canvas.style.width = (320 * factor) / ratio + 'px';
    canvas.style.height = (240 * factor) / ratio + 'px';
  }

  function focusGame() {
    canvas.focus({ preventScroll: true });
  }

  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
    focusGame();
  });
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fit();
    focusGame();
  });
  window.addEventListener('resize', fit);
  stage.addEventListener('mousedown', function (event) {
    event.preventDefault();
    focusGame();
  });
  const againButton = document.getElementById('again');
  againButton.addEventListener('click', function () {
    // Another game is played, not watched again.
    sessionStorage.removeItem(watchKey);
    window.history.replaceState(null, '', window.location.pathname + window.location.search);
    window.location.reload();
  });

  // A script to watch that cannot be played: the page says so in its own
  // words (a file picked by mistake may hold anything, which is not echoed)
  // and offers to play instead. The stored file is dropped, so a reload
  // plays too.
  function refuse(text) {
    sessionStorage.removeItem(watchKey);
    document.body.dataset.stage = 'refused';
    endedText.textContent = text;
    againButton.textContent = 'Play instead';
    ended.hidden = false;
    status.textContent = '';
    againButton.focus();
  }

  // Touch controls, shown on a touch screen (a coarse pointer, or the first
  // touch seen). Each finger presses the control under it, and slides from
  // one to another; a control's key is held while any finger is on it, and
  // goes to the host as one more key source, merged with the keyboard's and
  // the pads' (a key is held until every source lets go), stamped with the
  // pointer event's time as the keyboard's keys are with theirs.
  const fingers = new Map(); // pointer id -> the key code under it
  const fingersOn = new Map(); // key code -> how many fingers are on it
  function touchKey(code, down, when) {
    const count = (fingersOn.get(code) || 0) + (down ? 1 : -1);
    fingersOn.set(code, count);
    if (count !== (down ? 1 : 0)) return;
    for (const button of document.querySelectorAll('button.touch[data-code="' + code + '"]'))
      button.classList.toggle('held', down);
    if (Module.ccall) Module.ccall('qv_touch', 'number', ['string', 'number', 'number'], [code, down ? 1 : 0, when]);
  }
  function finger(id, code, when) {
    const before = fingers.get(id);
    if (before === code) return;
    if (before) touchKey(before, false, when);
    if (code) {
      fingers.set(id, code);
      touchKey(code, true, when);
    } else {
      fingers.delete(id);
    }
  }
  function codeAt(x, y) {
    const under = document.elementFromPoint(x, y);
    const button = under && under.closest('button.touch');
    return button instanceof HTMLElement && !button.hidden ? button.dataset.code : null;
  }
  function useTouch() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    fit();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) document.body.classList.add('touch');
  for (const area of [document.getElementById('play'), touchKeys]) {
    area.addEventListener('pointerdown', function (event) {
      if (event.pointerType !== 'touch') return;
      useTouch();
      const code = codeAt(event.clientX, event.clientY);
      if (!code) return;
      event.preventDefault();
      // Moves keep coming to this element, wherever the finger goes.
      area.setPointerCapture(event.pointerId);
      finger(event.pointerId, code, event.timeStamp);
    });
    area.addEventListener('pointermove', function (event) {
      if (fingers.has(event.pointerId)) finger(event.pointerId, codeAt(event.clientX, event.clientY), event.timeStamp);
    });
    for (const type of /** @type {const} */ (['pointerup', 'pointercancel']))
      area.addEventListener(type, function (event) { finger(event.pointerId, null, event.timeStamp); });
  }
  // The host lets go of the touch keys with the keyboard's when the page
  // loses the focus or is hidden; the fingers then start afresh.
  function fingersGone() {
    fingers.clear();
    fingersOn.clear();
    for (const button of document.querySelectorAll('button.touch.held')) button.classList.remove('held');
  }
  window.addEventListener('blur', fingersGone);
  document.addEventListener('visibilitychange', function () { if (document.hidden) fingersGone(); });
  // Space and Esc show where the game asks for them.
  const spaceButton = /** @type {HTMLElement} */ (touchKeys.querySelector('[data-code="Space"]'));
  const escButton = /** @type {HTMLElement} */ (touchKeys.querySelector('[data-code="Escape"]'));
  function touchKeysFor(stageName) {
    spaceButton.hidden = !['title', 'result', 'second-key'].includes(stageName);
    spaceButton.textContent = stageName === 'title' ? 'Space: start' : 'Space: go on';
    escButton.hidden = stageName !== 'playing';
  }

  // Pads. The Gamepad API has no events for buttons and sticks, so the page
  // reads its pads once per animation frame: at the display's rate, which
  // is as often as anybody sees a change, and not at all in a hidden tab,
  // where the game pauses anyway. The host's waits would read them at the
  // game's own moments instead, from a hundred times a second to once a
  // second. What changed goes to the host, which maps it as the window does,
  // stamped with the pad's timestamp: the moment the browser last read the
  // pad, on the clock of the events' timeStamp (performance.now's).
  // Polling runs only while a pad is there: the browser announces one at its
  // first press (gamepadconnected), and every animation frame costs the
  // browser a frame's work even when nothing changed.
  // The page touches the Gamepad API only once the player ticks "Use pads"
  // (remembered for later visits): from a page's first listener or
  // getGamepads on, the browser runs a thread of its own that polls the
  // system's pads, which costs a page nobody plays with a pad (measured in
  // bench/hosts/web).
  // The standard layout's buttons the host takes, in the order of its bits:
  // south, east, start, back, d-pad left and right.
  const padButtons = [0, 1, 9, 8, 14, 15];
  const padsSent = new Map(); // pad index -> the state last sent, as text
  const usePads = /** @type {HTMLInputElement} */ (document.getElementById('use-pads'));
  const usePadsKey = 'quindravolex-use-pads';
  let padsPolled = false;
  function pressed(pad, index) {
    const button = pad.buttons[index];
    return !!button && button.pressed;
  }
  function trigger(pad, index) {
    const button = pad.buttons[index];
    return button ? Math.round(Math.min(Math.max(button.value, 0), 1) * 32767) : 0;
  }
  function readPads() {
    const pads = usePads.checked && navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    const present = new Set();
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      present.add(pad.index);
      const bits = padButtons.reduce((sum, button, bit) => sum | (pressed(pad, button) ? 1 << bit : 0), 0);
      const x = Math.round(Math.min(Math.max(pad.axes[0] || 0, -1), 1) * 32767);
      const state = [bits, x, trigger(pad, 6), trigger(pad, 7)];
      const text = state.join();
      if (padsSent.get(pad.index) === text) continue;
      // Until the program runs, the host takes nothing and the state is sent again.
      if (Module._qv_pad && Module._qv_pad(pad.index, state[0], state[1], state[2], state[3], pad.timestamp))
        padsSent.set(pad.index, text);
    }
    for (const index of Array.from(padsSent.keys())) {
      if (present.has(index)) continue;
      padsSent.delete(index);
      Module._qv_pad_gone(index);
    }
    padsPolled = present.size > 0 || padsSent.size > 0;
    if (padsPolled) window.requestAnimationFrame(readPads);
  }
  function padConnected() {
    if (padsPolled) return;
    padsPolled = true;
    window.requestAnimationFrame(readPads);
  }
  // Off, the pads let go of their keys and the page stops listening.
  function listenForPads() {
    if (usePads.checked) window.addEventListener('gamepadconnected', padConnected);
    else window.removeEventListener('gamepadconnected', padConnected);
    // A pad the browser already showed another page is read at once.
    padConnected();
  }
  // What the pads' line says while no pad drives a car: ticked, that the
  // page listens and has found none yet (a browser shows a pad to a page
  // only once a button on it is pressed).
  function padsIdle() {
    return usePads.checked ? 'No pad found yet: connect one and press a button on it.' : padsText.dataset.none;
  }
  const padsDriving = () => Number(padsText.dataset.car1) >= 0 || Number(padsText.dataset.car2) >= 0;
  usePads.checked = localStorage.getItem(usePadsKey) === 'yes';
  usePads.addEventListener('change', function () {
    if (usePads.checked) localStorage.setItem(usePadsKey, 'yes');
    else localStorage.removeItem(usePadsKey);
    listenForPads();
    if (!padsDriving()) padsText.textContent = padsIdle();
    focusGame();
  });
  if (usePads.checked) listenForPads();

  document.getElementById('watch-file').addEventListener('change', function (event) {
    const file = /** @type {HTMLInputElement} */ (event.target).files[0];
    if (!file) return;
    file.text().then(function (text) {
      sessionStorage.setItem(watchKey, text);
      window.location.hash = 'watch';
      window.location.reload();
    });
  });

  let recording = '';
  window.qvRecording = function () { return recording; };
  const traceLines = [];
  const shownLines = [];
  const pressLines = [];
  if (new URLSearchParams(window.location.search).has('trace')) {
    window.qvTraceLines = traceLines;
    window.qvShownLines = shownLines;
    window.qvPressLines = pressLines;
  }

  const bundle = JSON.parse(document.getElementById('bundle').textContent);
  if (bundle && 'serviceWorker' in navigator) {
    // The worker's address carries the bundle's version: registering a new
    // address installs the new version at the first visit that sees it
    // (registering the same one again would not look for an update).
    navigator.serviceWorker.register(bundle.worker).catch(function (error) {
      console.warn('The page will not be kept for offline visits: ' + error.message);
    });
  }

  const onlineMissing = document.getElementById('online-missing');
  window.qvPage = {
    onlineServerMissing: function (text) {
      onlineMissing.textContent = text ||
        'Online play needs the game\'s server, and this site does not run it. Both players can still play here, on one screen.';
      onlineMissing.hidden = false;
    },
    endWords: null,
    // A link's Copy button: the link to the clipboard (or, where the page
    // may not write there, selected and copied the old way).
    copyOnClick: function (button, address) {
      button.addEventListener('click', function () {
        const done = () => { button.textContent = 'Copied'; };
        if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(address.value).then(done);
        else {
          address.select();
          if (document.execCommand('copy')) done();
        }
      });
    },
    // A folder written by ./web --bundle, for a static host.
    published: !!bundle,
  };

  window.Module = {
    canvas: canvas,
    // The module's files by their names in a bundle.
    locateFile: function (name, prefix) {
      return prefix + (bundle && name === 'quindravolex.wasm' ? bundle.wasm : name);
    },
    // The host hands over a changed frame at most once a display frame,
    // when the program sleeps.
    qvPresent: present,
    qvStage: function (name) {
      document.body.dataset.stage = name;
      touchKeysFor(document.body.dataset.watching ? 'watching' : name);
      if (document.body.dataset.watching === 'true') status.textContent = 'Watching a recorded match.';
      else if (name === 'title') status.textContent = 'Press Space to start.';
      else if (name === 'playing') status.textContent = '';
    },
    qvPads: function (car1, car2) {
      const pads = usePads.checked && navigator.getGamepads ? navigator.getGamepads() : [];
      const name = function (index) {
        const pad = pads[index];
        return 'Pad ' + (index + 1) + (pad && pad.id ? ' (' + pad.id + ')' : '');
      };
      const lines = [];
      if (car1 >= 0) lines.push(name(car1) + ' drives car 1 (red).');
      if (car2 >= 0) lines.push(name(car2) + ' drives car 2 (green).');
      padsText.textContent = lines.length > 0 ? lines.join(' ') : padsIdle();
      padsText.dataset.car1 = String(car1);
      padsText.dataset.car2 = String(car2);
    },
    // The online mode words how an online match ended (window.qvPage.endWords).
    qvEnded: function () {
      endedText.textContent = (window.qvPage.endWords && window.qvPage.endWords()) || 'The game has ended.';
      ended.hidden = false;
      if (recording) {
        const save = /** @type {HTMLAnchorElement} */ (document.getElementById('save'));
        save.href = URL.createObjectURL(new Blob([recording], { type: 'text/plain' }));
        save.hidden = false;
      }
      status.textContent = '';
      document.getElementById('again').focus();
    },
    qvRecorded: function (line) { recording += line; },
    // An online match starts afresh: its own recording and trace.
    qvRestart: function () {
      recording = '';
      traceLines.length = shownLines.length = pressLines.length = 0;
      ended.hidden = true;
    },
    qvTrace: window.qvTraceLines ? function (line) { traceLines.push(line); } : undefined,
    qvShownTrace: window.qvShownLines ? function (line) { shownLines.push(line); } : undefined,
    qvPressed: window.qvPressLines ? function (line) { pressLines.push(line); } : undefined,
    qvRefused: function (line) {
      refuse('This file is not a recorded match the game can play: its line ' + line + ' cannot be read.');
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    onAbort: function (what) {
      document.body.dataset.stage = 'failed';
      status.textContent = 'The game stopped: ' + what;
    },
  };

  // The script to watch, if the address names one, or nothing.
  function watchScript() {
    const hash = window.location.hash;
    if (hash === '#watch') return Promise.resolve(sessionStorage.getItem(watchKey));
    const named = /^#watch=([A-Za-z0-9_-]+)$/.exec(hash);
    if (!named) return Promise.resolve(null);
    const refusal = 'There is no recorded match called ' + named[1] + ' to watch here.';
    return fetch('scenarios/' + named[1] + '.qvs').then(function (response) {
      if (!response.ok) throw new Error(refusal);
      return response.text();
    }, function () {
      throw new Error(refusal);
    });
  }

  // The program starts once the script to watch, if any, is at hand.
  window.Module.preRun = [function () {
    window.Module.addRunDependency('watch-script');
    watchScript().then(function (script) {
      if (typeof script === 'string') {
        window.Module.qvWatchScript = script;
        document.body.dataset.watching = 'true';
      }
      window.Module.removeRunDependency('watch-script');
    }, function (error) {
      refuse(error.message);
    });
  }];

  fit();
  focusGame();
  padsText.dataset.none = padsText.textContent;
  padsText.textContent = padsIdle();
})();
