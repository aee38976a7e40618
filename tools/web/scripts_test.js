// The frame the measuring and picture scripts share (runScript): however the
// script's body ends, Chromium and the server are closed and the profile is
// gone, and a failure is the script's exit status.
// Run: node --test tools/web/scripts_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

// Runs a script whose body opens the site, prints what it was given, then
// fails or not; returns its exit status and what it printed.
function runBody(site, fail) {
  const script = `
    const { runScript } = require(${JSON.stringify(path.join(__dirname, 'browser.js'))});
    runScript(${JSON.stringify(site)}, {}, async ({ server, browser }) => {
      const page = await browser.newPage();
      await page.goto(server.url);
      const arg = browser.process().spawnargs.find((a) => a.startsWith('--user-data-dir='));
      console.log(JSON.stringify({ url: server.url, profile: arg.slice('--user-data-dir='.length),
        pid: browser.process().pid, title: await page.title() }));
      if (${fail}) throw new Error('the body failed');
    });`;
  const r = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 60000 });
  return { status: r.status, seen: JSON.parse(r.stdout.trim().split('\n')[0]), stderr: r.stderr };
}

const reachable = (url) => new Promise((resolve) => {
  http.get(url, (res) => {
    res.resume();
    resolve(true);
  }).on('error', () => resolve(false));
});

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test('the script frame closes the browser and the server and removes the profile, failed or not', async () => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'vorhalt-script-site-'));
  try {
    fs.writeFileSync(path.join(site, 'index.html'), '<title>served</title>');
    for (const fail of [false, true]) {
      const { status, seen, stderr } = runBody(site, fail);
      const what = `${fail ? 'failing' : 'passing'} body`;
      assert.strictEqual(status, fail ? 1 : 0, `${what}: ${stderr}`);
      if (fail) assert.match(stderr, /the body failed/);
      assert.strictEqual(seen.title, 'served', what);
      assert.ok(!fs.existsSync(seen.profile), `${what}: ${seen.profile} left behind`);
      assert.ok(!alive(seen.pid), `${what}: Chromium still runs`);
      assert.strictEqual(await reachable(seen.url), false, `${what}: still served`);
    }
  } finally {
    fs.rmSync(site, { recursive: true, force: true });
  }
});
