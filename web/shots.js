// Screenshots on their way to the player: the files of one F1/F12 hold are
// kept until the key is released, then handed out as downloads, a long
// hold as one zip.
import { zipParts } from './zip.js';

// Past this the page refuses further shots of a hold instead of running out
// of memory.
export const ShotMemoryBound = 512 * 1024 * 1024;
// More files than this from one hold arrive as one zip, not as downloads.
export const ZipAbove = 10;

// Collects the files of one hold and passes them to deliver(files, lost)
// when it ends; `lost` counts the files refused past `bound` bytes.
export function createShotCollector(deliver, bound) {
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

export function batchName(files) {
  const stem = (f) => f.name.replace(/\.bmp$/i, '');
  return `${stem(files[0])}-${stem(files[files.length - 1])}.zip`;
}

// Said with the first shot: the page cannot see a download the browser or
// the site refuses.
export const WhereShotsGo = 'Screenshots arrive as downloads (shotNNNN.bmp) in your browser\'s download folder; ' +
  'the browser or the site showing the game may block them.';

// The collector whose holds reach the player through download(name, blob),
// telling them with say(text) where they go and what did not fit.
export function createShots({ download, say, bound = ShotMemoryBound }) {
  let told = false;
  return createShotCollector((files, lost) => {
    if (!told && files.length > 0) {
      told = true;
      say(WhereShotsGo);
    }
    if (files.length > ZipAbove) {
      download(batchName(files), new Blob(zipParts(files), { type: 'application/zip' }));
    } else {
      for (const f of files) download(f.name, new Blob([f.data], { type: 'image/bmp' }));
    }
    if (lost > 0) {
      say(`The recording reached ${Math.round(bound / 1048576)} MB, the most this page holds: ` +
        `${files.length} frames were saved, the ${lost} after them were not.`);
    }
  }, bound);
}

// Chromium drops downloads started less than about 100 ms after the one
// before (quick F12 taps lost a quarter of their shots): one at a time, this
// far apart.
export const DownloadGapMs = 200;

// download(name, blob) hands files to start(name, blob) in order, at most
// one per `gapMs`.
export function createDownloads(start, gapMs = DownloadGapMs, clock = () => Date.now()) {
  const queue = [];
  let last = -Infinity;
  let timer = null;
  function pump() {
    timer = null;
    while (queue.length) {
      const wait = last + gapMs - clock();
      if (wait > 0) {
        timer = setTimeout(pump, wait);
        return;
      }
      const [name, blob] = queue.shift();
      last = clock();
      start(name, blob);
    }
  }
  return {
    download(name, blob) {
      queue.push([name, blob]);
      if (!timer) pump();
    },
    pending() {
      return queue.length;
    },
  };
}

// Hands a file to the browser as a download.
export function startDownload(name, blob) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  // Late enough for the browser to have started reading it.
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}
