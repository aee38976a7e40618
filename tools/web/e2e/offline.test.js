// The page installed and offline: Chromium's installability check, the game
// starting from the worker's cache with no network and state.dat kept, and a
// new build at the same address replacing the old one whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { serve } = require('../serve');
const s = require('../session');

const web = s.session();
const Marker = 'vorhalt-test-build-b';

// A copy of the site with every kind of file changed so that a test can tell
// it from the original: the page carries a meta tag, scripts and styles a
// comment, the module a custom section, the sounds a chunk of their own; the
// worker names a new build.
function makeSecondBuild(from, to) {
  fs.cpSync(from, to, { recursive: true });
  for (const name of fs.readdirSync(to).filter((n) => /\.(html|js|css)$/.test(n) && n !== 'sw.js')) {
    const file = path.join(to, name);
    if (name.endsWith('.html')) {
      fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace('<head>', `<head>\n<meta name="build" content="${Marker}">`));
    } else {
      fs.appendFileSync(file, `/* ${Marker} */\n`);
    }
  }
  const name = Buffer.from(Marker);
  fs.appendFileSync(path.join(to, 'vorhalt.wasm'), Buffer.concat([Buffer.from([0, name.length + 1, name.length]), name]));
  for (const wav of fs.readdirSync(path.join(to, 'sound'))) {
    const file = path.join(to, 'sound', wav);
    const chunk = Buffer.alloc(8 + 20);
    chunk.write('JUNK', 0);
    chunk.writeUInt32LE(20, 4);
    chunk.write(Marker, 8);
    const out = Buffer.concat([fs.readFileSync(file), chunk]);
    out.writeUInt32LE(out.length - 8, 4);
    fs.writeFileSync(file, out);
  }
  const sw = path.join(to, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const Build = '([^']*)'/, "const Build = '$1b'"));
}

// The build of the page once it is ready, and of each file it fetched. A
// page that finds a new build waiting starts again by itself: the page
// that gets ready is the one that counts. Asked afresh each time, since
// puppeteer's waitForFunction may miss the page that replaced the one it
// watched.
async function settledLoad(page) {
  const end = Date.now() + 20000;
  let last = 'no page';
  for (;;) {
    try {
      last = await page.evaluate(() => (window.vorhaltPage
        ? `${window.vorhaltPage.state}: ${document.getElementById('status').textContent}` : 'no page'));
      if (last.startsWith('ready:')) {
        await s.sleep(100);
        return await page.evaluate((marker) => ({
          page: document.querySelector(`meta[content="${marker}"]`) ? 'b' : 'a',
          files: window.fetchedBuilds,
        }), Marker);
      }
    } catch (e) {
      if (!/context was destroyed|navigation|Cannot find context/i.test(e.message)) throw e;
    }
    if (Date.now() > end) throw new Error(`the page did not get ready within 20 s (${last})`);
    await s.sleep(50);
  }
}

function replaceSite(root, from) {
  for (const e of fs.readdirSync(root)) fs.rmSync(path.join(root, e), { recursive: true, force: true });
  fs.cpSync(from, root, { recursive: true });
}

const fnv = (bytes) => {
  let h = 0x811c9dc5;
  for (const v of bytes) h = Math.imul(h ^ v, 16777619) >>> 0;
  return h;
};

