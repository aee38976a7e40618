// The page around the game: loads the module and its sounds, shows the frames,
// feeds the keys, plays the sounds and hands screenshots to the player.
'use strict';

(function () {
  // Allegro's scancodes for the keys the game reads. The keypad's Enter keeps
  // its own code, as on the desktop, where it does not toggle full screen.
  const ScanCodes = {
    KeyK: 11, F1: 47, F2: 48, F12: 58, Escape: 59, Enter: 67, NumpadEnter: 91,
    Space: 75, ArrowLeft: 82, ArrowRight: 83, ArrowUp: 84, ArrowDown: 85,
  };
  const KeyF1 = 47, KeyF12 = 58, KeyEnter = 67;
  // The same keys by the names the keys table gives them, for the page's own
  // controls (touch buttons, gamepads).
  const KeyNames = {
    Left: 82, Right: 83, Up: 84, Down: 85, Space: 75, Escape: 59, K: 11, Enter: 67, F1: 47, F2: 48, F12: 58,
  };
  const SoundNames = ['start', 'bonus', 'bounce', 'shot', 'pulse'];
  // Frames of one F1/F12 hold are kept until the key is released; past this
  // the page refuses further shots instead of running out of memory.
  const ShotMemoryBound = 512 * 1024 * 1024;
  // More files than this from one hold arrive as one zip, not as downloads.
  const ZipAbove = 10;
  // The Enter the page presses for the game when the browser leaves full
  // screen by itself: held for this many polls so the game sees a press.
  const EnterPolls = 3;

  // ---- stored (uncompressed) zip archives ------------------------------

  const crcTable = (function () {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();

  function crc32(bytes) {
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function dosDateTime(d) {
    const time = (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1);
    const date = (Math.max(d.getFullYear() - 1980, 0) << 9) | ((d.getMonth() + 1) << 5) | d.getDate();
    return { time, date };
  }

  // The parts of a zip archive holding `files` ({name, data: Uint8Array})
  // stored as they are; the data arrays are used in place, not copied, so a
  // long recording needs no second copy before it becomes a Blob.
  function zipParts(files, when) {
    const { time, date } = dosDateTime(when || new Date());
    const parts = [];
    const central = [];
    let offset = 0;
    for (const f of files) {
      const name = new TextEncoder().encode(f.name);
      const crc = crc32(f.data);
      const local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      local.setUint16(4, 20, true); // version needed: 2.0
      local.setUint16(6, 0, true); // flags
      local.setUint16(8, 0, true); // stored
      local.setUint16(10, time, true);
      local.setUint16(12, date, true);
      local.setUint32(14, crc, true);
      local.setUint32(18, f.data.length, true);
      local.setUint32(22, f.data.length, true);
      local.setUint16(26, name.length, true);
      local.setUint16(28, 0, true);
      parts.push(new Uint8Array(local.buffer), name, f.data);

      const entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true); // made by
      entry.setUint16(6, 20, true); // needed
      entry.setUint16(8, 0, true);
      entry.setUint16(10, 0, true);
      entry.setUint16(12, time, true);
      entry.setUint16(14, date, true);
      entry.setUint32(16, crc, true);
      entry.setUint32(20, f.data.length, true);
      entry.setUint32(24, f.data.length, true);
      entry.setUint16(28, name.length, true);
      // extra, comment, disk, internal attributes: 0
      entry.setUint32(38, 0, true); // external attributes
      entry.setUint32(42, offset, true);
      central.push(new Uint8Array(entry.buffer), name);
      offset += 30 + name.length + f.data.length;
    }
    let centralSize = 0;
    for (const c of central) centralSize += c.length;
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return parts.concat(central, [new Uint8Array(end.buffer)]);
  }

  // ---- frames --------------------------------------------------------------

  const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  // Palette indices to canvas pixels through a table of 32-bit colours. It
  // keeps the indices it last converted, four to a word, and leaves the
  // pixels of unchanged words as they are: most of a frame of lines on black
  // stays the same from one frame to the next.
  function createFrameConverter() {
    let shown = null;
    return {
      // The next frame is converted whole (new colours or a new canvas).
      reset() {
        shown = null;
      },
      convert(buffer, ptr, count, dst, table) {
        const byWords = littleEndian && (ptr & 3) === 0 && (count & 3) === 0;
        if (byWords && shown && shown.length === count >> 2) {
          const src = new Uint32Array(buffer, ptr, count >> 2);
          for (let i = 0, j = 0, n = src.length; i < n; i++, j += 4) {
            const v = src[i];
            if (v === shown[i]) continue;
            shown[i] = v;
            dst[j] = table[v & 255];
            dst[j + 1] = table[(v >>> 8) & 255];
            dst[j + 2] = table[(v >>> 16) & 255];
            dst[j + 3] = table[v >>> 24];
          }
          return;
        }
        const src = new Uint8Array(buffer, ptr, count);
        for (let i = 0; i < count; i++) dst[i] = table[src[i]];
        if (byWords) shown = new Uint32Array(buffer.slice(ptr, ptr + count));
      },
    };
  }

  // ---- keys --------------------------------------------------------------

  // Key state as the game polls it. A key pressed and released between two
  // polls still reads as down for one poll, so a quick tap is never lost.
  function createKeyboard() {
    const held = new Uint8Array(128);
    const latched = new Uint8Array(128);
    const pressedFor = new Uint8Array(128); // polls of a press made by the page
    return {
      down(sc) {
        held[sc] = 1;
        latched[sc] = 1;
      },
      up(sc) {
        held[sc] = 0;
      },
      releaseAll() {
        held.fill(0);
        latched.fill(0);
      },
      press(sc, polls) {
        pressedFor[sc] = polls;
      },
      isDown(sc) {
        return held[sc] || latched[sc] || pressedFor[sc] ? 1 : 0;
      },
      // Fills `out` (128 bytes) for one poll.
      poll(out) {
        for (let i = 0; i < 128; i++) {
          out[i] = held[i] | latched[i] | (pressedFor[i] ? 1 : 0);
          latched[i] = 0;
          if (pressedFor[i]) pressedFor[i]--;
        }
      },
    };
  }

  // ---- screenshots ---------------------------------------------------------

  // Collects the files of one F1/F12 hold and delivers them when it ends:
  // a few as separate downloads, a long hold as one zip.
  function createShotCollector(deliver, bound) {
    let files = [];
    let bytes = 0;
    let refused = 0;
    return {
      // 1 taken, 0 refused (the hold's frames would pass the bound).
      add(name, data) {
        if (bytes + data.length > bound) {
          refused++;
          return 0;
        }
        files.push({ name, data });
        bytes += data.length;
        return 1;
      },
      pending() {
        return files.length;
      },
      flush() {
        if (files.length === 0 && refused === 0) return;
        const batch = files;
        const lost = refused;
        files = [];
        bytes = 0;
        refused = 0;
        deliver(batch, lost);
      },
    };
  }

  function batchName(files) {
    const stem = (f) => f.name.replace(/\.bmp$/i, '');
    return `${stem(files[0])}-${stem(files[files.length - 1])}.zip`;
  }

  if (typeof module !== 'undefined' && module.exports) {
    module.exports = {
      crc32, zipParts, createKeyboard, createShotCollector, batchName, createFrameConverter, ScanCodes, KeyNames,
    };
  }
  if (typeof document === 'undefined') return;

  // ---- the page ------------------------------------------------------------

  const canvas = document.getElementById('screen');
  // Full screen takes the picture with the touch controls around it.
  const stage = document.getElementById('play') || document.getElementById('stage');
  const overlay = document.getElementById('overlay');
  const statusLine = document.getElementById('status');
  const progressBar = document.getElementById('progress');
  const againButton = document.getElementById('again');
  const notice = document.getElementById('notice');
  const ctx = canvas.getContext('2d', { alpha: false });

  // What tests and measuring scripts read: the page's own state, nothing the
  // game depends on.
  const page = {
    state: 'loading', // loading, ready, running, ended, failed
    frames: 0,
    frameCounter: -1,
    presentMs: 0, // time spent in present, summed
    downloads: [],
    onPresent: [],
    onPoll: [], // called before each poll of the keys
    analyser: null,
    audio: null,
    messages: [],
  };
  window.vorhaltPage = page;
  page.host = null; // set below, for measuring scripts that call it directly

  function fail(text) {
    page.state = 'failed';
    overlay.hidden = false;
    overlay.classList.add('failed');
    progressBar.hidden = true;
    againButton.hidden = true;
    statusLine.textContent = text;
  }

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  function setProgress(text, fraction) {
    statusLine.textContent = text;
    if (fraction === null) progressBar.removeAttribute('value');
    else progressBar.value = fraction;
  }

  if (location.protocol === 'file:') {
    fail('This page must be served by a web server: browsers do not run it from a file. ' +
      'Serve the folder (for example with tools/serve_web.sh) and open the address it prints.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game: it needs WebAssembly. ' +
      'Any current Chrome, Firefox, Safari or Edge has it.');
    return;
  }

  let mod = null; // the module's object once created
  let audio = null; // the AudioContext, made on the start click
  let master = null;
  const sounds = []; // decoded AudioBuffers by sample id (null: silent)
  const playing = SoundNames.map(() => new Set());
  const keyboard = createKeyboard();
  const swallowed = new Set(); // codes whose press started the game
  let gameFullScreen = false;
  let leavingFullScreen = false; // an exit the page asked for itself

  // ---- display ----

  const lut = new Uint32Array(256);
  let image = null;
  let pixels = null;
  const converter = createFrameConverter();

  function heap() {
    return mod.HEAPU8; // memory may grow: never keep this view
  }

  function cString(ptr) {
    const h = heap();
    let end = ptr;
    while (h[end] !== 0) end++;
    return new TextDecoder().decode(h.subarray(ptr, end));
  }

  function widen(v) {
    return ((v << 2) | (v >> 4)) & 0xff;
  }

  function ensureImage(width, height) {
    if (!image || image.width !== width || image.height !== height) {
      image = ctx.createImageData(width, height);
      pixels = new Uint32Array(image.data.buffer);
      converter.reset();
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }

  const host = {
    setMode(width, height, fullScreen) {
      ensureImage(width, height);
      ctx.fillRect(0, 0, width, height);
      gameFullScreen = !!fullScreen;
      if (gameFullScreen && !document.fullscreenElement) {
        if (!stage.requestFullscreen) return 0;
        stage.requestFullscreen({ navigationUI: 'hide' }).catch(() => {
          // Refused (no recent key press, or not allowed here): the game
          // goes back to its window the way the player would take it.
          if (gameFullScreen) keyboard.press(KeyEnter, EnterPolls);
          say('The browser did not allow full screen.');
        });
      } else if (!gameFullScreen && document.fullscreenElement) {
        leavingFullScreen = true;
        document.exitFullscreen().catch(() => { leavingFullScreen = false; });
      }
      return 1;
    },

    setPalette(ptr) {
      const h = heap();
      for (let i = 0; i < 256; i++) {
        const r = widen(h[ptr + 4 * i]);
        const g = widen(h[ptr + 4 * i + 1]);
        const b = widen(h[ptr + 4 * i + 2]);
        lut[i] = littleEndian
          ? ((0xff << 24) | (b << 16) | (g << 8) | r) >>> 0
          : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
      }
      converter.reset();
    },

    present(ptr, width, height, frameCounter) {
      const t0 = performance.now();
      ensureImage(width, height);
      converter.convert(heap().buffer, ptr, width * height, pixels, lut);
      ctx.putImageData(image, 0, 0);
      page.presentMs += performance.now() - t0;
      if (page.frames++ === 0) page.firstFrameAt = performance.now();
      page.frameCounter = frameCounter;
      for (const f of page.onPresent) f(frameCounter, ctx);
    },

    copyKeys(ptr) {
      for (const f of page.onPoll) f();
      keyboard.poll(heap().subarray(ptr, ptr + 128));
      if (!keyboard.isDown(KeyF1) && !keyboard.isDown(KeyF12)) shots.flush();
    },

    loadSample(namePtr) {
      const base = cString(namePtr).split(/[\\/]/).pop().replace(/\.wav$/i, '');
      const id = SoundNames.indexOf(base);
      return id >= 0 && sounds[id] ? id : -1;
    },

    playSample(id, volume, pan, freq, loop) {
      if (!audio || !sounds[id]) return;
      const source = audio.createBufferSource();
      source.buffer = sounds[id];
      source.playbackRate.value = Math.max(freq, 1) / 1000;
      source.loop = !!loop;
      const gain = audio.createGain();
      gain.gain.value = volume / 255;
      const panner = audio.createStereoPanner();
      panner.pan.value = Math.max(-1, Math.min(1, (pan - 128) / 127));
      source.connect(gain).connect(panner).connect(master);
      playing[id].add(source);
      source.onended = () => {
        playing[id].delete(source);
        source.disconnect();
      };
      source.start();
    },

    stopSample(id) {
      if (!playing[id]) return;
      for (const s of playing[id]) s.stop();
      playing[id].clear();
    },

    saveFile(namePtr, dataPtr, length) {
      const name = cString(namePtr);
      // Copied at once: the game reuses its buffer and memory may move.
      const data = heap().slice(dataPtr, dataPtr + length);
      const taken = shots.add(name, data);
      if (!keyboard.isDown(KeyF1) && !keyboard.isDown(KeyF12)) shots.flush();
      return taken;
    },

    gameEnded(status) {
      shots.flush();
      stopAllSounds();
      page.state = 'ended';
      page.exitStatus = status;
      keyboard.releaseAll();
      if (document.fullscreenElement) {
        leavingFullScreen = true;
        document.exitFullscreen().catch(() => {});
      }
      overlay.hidden = false;
      overlay.classList.remove('failed');
      progressBar.hidden = true;
      statusLine.textContent = 'The game has ended. Your highest city is saved in this browser.';
      againButton.hidden = false;
      againButton.focus();
    },

    message(textPtr) {
      const text = cString(textPtr);
      page.messages.push(text);
      say(text);
    },
  };

  page.host = host;

  // The page's own controls press the game's keys through here, by name. A
  // key held by several (two fingers, a finger and a gamepad) stays down
  // until the last lets go.
  const holders = new Uint8Array(128);
  page.keys = {
    names: Object.keys(KeyNames),
    press(name) {
      const sc = KeyNames[name];
      if (sc === undefined || page.state !== 'running') return false;
      holders[sc]++;
      keyboard.down(sc);
      return true;
    },
    release(name) {
      const sc = KeyNames[name];
      if (sc === undefined || holders[sc] === 0) return;
      if (--holders[sc] === 0) keyboard.up(sc);
    },
    // Down for a few polls: a press the browser only allows on a finger's
    // release (full screen).
    tap(name) {
      const sc = KeyNames[name];
      if (sc !== undefined && page.state === 'running') keyboard.press(sc, EnterPolls);
    },
    isDown(name) {
      return keyboard.isDown(KeyNames[name]) === 1;
    },
  };
  // The start prompt's tap, from the touch controls.
  page.start = () => start();
  page.touch = false; // set by the touch controls once they show
  page.gamepads = 0; // gamepads connected, counted by the gamepad module
  // A gamepad's buttons do not let the browser play sound: say what does.
  page.updatePrompt = () => {
    if (page.state !== 'ready') return;
    let text = page.touch ? 'Tap to start' : 'Click or press a key to start';
    if (page.gamepads > 0) {
      text = 'Tap, click or press a key to start: the browser plays sound only after one of these, ' +
        'not after a gamepad button';
    }
    statusLine.textContent = text;
  };

  function stopAllSounds() {
    for (let id = 0; id < playing.length; id++) host.stopSample(id);
  }

  function download(name, blob) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    // Late enough for the browser to have started reading it.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    page.downloads.push(name);
  }

  const shots = createShotCollector((files, lost) => {
    if (files.length > ZipAbove) {
      download(batchName(files), new Blob(zipParts(files), { type: 'application/zip' }));
    } else {
      for (const f of files) download(f.name, new Blob([f.data], { type: 'image/bmp' }));
    }
    if (lost > 0) {
      say(`The recording reached ${ShotMemoryBound / 1048576} MB, the most this page holds: ` +
        `${files.length} frames were saved, the ${lost} after them were not.`);
    }
  }, ShotMemoryBound);

  // ---- keys ----

  function onKeyDown(e) {
    const sc = ScanCodes[e.code];
    if (page.state === 'ready') {
      // The browser's own shortcuts (reload, full screen, tabs) stay its own.
      if (sc === undefined && (e.ctrlKey || e.metaKey || e.altKey || /^(F\d+|Tab)$/.test(e.code))) return;
      e.preventDefault();
      swallowed.add(e.code);
      start();
      return;
    }
    if (sc === undefined) return;
    if (page.state !== 'running') return;
    e.preventDefault();
    if (swallowed.has(e.code)) return;
    keyboard.down(sc);
  }

  function onKeyUp(e) {
    const sc = ScanCodes[e.code];
    if (swallowed.delete(e.code) || sc === undefined) {
      if (sc !== undefined) e.preventDefault();
      return;
    }
    if (page.state === 'running') e.preventDefault();
    keyboard.up(sc);
  }

  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', () => keyboard.releaseAll());
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) keyboard.releaseAll();
  });
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) return;
    if (leavingFullScreen) {
      leavingFullScreen = false;
      return;
    }
    // The browser left full screen by itself (Escape): the game's own Enter
    // takes it to its window.
    if (gameFullScreen && page.state === 'running') keyboard.press(KeyEnter, EnterPolls);
  });
  window.addEventListener('mousedown', (e) => {
    if (page.state === 'ready') {
      e.preventDefault();
      start();
    }
  }, true);
  againButton.addEventListener('click', (e) => {
    e.stopPropagation();
    runGame();
  });

  // ---- loading ----

  async function fetchWithProgress(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    const total = Number(response.headers.get('Content-Length')) || 0;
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

  // Decoded before any click, so no AudioContext is made before the player
  // allows sound (browsers warn about one that may not start).
  async function loadSounds() {
    const decoder = new OfflineAudioContext(2, 1, 48000);
    await Promise.all(SoundNames.map(async (name, id) => {
      try {
        const response = await fetch(`sound/${name}.wav`);
        if (!response.ok) return; // that effect stays silent, as on the desktop
        sounds[id] = await decoder.decodeAudioData(await response.arrayBuffer());
      } catch (e) {
        sounds[id] = null;
      }
    }));
  }

  let wasmBinary = null;

  async function load() {
    setProgress('Loading the game...', 0);
    // A newer build waiting in the offline cache takes over first, so this
    // page never mixes its files with another build's.
    if (window.vorhaltOffline) await window.vorhaltOffline.ready;
    const [binary] = await Promise.all([
      fetchWithProgress('vorhalt.wasm', (got, total) => {
        const kb = Math.round(got / 1024);
        setProgress(`Loading the game... ${kb} KB`, total ? Math.min(got / total, 1) : null);
      }),
      loadScript('vorhalt.js'),
      loadSounds(),
    ]);
    wasmBinary = binary;
    if (typeof window.createVorhalt !== 'function') throw new Error('vorhalt.js holds no game');
    await createModule();
    page.state = 'ready';
    page.readyAt = performance.now();
    progressBar.hidden = true;
    page.updatePrompt();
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
      onAbort: (what) => fail(`The game stopped: ${what}`),
    };
    const made = await window.createVorhalt(mod);
    if (made) mod = made;
    page.module = mod;
  }

  function start() {
    if (page.state !== 'ready') return;
    if (!audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        audio = new Context();
        master = audio.createGain();
        page.analyser = audio.createAnalyser();
        page.analyser.fftSize = 2048;
        master.connect(page.analyser).connect(audio.destination);
        page.audio = audio;
      }
    }
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
    overlay.hidden = true;
    page.state = 'running';
    page.startedAt = performance.now();
    try {
      mod.callMain([]);
    } catch (e) {
      // ASYNCIFY unwinds out of callMain while the loop sleeps.
      if (!(e && (e === 'unwind' || e.name === 'ExitStatus'))) fail(`The game stopped: ${e}`);
    }
  }

  async function runGame() {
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
      fail(`The game could not be loaded: ${e.message || e}`);
    }
  }

  load().catch((e) => fail(`The game could not be loaded: ${e.message || e}. Reload the page to try again.`));
})();
