// The README's pictures of the touch layouts: the game on a phone in portrait
// and in landscape and on a tablet in landscape, aiming with Left and Space
// held by two fingers. Cities are random, so every run shows another.
// Usage: node touch_pictures.js SITE_DIR OUT_DIR   (writes OUT_DIR/touch-*.png)
'use strict';
const path = require('path');
const { runScript } = require('./browser');
const { Devices, createFingers, buttonNamed, pictureCentre } = require('./session');

const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node touch_pictures.js SITE_DIR OUT_DIR');
  process.exit(2);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const files = { 'phone portrait': 'touch-phone-portrait.png', 'phone landscape': 'touch-phone-landscape.png',
  'tablet landscape': 'touch-tablet-landscape.png' };

runScript(site, {}, async ({ server, browser }) => {
  for (const device of Devices) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: device.width, height: device.height, isMobile: true, hasTouch: true,
      deviceScaleFactor: 1 });
    await page.goto(server.url);
    await page.waitForFunction(() => window.vorhaltPage && window.vorhaltPage.state === 'ready', { timeout: 20000 });
    const fingers = createFingers(await page.createCDPSession());
    await fingers.tap(await pictureCentre(page));
    await sleep(500);
    const space = await buttonNamed(page, 'Space');
    await fingers.tap(space);
    // Space held through the banner skips the target's sweep.
    await fingers.down(1, space);
    await sleep(2600);
    await fingers.up(1);
    await sleep(200);
    await fingers.down(2, await buttonNamed(page, 'Left'));
    await sleep(400);
    await fingers.down(3, space);
    await sleep(500);
    await page.screenshot({ path: path.join(out, files[device.name]) });
    await fingers.up(2);
    await fingers.up(3);
    await context.close();
    console.log(path.join(out, files[device.name]));
  }
});
