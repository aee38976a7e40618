// The game's host object (Module.host): what the game's module calls to show
// its frames, read the keys, play sounds, hand out screenshots, tell the
// player something and end. Pointers are into the module's memory, which may
// grow between calls: every call views it afresh.
import { createFrameConverter, paletteTable } from './frames.js';
import { PressPolls } from './keys.js';

// `record` is the page's record for tests and measuring scripts (frames,
// frameCounter, presentMs, onPresent, messages); heap() the module's bytes.
// `beforePoll` and `afterPoll` run around each poll of the keys (gamepads
// are read before it, the touch buttons show their presses after it).
export function createHost({ canvas, stage, keys, beforePoll, afterPoll, sound, shots, record, heap, say, running,
  ended }) {
  const ctx = canvas.getContext('2d', { alpha: false });
  const lut = new Uint32Array(256);
  const converter = createFrameConverter();
  let image = null;
  let pixels = null;
  let gameFullScreen = false;
  let leavingFullScreen = false; // an exit the page asked for itself

  function cString(ptr) {
    const h = heap();
    let end = ptr;
    while (h[end] !== 0) end++;
    return new TextDecoder().decode(h.subarray(ptr, end));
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

  function shotKeysUp() {
    return !keys.isDown('F1') && !keys.isDown('F12');
  }

  function leaveFullScreen() {
    if (!document.fullscreenElement) return;
    leavingFullScreen = true;
    document.exitFullscreen().catch(() => {
      leavingFullScreen = false;
    });
  }

  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) return;
    if (leavingFullScreen) {
      leavingFullScreen = false;
      return;
    }
    // The browser left full screen by itself (Escape): the game's own Enter
    // takes it to its window.
    if (gameFullScreen && running()) keys.pressAnew('Enter', PressPolls);
  });

  return {
    setMode(width, height, fullScreen) {
      ensureImage(width, height);
      ctx.fillRect(0, 0, width, height);
      gameFullScreen = !!fullScreen;
      if (gameFullScreen && !document.fullscreenElement) {
        if (!stage.requestFullscreen) return 0;
        stage.requestFullscreen({ navigationUI: 'hide' }).catch(() => {
          // Refused (no recent key press, or not allowed here): the game
          // goes back to its window the way the player would take it.
          if (gameFullScreen) keys.pressAnew('Enter', PressPolls);
          say('The browser did not allow full screen.');
        });
      } else if (!gameFullScreen) {
        leaveFullScreen();
      }
      return 1;
    },

    setPalette(ptr) {
      paletteTable(heap(), ptr, lut);
      converter.reset();
    },

    present(ptr, width, height, frameCounter) {
      const t0 = performance.now();
      ensureImage(width, height);
      converter.convert(heap().buffer, ptr, width * height, pixels, lut);
      ctx.putImageData(image, 0, 0);
      record.presentMs += performance.now() - t0;
      if (record.frames++ === 0) record.firstFrameAt = performance.now();
      record.frameCounter = frameCounter;
      for (const f of record.onPresent) f(frameCounter, ctx);
    },

    copyKeys(ptr) {
      if (beforePoll) beforePoll();
      keys.poll(heap().subarray(ptr, ptr + 128));
      if (afterPoll) afterPoll();
      if (shotKeysUp()) shots.flush();
    },

    loadSample(namePtr) {
      return sound.sampleOf(cString(namePtr));
    },

    playSample(id, volume, pan, freq, loop) {
      sound.play(id, volume, pan, freq, loop);
    },

    stopSample(id) {
      sound.stop(id);
    },

    saveFile(namePtr, dataPtr, length) {
      const name = cString(namePtr);
      // Copied at once: the game reuses its buffer and memory may move.
      const data = heap().slice(dataPtr, dataPtr + length);
      const taken = shots.add(name, data);
      if (shotKeysUp()) shots.flush();
      return taken;
    },

    gameEnded(status) {
      shots.flush();
      sound.stopAll();
      keys.releaseAll();
      leaveFullScreen();
      ended(status);
    },

    message(textPtr) {
      const text = cString(textPtr);
      record.messages.push(text);
      say(text);
    },
  };
}