test('installable; offline the game starts with state.dat kept; a new build replaces the old one whole', async (tt) => {
  const work = web.tempDir('vorhalt-e2e-builds-');
  const root = path.join(work, 'served');
  const second = path.join(work, 'second');
  fs.cpSync(web.siteDir, root, { recursive: true });
  makeSecondBuild(web.siteDir, second);
  let own = await serve(root);
  const port = Number(new URL(own.url).port);
  const t = await s.openTouchPage(web, s.Devices[0], {
    url: own.url,
    installable: true,
    before: (page) => page.evaluateOnNewDocument((marker) => {
      // A load the test marks fails its vorhalt.js, once, as a fetch cut
      // short by the worker being replaced does.
      const append = Node.prototype.appendChild;
      Node.prototype.appendChild = function (node) {
        if (node.tagName === 'SCRIPT' && /vorhalt\.js$/.test(node.src) &&
            sessionStorage.getItem('vorhalt-test-load') === 'fail') {
          sessionStorage.setItem('vorhalt-test-load', 'failed');
          setTimeout(() => node.onerror(new Event('error')), 0);
          return node;
        }
        return append.call(this, node);
      };
      // Which build each file the page fetched (the module, the sounds) is of.
      window.fetchedBuilds = [];
      const fetch0 = window.fetch;
      window.fetch = async (...args) => {
        const response = await fetch0(...args);
        response.clone().arrayBuffer().then((b) => {
          const tail = new TextDecoder('latin1').decode(new Uint8Array(b).slice(-200));
          window.fetchedBuilds.push([String(args[0]), tail.includes(marker) ? 'b' : 'a']);
        });
        return response;
      };
    }, Marker),
  });
  const { page } = t;
  try {
    await tt.test('Chromium finds the page installable', async () => {
      assert.ok(await s.waitFor(page, () => navigator.serviceWorker.controller !== null, null, 20000),
        'the worker controls the page');
      assert.deepStrictEqual((await t.cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      assert.deepStrictEqual((await t.cdp.send('Page.getAppManifest')).errors, []);
    });

    let state;
    await tt.test('with no network the title plays and state.dat is kept', async () => {
      await s.startByTap(t);
      await t.fingers.tap(await s.buttonNamed(page, 'Escape')); // on the title: the game ends and saves
      assert.ok(await s.waitFor(page, () => window.vorhaltPage.state === 'ended', null, 5000));
      state = await s.storedState(page);
      assert.ok(state && state.length === 5, `state.dat is stored: ${state}`);
      await own.close();
      await page.reload();
      await s.startByTap(t);
      const shot = await s.captureFrame(page, 20);
      const m = s.matchNative(shot, 'title', Math.max(shot.counter - 3, 0), shot.counter + 3, state[1]);
      assert.strictEqual(m.bad, 0, `the title offline: ${m.bad} pixels differ from Linux's`);
      assert.deepStrictEqual(await s.storedState(page), state);
    });

    await tt.test('a new build at the same address: each load of one build only, then the new one, ' +
      'even where the old one\'s load failed', async () => {
      replaceSite(root, second);
      own = await serve(root, { port });
      const loads = [];
      for (let i = 0; i < 4 && (loads.length === 0 || loads[loads.length - 1].page === 'a'); i++) {
        // The load that finds the new build waiting fails: the page must
        // still start again from the new build.
        await page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          if (r && r.waiting) sessionStorage.setItem('vorhalt-test-load', 'fail');
        });
        await page.reload();
        const load = await settledLoad(page);
        loads.push(load);
        for (const [url, build] of load.files) {
          assert.strictEqual(build, load.page, `load ${i + 1}: ${url} is of the page's build`);
        }
        // A page of the old build looks for a new one once loaded: the
        // next load is the new build's once the worker has it.
        if (load.page === 'a') {
          await s.waitFor(page, async () => {
            const r = await navigator.serviceWorker.getRegistration();
            return !!(r && r.waiting);
          }, null, 10000);
        }
      }
      assert.strictEqual(loads[loads.length - 1].page, 'b', `builds of the loads: ${loads.map((l) => l.page)}`);
      assert.strictEqual(await page.evaluate(() => sessionStorage.getItem('vorhalt-test-load')), 'failed',
        'no load of the old build failed');
      const cached = await page.evaluate(async () => {
        const out = {};
        for (const name of (await caches.keys()).filter((n) => n.startsWith('vorhalt-'))) {
          const cache = await caches.open(name);
          out[name] = {};
          for (const r of await cache.keys()) {
            out[name][r.url] = Array.from(new Uint8Array(await (await cache.match(r)).arrayBuffer()));
          }
        }
        return out;
      });
      const names = Object.keys(cached);
      assert.strictEqual(names.length, 1, `one cache left: ${names}`);
      const files = Object.entries(cached[names[0]]);
      assert.ok(files.length > 10, `${files.length} files cached`);
      for (const [url, bytes] of files) {
        const file = decodeURIComponent(new URL(url).pathname).slice(1);
        assert.strictEqual(fnv(bytes), fnv(fs.readFileSync(path.join(second, file))), `${file} is the new build's`);
      }
    });
    s.quiet(page);
  } finally {
    await t.close();
    await own.close();
  }
});
