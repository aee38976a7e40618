// The page around the game: its status line and notices, the player's keys
// and clicks, loading the module and its sounds, starting the game and
// starting it again. Started by boot.js once the browser can run it.
import { createHost } from './host.js';
import { attachGamepads } from './gamepad.js';
import { createHolds, createKeys, keyName } from './keys.js';
import { keepOffline } from './offline.js';
import { createDownloads, createShots, startDownload } from './shots.js';
import { createSound } from './sound.js';
import { attachTouch } from './touch.js';

// From boot.js: fail(text) shows a failure in place of the game;
// browserShortcut(event) tells the keys the browser keeps for itself.
export function run({ fail, browserShortcut }) {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  // Full screen takes the picture with the touch controls around it.
  const play = document.getElementById('play');
  const overlay = document.getElementById('overlay');
  const statusLine = document.getElementById('status');
  const progressBar = document.getElementById('progress');
  const againButton = document.getElementById('again');
  const notice = document.getElementById('notice');

  const keys = createKeys();
  const sound = createSound();

  // What tests and measuring scripts read: the page's own state, nothing the
  // game depends on.
  const page = {
    state: 'loading', // loading, ready, running, ended, failed
    frames: 0,
    frameCounter: -1,
    presentMs: 0, // time spent in present, summed
    downloads: [],
    onPresent: [],
    messages: [],
    keys,
    get analyser() {
      return sound.analyser;
    },
    get audio() {
      return sound.context;
    },
  };
  window.vorhaltPage = page;

  // The first failure is the one that says what went wrong.
  function failed(text) {
    if (page.state === 'failed') return;
    page.state = 'failed';
    fail(text);
  }

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  function setProgress(text, fraction) {
    if (page.state === 'failed') return; // a download still going must not hide why
    statusLine.textContent = text;
    if (fraction === null) progressBar.removeAttribute('value');
    else progressBar.value = fraction;
  }

  let mod = null; // the module's object once created
  const swallowed = new Set(); // keys whose press started the game

  const downloads = createDownloads((name, blob) => {
    startDownload(name, blob);
    page.downloads.push(name);
  });
  const shots = createShots({ download: downloads.download, say });
  page.pendingDownloads = () => downloads.pending();

  const beforePollHooks = [], afterPollHooks = []; // run before and after each poll of the keys
  const host = createHost({
    canvas,
    stage: play,
    keys,
    beforePoll: () => beforePollHooks.forEach((f) => f()),
    afterPoll: () => afterPollHooks.forEach((f) => f()),
    sound,
    shots,
    record: page,
    heap: () => mod.HEAPU8,
    say,
    running: () => page.state === 'running',
    ended(status) {
      page.state = 'ended';
      page.exitStatus = status;
      overlay.hidden = false;
      overlay.classList.remove('failed');
      progressBar.hidden = true;
      // Without storage the notice has said that nothing is kept.
      statusLine.textContent = mod && mod.storageKept === false
        ? 'The game has ended.'
        : 'The game has ended. Your highest city is saved in this browser.';
      againButton.hidden = false;
      againButton.focus();
    },
  });
  page.host = host; // for measuring scripts that call it directly

  // ---- the start prompt, touch controls and gamepads ----

  const seen = { touch: false, gamepads: 0 };
  function showPrompt() {
    if (page.state !== 'ready') return;
    statusLine.textContent = seen.gamepads > 0
      // A gamepad's buttons do not let the browser play sound.
      ? 'Tap, click or press a key to start: the browser plays sound only after one of these, not after a gamepad button'
      : seen.touch ? 'Tap to start' : 'Click or press a key to start';
  }
  const holds = createHolds(keys, () => page.state === 'running');
  attachTouch({
    play,
    stage,
    controls: document.getElementById('touch'),
    holds,
    isReady: () => page.state === 'ready',
    isRunning: () => page.state === 'running',
    afterPoll: (f) => afterPollHooks.push(f),
    start: () => start(),
    onTouch: () => {
      seen.touch = true;
      showPrompt();
    },
    record: page,
  });
  attachGamepads({
    holds,
    beforePoll: (f) => beforePollHooks.push(f),
    onCount: (n) => {
      seen.gamepads = n;
      showPrompt();
    },
  });

  // ---- the player's keys and clicks ----

  function onKeyDown(e) {
    const name = keyName(e);
    const game = keys.has(name);
    if (page.state === 'loading') {
      // Not yet the game's, but not the page's either (as in boot.js).
      if (!browserShortcut(e)) e.preventDefault();
      return;
    }
    if (page.state === 'ready') {
      if (!game && browserShortcut(e)) return;
      e.preventDefault();
      swallowed.add(name);
      start();
      return;
    }
    if (!game || page.state !== 'running') return;
    e.preventDefault();
    sound.start();
    if (swallowed.has(name)) return;
    keys.press(name);
  }

  function onKeyUp(e) {
    const name = keyName(e);
    const game = keys.has(name);
    if (swallowed.delete(name) || !game) {
      if (game) e.preventDefault();
      return;
    }
    if (page.state === 'running') e.preventDefault();
    keys.release(name);
  }

  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', () => keys.releaseAll());
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) keys.releaseAll();
  });
  // The click is left to the browser: in another site's frame it is what
  // gives this page the keys.
  window.addEventListener('mousedown', () => {
    if (page.state === 'ready') start();
    else if (page.state === 'running') sound.start();
  }, true);
  againButton.addEventListener('click', (e) => {
    e.stopPropagation();
    runAgain();
  });

  // ---- loading ----

  const refusedByPolicy = (text) => /Content.Security.Policy|wasm-eval|unsafe-eval/i.test(text);

  // A failure as the player reads it, ending in one full stop: without the
  // module's hint for its developers, and saying what a site that refuses
  // WebAssembly must allow.
  function explain(error) {
    const text = String((error && error.message) || error)
      .replace(/[.\s]*Build with -s ASSERTIONS=1 for more info\.?/, '')
      .trim();
    if (refusedByPolicy(text)) {
      return 'This site\'s Content-Security-Policy does not allow WebAssembly, which the game is made of: ' +
        'the site must allow \'wasm-unsafe-eval\' in its script-src.';
    }
    return /[.!?]$/.test(text) ? text : `${text}.`;
  }

  async function fetchWithProgress(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    // A compressed download's length is not the length of what it holds.
    const encoded = (response.headers.get('Content-Encoding') || 'identity') !== 'identity';
    const total = encoded ? 0 : Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      onBytes(got, total);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return bytes;
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = url;
      s.onload = resolve;
      s.onerror = () => reject(new Error(`${url} could not be loaded`));
      document.head.appendChild(s);
    });
  }

  let wasmBinary = null;
  let started = false; // the game has run in this page

  async function load() {
    setProgress('Loading the game...', 0);
    // Until the game starts, a new build taking over starts the page again,
    // after a failed load too: the take-over itself can cut short a file the
    // old worker was still serving.
    keepOffline(() => !started);
    const [binary] = await Promise.all([
      fetchWithProgress('vorhalt.wasm', (got, total) => {
        const kb = Math.round(got / 1024);
        setProgress(`Loading the game... ${kb} KB`, total ? Math.min(got / total, 1) : null);
      }),
      loadScript('vorhalt.js'),
      sound.load(),
    ]);
    wasmBinary = binary;
    if (typeof window.createVorhalt !== 'function') throw new Error('vorhalt.js holds no game');
    await createModule();
    page.state = 'ready';
    page.readyAt = performance.now();
    progressBar.hidden = true;
    showPrompt();
  }

  async function createModule() {
    mod = {
      canvas,
      host,
      wasmBinary,
      locateFile: (path) => path,
      print: (text) => console.log(text),
      printErr: (text) => {
        page.messages.push(text);
        console.warn(text);
      },
      onAbort: (what) => failed(`The game stopped: ${explain(what)}`),
    };
    const made = await window.createVorhalt(mod);
    if (made) mod = made;
    keys.setCodes(mod.gameKeys);
    page.module = mod;
  }

  function start() {
    if (page.state !== 'ready') return;
    window.focus();
    sound.start();
    overlay.hidden = true;
    page.state = 'running';
    started = true;
    page.startedAt = performance.now();
    try {
      mod.callMain([]);
    } catch (e) {
      // ASYNCIFY unwinds out of callMain while the loop sleeps.
      if (!(e && (e === 'unwind' || e.name === 'ExitStatus'))) failed(`The game stopped: ${explain(e)}`);
    }
  }

  async function runAgain() {
    againButton.hidden = true;
    progressBar.hidden = false;
    overlay.classList.remove('failed');
    page.state = 'loading';
    setProgress('Starting again...', null);
    try {
      await createModule();
      page.state = 'ready';
      start();
    } catch (e) {
      failed(`The game could not be loaded: ${explain(e)}`);
    }
  }

  load().catch((e) => {
    const why = explain(e);
    failed(refusedByPolicy(why) ? why : `The game could not be loaded: ${why} Reload the page to try again.`);
  });
}
