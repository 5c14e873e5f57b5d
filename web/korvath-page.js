// The page of the browser build: it checks for WebGL 2, shows the loading bar while the data
// package loads, keeps the data directory (save file and preference store) in the browser's
// storage, starts the sound on the first touch, and is the game's host: rewarded videos and
// advertisements are page overlays, QuitGame shows the start screen.
//
// The module (korvath.js, built from apps/web/web_main.cpp) calls Module.korvathPage and
// Module.korvathHost; the page calls back the module's exported korvath_web_* functions.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const VIDEO_SECONDS = 5;
  const AD_SECONDS = 3;
  const STORAGE_DIR = '/save';
  const STORAGE_RETRY_MS = 5000;

  function show(el, on) { el.classList.toggle('hidden', !on); }
  function describe(err) {
    if (!err) return 'unknown error';
    if (typeof err === 'string') return err;
    return err.name && err.message ? err.name + ': ' + err.message : (err.name || err.message || String(err));
  }

  // ---- messages --------------------------------------------------------------------------------
  let stopped = false;
  function fatal(text, offerReload) {
    stopped = true;
    console.error('Page: ' + text);
    $('message-text').textContent = text;
    show($('message-button'), !!offerReload);
    show($('message'), true);
    show($('loading'), false);
  }
  $('message-button').addEventListener('click', () => location.reload());
  function notice(text) {
    const el = $('notice');
    if (!text) { show(el, false); return; }
    console.warn('Page: ' + text);
    el.textContent = text;
    show(el, true);
  }

  // ---- WebGL 2, before anything is loaded -------------------------------------------------------
  const probe = document.createElement('canvas');
  if (!probe.getContext('webgl2')) {
    fatal('This browser cannot show the game: it has no WebGL 2 (or it is switched off). ' +
          'A current Chrome, Firefox, Safari or Edge with hardware acceleration on has it.');
    return;
  }

  // ---- sound: browsers start it only after a touch, a click or a key ----------------------------
  const audioContexts = [];
  for (const name of ['AudioContext', 'webkitAudioContext']) {
    const Original = window[name];
    if (!Original) continue;
    const Tracked = function (...args) {
      const context = new Original(...args);
      audioContexts.push(context);
      return context;
    };
    Tracked.prototype = Original.prototype;
    window[name] = Tracked;
  }
  function startSound() {
    for (const c of audioContexts) if (c.state === 'suspended') c.resume();
  }
  for (const type of ['touchstart', 'touchend', 'pointerdown', 'mousedown', 'keydown']) {
    document.addEventListener(type, startSound, { capture: true, passive: true });
  }

  // ---- storage: the data directory in IndexedDB ---------------------------------------------------
  // Each store is one IndexedDB transaction: a reload finds every file as the last finished store
  // left it. A failed store keeps the files in memory, says so, and is tried again.
  const storage = { available: true, busy: false, pending: false, failing: false, retry: null };
  function mountStorage() {
    const FS = Module.FS;
    const IDBFS = (FS.filesystems && FS.filesystems.IDBFS) || window.IDBFS;
    try {
      FS.mkdir(STORAGE_DIR);
      FS.mount(IDBFS, {}, STORAGE_DIR);
    } catch (err) {
      storage.available = false;
      notice('This browser gives the game no storage (' + describe(err) + '): cash and settings are kept only until the page closes.');
      return;
    }
    Module.addRunDependency('korvath-storage');
    FS.syncfs(true, (err) => {
      if (err) {
        storage.available = false;
        notice('This browser refuses the game its storage (' + describe(err) + '): the game runs, but cash and ' +
               'settings are kept only until the page closes.');
      } else {
        console.log('Page: storage loaded');
      }
      Module.removeRunDependency('korvath-storage');
    });
  }
  function persist() {
    if (!storage.available) return;
    if (storage.busy || storage.retry) { storage.pending = true; return; }
    storage.busy = true;
    storage.pending = false;
    Module.FS.syncfs(false, (err) => {
      storage.busy = false;
      if (err) {
        storage.failing = true;
        notice('The game could not save to the browser\'s storage (' + describe(err) + '; it may be full). ' +
               'Your progress is kept while the page is open and saved again shortly; what was saved before is kept.');
        storage.pending = true;
        storage.retry = setTimeout(() => { storage.retry = null; if (storage.pending) persist(); }, STORAGE_RETRY_MS);
        return;
      }
      console.log('Page: storage saved');
      if (storage.failing) { storage.failing = false; notice(''); }
      if (storage.pending) persist();
    });
  }

  // ---- the host: video and advertisement overlays -------------------------------------------------
  const overlay = { timer: null, started: 0, kind: null };
  function closeOverlay() {
    clearInterval(overlay.timer);
    overlay.timer = null;
    overlay.kind = null;
    show($('overlay'), false);
    show($('skip'), false);
    canvas.focus();
  }
  function showReward(text) {
    const el = $('reward');
    el.textContent = text;
    show(el, true);
    setTimeout(() => show(el, false), 2500);
  }
  function finishVideo(watched) {
    if (overlay.kind !== 'video') return;
    closeOverlay();
    const reward = Module.ccall('korvath_web_video_finished', 'string', ['number'], [watched ? 1 : 0]);
    console.log('Page: video ' + (watched ? 'watched' : 'skipped') + (reward ? ', reward ' + reward : ', no reward'));
    showReward(reward ? 'Reward: ' + reward : 'Video skipped: no reward');
  }
  function finishAd() {
    if (overlay.kind !== 'ad') return;
    closeOverlay();
    Module.ccall('korvath_web_ad_closed', null, [], []);
    console.log('Page: advertisement closed');
  }
  function openOverlay(kind, title, seconds, tick) {
    overlay.kind = kind;
    overlay.started = performance.now();
    $('overlay').classList.toggle('ad', kind === 'ad');
    $('overlay-title').textContent = title;
    show($('skip'), kind === 'video');
    show($('overlay'), true);
    const step = () => {
      const elapsed = (performance.now() - overlay.started) / 1000;
      $('overlay-progress').style.width = Math.min(100, (elapsed / seconds) * 100) + '%';
      tick(Math.max(0, Math.ceil(seconds - elapsed)), elapsed >= seconds);
    };
    step();
    overlay.timer = setInterval(step, 100);
  }
  const host = {
    showVideo(id) {
      openOverlay('video', 'Rewarded video ' + id, VIDEO_SECONDS, (left, done) => {
        $('overlay-text').textContent = 'Reward in ' + left + ' s';
        if (done) finishVideo(true);
      });
    },
    showAd(method) {
      openOverlay('ad', 'Advertisement', AD_SECONDS, (left, done) => {
        $('overlay-text').textContent = 'Tap to close (' + left + ' s)';
        if (done) finishAd();
      });
    },
  };
  $('skip').addEventListener('click', (e) => { e.stopPropagation(); finishVideo(false); });
  $('overlay').addEventListener('click', () => finishAd());

  // ---- the start screen (after QuitGame) ----------------------------------------------------------
  $('play').addEventListener('click', () => {
    show($('start'), false);
    canvas.focus();
    Module.ccall('korvath_web_restart', null, [], []);
  });

  // ---- leaving, a lost context --------------------------------------------------------------------
  let running = false;
  function pageHidden() { if (running && !stopped) Module.ccall('korvath_web_page_hidden', null, [], []); }
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') pageHidden(); });
  window.addEventListener('pagehide', pageHidden);
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    if (running) Module.ccall('korvath_web_context_lost', null, [], []);
    fatal('The browser took the graphics (WebGL context) away from the game, so it stopped. ' +
          'What was saved is kept; reload the page to go on.', true);
  }, false);

  // ---- the module -----------------------------------------------------------------------------------
  const params = new URLSearchParams(location.search);
  const args = [];
  if (params.get('scene')) args.push('--scene', params.get('scene'));
  if (params.get('controls') === 'desktop') args.push('--desktop');
  if (params.get('timedemo')) args.push('--timedemo', params.get('timedemo'));
  if (params.has('cheats')) args.push('--cheats');

  const bar = $('bar').firstElementChild;
  window.Module = {
    canvas,
    arguments: args,
    preRun: [mountStorage],
    onRuntimeInitialized() { running = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        bar.style.width = Math.round((Number(m[1]) / Math.max(1, Number(m[2]))) * 100) + '%';
        $('loading-text').textContent = 'Loading… ' + Math.round(Number(m[2]) / 1048576) + ' MB';
      } else if (text) {
        $('loading-text').textContent = text.replace('...', '…');
      }
    },
    onAbort(what) { fatal('The game stopped (' + describe(what) + '). What was saved is kept; reload the page to go on.', true); },
    korvathHost: host,
    korvathPage: {
      persist,
      fatal: (text) => fatal(text, false),
      showStartScreen() { closeOverlay(); show($('start'), true); },
      sceneShown(scene) {
        bar.style.width = '100%';
        show($('loading'), false);
        canvas.focus();
      },
    },
  };
  const script = document.createElement('script');
  script.src = 'korvath.js';
  script.async = true;
  script.onerror = () => fatal('The game could not be loaded (korvath.js is missing).', true);
  document.body.appendChild(script);
})();
