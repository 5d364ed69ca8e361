// The page around the game: the screen's size, full screen, the keyboard's
// focus and the end of the program. The web host calls the qv* functions.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const panel = document.getElementById('panel');
  const status = document.getElementById('status');
  const ended = document.getElementById('ended');
  const endedText = document.getElementById('ended-text');
  const fullscreenButton = document.getElementById('fullscreen');
  const context = canvas.getContext('2d', { alpha: false });
  const frame = context.createImageData(320, 200);

  const main = document.querySelector('main');

  // The largest whole multiple of 320 x 240 device pixels within a box.
  function factorFor(width, height, ratio) {
    return Math.max(1, Math.floor(Math.min(width * ratio / 320, height * ratio / 240)));
  }

  // 4:3 as a VGA monitor shows mode 13h, at the largest whole multiple of
  // 320 x 240 device pixels that fits: every column is then as wide as every
  // other. Rows are 1.2 times that multiple, so with nearest-pixel scaling
  // some are one device pixel taller than others; smoothing would blur them.
  // The keys' panel goes under the screen, or beside it where that gives a
  // larger multiple (a wide, low tab such as 1366 x 768).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    let factor;
    if (full) {
      factor = factorFor(window.innerWidth, window.innerHeight, ratio);
    } else {
      const width = document.documentElement.clientWidth - 16;
      const height = window.innerHeight - 16;
      main.classList.remove('beside');
      const below = factorFor(width, height - panel.offsetHeight - 10, ratio);
      main.classList.add('beside');
      const beside = factorFor(width - panel.offsetWidth - 16, height, ratio);
      main.classList.toggle('beside', beside > below);
      factor = Math.max(below, beside);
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
  document.getElementById('again').addEventListener('click', function () {
    window.location.reload();
  });

  window.Module = {
    canvas: canvas,
    qvPresent: function (pixels) {
      frame.data.set(pixels);
      context.putImageData(frame, 0, 0);
    },
    qvStage: function (name) {
      document.body.dataset.stage = name;
      if (name === 'title') status.textContent = 'Press Space to start.';
      if (name === 'playing') status.textContent = '';
    },
    qvEnded: function (code) {
      endedText.textContent = code === 0 ? 'The game has ended.' : 'The game has ended (exit code ' + code + ').';
      ended.hidden = false;
      status.textContent = '';
      document.getElementById('again').focus();
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    onAbort: function (what) {
      document.body.dataset.stage = 'failed';
      status.textContent = 'The game stopped: ' + what;
    },
  };

  fit();
  focusGame();
})();
