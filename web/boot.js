// The page's first script, a classic one: it tells the player when this
// browser or this way of opening the page cannot run the game, then starts
// the page's modules (page.js), which a page opened from a file could not
// load.
'use strict';

(function () {
  const overlay = document.getElementById('overlay');
  document.getElementById('stalled').remove();

  // A failure in place of the game: shown on the picture, in red.
  function fail(text) {
    overlay.hidden = false;
    overlay.classList.add('failed');
    document.getElementById('progress').hidden = true;
    document.getElementById('again').hidden = true;
    document.getElementById('status').textContent = text;
  }

  if (location.protocol === 'file:') {
    fail('This page must be served by a web server: browsers do not run it from a file. ' +
      'Serve the folder (for example with tools/web/serve_web.sh) and open the address it prints.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run the game: it needs WebAssembly. ' +
      'Any current Chrome, Firefox, Safari or Edge has it.');
    return;
  }
  // The browser's own shortcuts (reload, full screen, tabs) stay its own.
  function browserShortcut(e) {
    return e.ctrlKey || e.metaKey || e.altKey || /^(F\d+|Tab)$/.test(e.code);
  }
  // Other keys wait for the game while it loads: arrows and Space would
  // scroll the picture out of view.
  function holdKeys(e) {
    if (!browserShortcut(e)) e.preventDefault();
  }
  window.addEventListener('keydown', holdKeys, true);

  import('./page.js').then((page) => {
    window.removeEventListener('keydown', holdKeys, true);
    page.run({ fail, browserShortcut });
  }, (e) => {
    window.removeEventListener('keydown', holdKeys, true);
    fail(`The game could not be loaded (${e.message || e}). Reload the page to try again; if that does not ` +
      'help, the site does not deliver the game\'s .js files as JavaScript.');
  });
})();
