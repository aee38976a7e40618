// The game's five sounds: decoded while the page loads, played through one
// AudioContext made on the player's first click or key.

export const SoundNames = ['start', 'bonus', 'bounce', 'shot', 'pulse'];

export function createSound() {
  const buffers = []; // decoded AudioBuffers by sample id (null: silent)
  const playing = SoundNames.map(() => new Set());
  let audio = null;
  let master = null;

  const sound = {
    analyser: null, // for tests: the output before the speakers
    context: null,

    // Decoded before any click, so no AudioContext is made before the player
    // allows sound (browsers warn about one that may not start).
    async load() {
      const decoder = new OfflineAudioContext(2, 1, 48000);
      await Promise.all(SoundNames.map(async (name, id) => {
        try {
          const response = await fetch(`sound/${name}.wav`);
          if (!response.ok) return; // that effect stays silent, as on the desktop
          buffers[id] = await decoder.decodeAudioData(await response.arrayBuffer());
        } catch (e) {
          buffers[id] = null;
        }
      }));
    },

    // Called from the player's clicks and keys, which allow sound: the
    // first makes the context, later ones resume it where the browser
    // suspended it (phones do for a call or a tab in the background).
    start() {
      if (!audio) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (Context) {
          audio = new Context();
          master = audio.createGain();
          sound.analyser = audio.createAnalyser();
          sound.analyser.fftSize = 2048;
          master.connect(sound.analyser).connect(audio.destination);
          sound.context = audio;
          // Back as soon as the browser lets it, without waiting for a key.
          audio.addEventListener('statechange', () => {
            if (audio.state === 'suspended' && !document.hidden) audio.resume().catch(() => {});
          });
          document.addEventListener('visibilitychange', () => {
            if (!document.hidden && audio.state !== 'running') audio.resume().catch(() => {});
          });
        }
      }
      if (audio && audio.state !== 'running') audio.resume().catch(() => {});
    },

    // The sample id for a file the game asks for, or -1 (silent).
    sampleOf(path) {
      const base = path.split(/[\\/]/).pop().replace(/\.wav$/i, '');
      const id = SoundNames.indexOf(base);
      return id >= 0 && buffers[id] ? id : -1;
    },

    play(id, volume, pan, freq, loop) {
      if (!audio || !buffers[id]) return;
      const source = audio.createBufferSource();
      source.buffer = buffers[id];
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

    stop(id) {
      if (!playing[id]) return;
      for (const s of playing[id]) s.stop();
      playing[id].clear();
    },

    stopAll() {
      for (let id = 0; id < playing.length; id++) sound.stop(id);
    },
  };
  return sound;
}
