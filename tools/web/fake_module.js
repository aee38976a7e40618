// A stand-in for the game's module with the same calls to the page's host,
// for trying the page without the compiled game: a 50 Hz loop that polls the
// keys, draws a moving pattern, toggles the mode on Enter and F2, saves a
// tiny file per frame while F1/F12 is held and ends on Escape.
'use strict';
/* exported createVorhalt */
// eslint-disable-next-line no-unused-vars
function createVorhalt(Module) {
  return new Promise((resolve) => {
    const memory = new ArrayBuffer(4 << 20);
    Module.HEAPU8 = new Uint8Array(memory);
    const keys = 1024, palette = 2048, name = 4096, frame = 8192;
    const put = (at, text) => {
      for (let i = 0; i < text.length; i++) Module.HEAPU8[at + i] = text.charCodeAt(i);
      Module.HEAPU8[at + text.length] = 0;
    };
    Module.callMain = () => {
      const host = Module.host;
      const h = Module.HEAPU8;
      let full = false, high = false, counter = 0, shot = 0;
      let prev = new Uint8Array(128);
      for (let i = 0; i < 64; i++) {
        h.set([i, i, i, 0], palette + 4 * i);
        h.set([i, 0, 0, 0], palette + 4 * (64 + i));
        h.set([0, i, 0, 0], palette + 4 * (128 + i));
        h.set([0, 0, i, 0], palette + 4 * (192 + i));
      }
      host.setMode(640, 480, 0);
      host.setPalette(palette);
      const sample = (put(name, 'sound/start.wav'), host.loadSample(name));
      if (sample >= 0) host.playSample(sample, 255, 128, 1000, 0);
      const timer = setInterval(() => {
        host.copyKeys(keys);
        const k = h.slice(keys, keys + 128);
        const w = full && high ? 1024 : 640, ht = full && high ? 768 : 480;
        for (let i = 0; i < w * ht; i++) h[frame + i] = (i + counter) & 255;
        if (k[58] || k[47]) {
          put(name, `shot${String(shot++).padStart(4, '0')}.bmp`);
          host.saveFile(name, frame, 1000);
        }
        host.present(frame, w, ht, counter);
        if (k[59] && !prev[59]) {
          clearInterval(timer);
          host.gameEnded(0);
          return;
        }
        let change = false;
        if (k[48] && !prev[48] && full) { high = !high; change = true; }
        if (k[67] && !prev[67]) { full = !full; change = true; }
        if (change) {
          const hi = full && high;
          host.setMode(hi ? 1024 : 640, hi ? 768 : 480, full ? 1 : 0);
          host.setPalette(palette);
        }
        prev = k;
        counter++;
      }, 20);
    };
    resolve(Module);
  });
}
