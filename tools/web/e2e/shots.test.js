// Screenshots in the page: F12 hands the game's BMP files to the player as
// downloads, a long hold as one zip.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const s = require('../session');
const { readBmp } = require('../bmp');

const web = s.session();
const ShotName = /^shot\d{4}\.bmp$/;

// Problems of a file that should be a 640x480 8-bit shot in `palette`.
function shotProblem(bytes, palette) {
  const bmp = readBmp(bytes);
  if (bmp.problem) return bmp.problem;
  if (bmp.width !== 640 || bmp.height !== 480) return `${bmp.width}x${bmp.height}`;
  if (!bmp.palette.equals(palette)) return 'not the game\'s palette';
  return null;
}

test('a short F12 press delivers separate 640x480 8-bit BMPs with the game\'s palette', async () => {
  const downloads = await web.downloadsTo();
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.hold(page, 'KeyK'); // the controls page: a still picture with a known palette
  await s.sleep(200);
  await s.hold(page, 'F12', 60);
  const names = (await s.waitForFiles(downloads, (n) => n.some((x) => ShotName.test(x)))).filter((x) => ShotName.test(x));
  // Which side lost a shot, should one go missing: the page or the browser.
  const started = await page.evaluate(() => window.vorhaltPage.downloads);
  assert.ok(names.length >= 1 && names.length <= 10, `${names.length} files: ${names}; the page started: ${started}`);
  const palette = s.nativeFrames('controls', 640, 480, 0, 0, 0).palette;
  const problems = names.map((n) => shotProblem(fs.readFileSync(path.join(downloads, n)), palette));
  assert.deepStrictEqual(problems, names.map(() => null), names.join(', '));
  s.quiet(page);
  await page.close();
});

test('a long F12 hold arrives as one stored zip of consecutive shots', async () => {
  const downloads = await web.downloadsTo();
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  await s.hold(page, 'F12', 800);
  const names = await s.waitForFiles(downloads, (n) => n.some((x) => x.endsWith('.zip')));
  const zips = names.filter((x) => x.endsWith('.zip'));
  assert.strictEqual(zips.length, 1, `downloads: ${names}`);
  const out = path.join(downloads, 'unpacked');
  // Python's zipfile, a reader that is not ours, checks the archive.
  const listed = JSON.parse(execFileSync('python3', ['-c', `
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None, 'CRC'
assert all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist()), 'not stored'
z.extractall(sys.argv[2])
print(json.dumps(z.namelist()))`, path.join(downloads, zips[0]), out]).toString());
  assert.ok(listed.length > 10, `${listed.length} files`);
  const numbers = listed.map((n) => Number(/^shot(\d{4})\.bmp$/.exec(n)[1]));
  assert.deepStrictEqual(numbers, numbers.map((_, i) => numbers[0] + i), 'numbers consecutive');
  assert.strictEqual(zips[0], `${listed[0].slice(0, -4)}-${listed[listed.length - 1].slice(0, -4)}.zip`);
  for (const n of listed) {
    const bmp = readBmp(fs.readFileSync(path.join(out, n)));
    assert.deepStrictEqual([bmp.problem, bmp.width, bmp.height], [undefined, 640, 480], n);
  }
  s.quiet(page);
  await page.close();
});

test('quick F12 taps: every shot the game takes reaches the download folder', async () => {
  const downloads = await web.downloadsTo();
  const page = await s.openGame(web.browser, web.url);
  await s.startGame(page);
  for (let i = 0; i < 30; i++) {
    await s.hold(page, 'F12', 20);
    await s.sleep(60);
  }
  // Until the page has handed out all it holds.
  assert.ok(await s.waitFor(page, () => !window.vorhaltPage.pendingDownloads || window.vorhaltPage.pendingDownloads() === 0,
    null, 30000), 'the page hands out what it holds');
  const handed = await page.evaluate(() => window.vorhaltPage.downloads);
  assert.ok(handed.length >= 30, `${handed.length} shots`);
  const arrived = await s.waitForFiles(downloads, (n) => n.length >= handed.length, 15000);
  assert.deepStrictEqual(arrived.sort(), handed.slice().sort());
  s.quiet(page);
  await page.close();
});

test('downloads the browser refuses: the page says once where shots go and that they may be blocked', async () => {
  const cdp = await web.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  try {
    const page = await s.openGame(web.browser, web.url);
    await s.startGame(page);
    await s.hold(page, 'F12', 60);
    assert.ok(await s.waitFor(page, () => /download.*block/i.test(document.getElementById('notice').textContent),
      null, 5000), await page.$eval('#notice', (e) => e.textContent));
    await page.close();
  } finally {
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'default' });
    await cdp.detach();
  }
});
